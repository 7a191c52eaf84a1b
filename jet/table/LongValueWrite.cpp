/*
 * Writes memo and OLE data as long values through a WriteBatch and returns the header bytes the
 * row will hold. storedFieldBytes decides by column type: Yes/No only sets presence, memo text is
 * encoded and OLE bytes are passed to writeLongValue, and every other type goes to encodeField.
 * writeLongValue keeps small data inline in the header, puts medium data in one long-value row,
 * and splits larger data into a chain. placeRow finds room for each row in the last page of the
 * column's free-space map or allocates a new page, keeping both usage maps current when the column
 * has them.
 */
#include "jet/table/LongValueWrite.h"

#include "jet/format/DataPage.h"
#include "jet/format/DataPageEdit.h"
#include "jet/table/FieldEncode.h"
#include "jet/table/LongValue.h"
#include "jet/format/PutBytes.h"
#include "jet/format/TextCodec.h"
#include "jet/format/TextEncode.h"
#include "jet/format/UsageMapEdit.h"

namespace jet {

namespace {

// Usage maps are used only when the column has both the owned map and the free map.
bool hasMaps(const Column& column) { return column.lvOwnedMap.page != 0 && column.lvFreeMap.page != 0; }

// Places one LVAL row and returns its page-row pointer.
std::uint32_t placeRow(WriteBatch& batch, const Column& column, const std::vector<std::uint8_t>& row)
{
    if (hasMaps(column)) {
        // Only the last page that the free map lists is tried, and only if the batch counts it
        // among its pages.
        const std::uint32_t candidate = lastPageInUsageMap(batch, column.lvFreeMap);
        if (candidate != 0 && candidate < batch.pageCountAfter()) {
            const Page& page = batch.read(candidate);
            // The page must be a data page owned by long values, never a table's own data page.
            if (page[pagehdr::kType] == kDataPageType && get32(page.data() + datapage::kOwner) == kLongValueOwner) {
                checkDataPage(page, candidate);
                if (rowFits(page, row.size())) {
                    Page& changed = batch.modify(candidate, WriteRole::LongValue);
                    const std::uint16_t slot = *appendRow(changed, row);
                    // The pointer is the page number shifted left by 8, with the slot in the low
                    // byte: page 300, slot 2 gives 76802.
                    return (candidate << 8) | slot;
                }
                // A long-value page too full for this row leaves the free map, so later rows do
                // not try it again.
                removeFromUsageMap(batch, column.lvFreeMap, candidate, WriteRole::FreeSpaceMap);
            }
        }
    }
    Page image{};
    initDataPage(image, kLongValueOwner);
    const std::uint16_t slot = *appendRow(image, row);
    const std::uint32_t number = allocatePage(batch, image);
    if (hasMaps(column)) {
        addToUsageMap(batch, column.lvOwnedMap, number);
        addToUsageMap(batch, column.lvFreeMap, number, WriteRole::FreeSpaceMap);
    }
    return (number << 8) | slot;
}

}  // namespace

std::vector<std::uint8_t> writeLongValue(WriteBatch& batch, const Column& column, const std::vector<std::uint8_t>& data)
{
    // The length must fit the header's 30-bit field.
    if (data.size() > 0x3FFFFFFF)
        throw Error(err::kRecordTooLarge, "the value of field " + column.name + " is too large");
    std::vector<std::uint8_t> header(kLongValueHeader, 0);
    auto length = static_cast<std::uint32_t>(data.size());
    if (data.size() <= kInlineLongValueMax) {
        // Sized once and copied into, rather than appended to: GCC 12 at -O3
        // misreads an insert after the 12-byte header as a write past it.
        std::vector<std::uint8_t> inlined(kLongValueHeader + data.size(), 0);
        put32(inlined.data() + lvfield::kLengthAndKind, length | 0x80000000u);
        std::copy(data.begin(), data.end(), inlined.begin() + kLongValueHeader);
        return inlined;
    }
    if (data.size() <= kLongValueRowMax) {
        put32(header.data() + lvfield::kLengthAndKind, length | 0x40000000u);
        put32(header.data() + lvfield::kFirstRow, placeRow(batch, column, data));
        return header;
    }
    // The chain is written from its end, so that each row knows its successor.
    constexpr std::size_t kChunk = kLongValueRowMax - lvrow::kData;
    std::uint32_t next = 0;
    // This is a rounded-up count, so the last chunk may be short.
    const std::size_t chunks = (data.size() + kChunk - 1) / kChunk;
    // The last row is written first with next 0, and each earlier row points to the one placed
    // just before it, so next ends as the first row's pointer.
    for (std::size_t i = chunks; i-- > 0;) {
        const std::size_t from = i * kChunk;
        const std::size_t to = std::min(data.size(), from + kChunk);
        std::vector<std::uint8_t> row(lvrow::kData);
        put32(row.data() + lvrow::kNextRow, next);
        row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(to));
        next = placeRow(batch, column, row);
    }
    // Kind bits left at 0 mark a chain.
    put32(header.data() + lvfield::kLengthAndKind, length);
    put32(header.data() + lvfield::kFirstRow, next);
    return header;
}

FieldBytes storedFieldBytes(WriteBatch& batch, const Column& column, const Value& value)
{
    FieldBytes f;
    // Yes/No is present only for a true value; false and Null both leave it absent with no bytes.
    if (column.type == ColumnType::Boolean) {
        f.present = !value.isNull() && value.asBool();
        return f;
    }
    if (value.isNull())
        return f;
    f.present = true;
    if (column.type == ColumnType::Memo)
        f.bytes = writeLongValue(batch, column, encodeText(utf16FromUtf8(value.asText()), column.compressedUnicode()));
    else if (column.type == ColumnType::Ole)
        f.bytes = writeLongValue(batch, column, value.asBinary());
    else
        f.bytes = encodeField(column, value);
    return f;
}

}  // namespace jet
