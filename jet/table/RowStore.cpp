/*
 * Places row images on a table's data pages through a WriteBatch, and rewrites existing rows
 * either in place or by relocating them. insertRow serves both new rows and, when called from
 * updateRow, the relocated image. rowDataLocation follows a stub slot to the page and row that
 * hold the data, so updateRow first tries an in-place replace there. Every page read and write
 * goes through the batch, and a page allocated earlier in the same batch is modified under the
 * NewPage role.
 */
#include "jet/table/RowStore.h"

#include "jet/format/DataPage.h"
#include "jet/format/DataPageEdit.h"
#include "jet/format/PutBytes.h"
#include "jet/format/UsageMapEdit.h"

#include <cstring>

namespace jet {

namespace {

std::uint16_t slotFlags(const Page& page, std::uint16_t slot)
{
    // Keeps only the flag bits of the u16 entry for `slot`, which lies in the slot table right
    // after the data page header.
    return get16(page.data() + kDataPageHeader + 2u * slot) & slotflag::kMask;
}

// The page holding a row this change reads and may rewrite: its slot table
// must hold and list the row.
void requireSlot(const Page& page, RowId id)
{
    checkDataPage(page, id.page);
    if (id.row >= pageSlotCount(page))
        throwCorruptPage(id.page, "page " + std::to_string(id.page) + ": a pointer refers to row " + std::to_string(id.row) +
                     ", which the page does not have");
}

}  // namespace

RowId insertRow(WriteBatch& batch, const TableDef& def, std::span<const std::uint8_t> row, std::uint16_t flags,
                WriteRole role)
{
    // Only the highest page in the free-space map is tried. A candidate of 0 means the map lists
    // no page, and a page number at or past the batch's page count is ignored.
    const std::uint32_t candidate = lastPageInUsageMap(batch, def.freeSpaceMap());
    if (candidate != 0 && candidate < batch.pageCountAfter()) {
        const Page& page = batch.view(candidate);
        // The page is used only if it is a data page whose owner field equals this table's first
        // definition page, the same value initDataPage writes below.
        if (page[pagehdr::kType] == kDataPageType && get32(page.data() + datapage::kOwner) == def.firstPage()) {
            checkDataPage(page, candidate);
            if (rowFits(page, row.size())) {
                Page& changed = batch.modify(candidate, batch.isNew(candidate) ? WriteRole::NewPage : role);
                return RowId{candidate, static_cast<std::uint8_t>(*appendRow(changed, row, flags))};
            }
            // A page too full for this row leaves the free-space map, so later inserts do not
            // retry it.
            removeFromUsageMap(batch, def.freeSpaceMap(), candidate, WriteRole::FreeSpaceMap);
        }
    }
    // Otherwise a fresh data page is built in memory with the row as its first slot. The page is
    // then allocated and added to both the owned-pages map and the free-space map.
    Page image{};
    initDataPage(image, def.firstPage());
    const std::uint16_t slot = *appendRow(image, row, flags);
    const std::uint32_t number = allocatePage(batch, image);
    addToUsageMap(batch, def.ownedPagesMap(), number);
    addToUsageMap(batch, def.freeSpaceMap(), number, WriteRole::FreeSpaceMap);
    return RowId{number, static_cast<std::uint8_t>(slot)};
}

RowId rowDataLocation(WriteBatch& batch, RowId slot)
{
    const Page& page = batch.read(slot.page);
    requireSlot(page, slot);
    const std::uint16_t flags = slotFlags(page, slot.row);
    // The kDeleted mask covers both relocation bits. When both are set the slot is deleted; any
    // other pattern besides the overflow-stub one means the data lies in the slot itself.
    if ((flags & slotflag::kDeleted) == slotflag::kDeleted)
        throw Error(err::kRecordDeleted, "the record has been deleted by another user");
    if ((flags & slotflag::kDeleted) != slotflag::kOverflowStub)
        return slot;
    // A stub must be at least rowstub::kLength bytes long to hold its target pointer.
    if (rowLength(page, slot.row) < rowstub::kLength)
        throwCorruptPage(slot.page, "page " + std::to_string(slot.page) + ": a moved row's stub is too short to point anywhere");
    const RowPointer to = RowPointer::fromRaw(get32(page.data() + rowStart(page, slot.row) + rowstub::kTarget));
    // Page 0, or any page past the batch's page count, cannot hold a target.
    if (to.page == 0 || to.page >= batch.pageCountAfter())
        throwCorruptPage(slot.page, "page " + std::to_string(slot.page) + ": a moved row points to page " + std::to_string(to.page) +
                     ", past the end of the file");
    const Page& target = batch.read(to.page);
    requireSlot(target, RowId{to.page, to.row});
    // The target must carry the overflow-target flag. The lookup follows exactly one hop and never
    // lands on an ordinary row.
    if ((slotFlags(target, to.row) & slotflag::kDeleted) != slotflag::kOverflowTarget)
        throwCorruptPage(slot.page, "page " + std::to_string(slot.page) + ": a relocated row points to row " +
                     std::to_string(to.row) + " of page " + std::to_string(to.page) +
                     ", which is not marked as relocated");
    return RowId{to.page, to.row};
}

void updateRow(WriteBatch& batch, const TableDef& def, RowId slot, std::span<const std::uint8_t> row)
{
    const RowId data = rowDataLocation(batch, slot);
    {
        // The replace is tried on a copy of the page, and the copy is written back only on
        // success, so a failed attempt leaves the batch's page untouched.
        Page trial = batch.read(data.page);
        if (replaceRow(trial, data.row, row)) {
            batch.modify(data.page, WriteRole::Row) = trial;
            return;
        }
    }
    // Relocation turns the home slot into a stub, so its row must be long enough to hold the
    // four-byte pointer.
    if (rowLength(batch.read(slot.page), slot.row) < rowstub::kLength)
        throwCorruptPage(slot.page, "page " + std::to_string(slot.page) + ": row " + std::to_string(slot.row) +
                     " is too short to point to its new place");
    // The new image is inserted flagged as an overflow target, on the free-space map's last page
    // when it fits there, else on a new page.
    const RowId moved = insertRow(batch, def, row, slotflag::kOverflowTarget, WriteRole::RelocatedRow);
    Page& home = batch.modify(slot.page, WriteRole::Row);
    put32(home.data() + rowStart(home, slot.row) + rowstub::kTarget, RowPointer{moved.page, moved.row}.raw());
    setSlotFlags(home, slot.row, slotflag::kOverflowStub);
    // When the slot was already a stub, its previous target is flagged deleted so no reader finds
    // the stale image. When the data lay in the home slot, that slot has just become the stub.
    if (!(data == slot)) {
        Page& old = batch.modify(data.page, WriteRole::AbandonedRow);
        setSlotFlags(old, data.row, slotflag::kDeleted);
    }
}

}  // namespace jet
