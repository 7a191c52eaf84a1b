#include "jet/format/UsageMapEdit.h"

#include "jet/format/DataPage.h"
#include "jet/format/DataPageEdit.h"
#include "jet/format/PutBytes.h"
#include "jet/format/UsageMap.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace jet {

namespace {

constexpr std::uint8_t kInlineMap = usagemap::kInline;
constexpr std::uint8_t kReferenceMap = usagemap::kReference;
constexpr std::size_t kInlineHeader = usagemap::kInlineBits;
constexpr std::uint16_t kGlobalGrowth = 64;  // bytes added at a time: 512 pages

struct MapRow {
    std::uint32_t page;
    std::uint16_t slot;
    std::uint16_t start;
    std::uint16_t length;
    std::uint8_t kind;
};

std::string mapAt(RowPointer map)
{
    return "page " + std::to_string(map.page) + ": the usage map in row " + std::to_string(map.row);
}

// The map row as it lies now, from a page whose slot table holds. Taken again
// before every write, since growing the global map moves rows on page 1.
MapRow locate(WriteBatch& batch, RowPointer map)
{
    if (map.page == 0 || map.page >= batch.pageCountAfter())
        throwCorrupt("a usage map pointer refers to page " + std::to_string(map.page) + ", past the end of the file");
    const Page& page = batch.view(map.page);
    checkDataPage(page, map.page);
    if (map.row >= pageSlotCount(page))
        throwCorruptPage(map.page, mapAt(map) + " does not exist");
    MapRow r{map.page, map.row, rowStart(page, map.row), rowLength(page, map.row), 0};
    if (r.length < kInlineHeader)
        throwCorruptPage(map.page, mapAt(map) + " is too short");
    r.kind = page[r.start + usagemap::kKind];
    if (r.kind != kInlineMap && r.kind != kReferenceMap)
        throwCorruptPage(map.page, mapAt(map) + " has unknown kind " + std::to_string(r.kind));
    return r;
}

std::vector<std::uint8_t> rowBytes(WriteBatch& batch, const MapRow& r)
{
    const Page& page = batch.view(r.page);
    return {page.begin() + r.start, page.begin() + r.start + r.length};
}

// A bitmap page a reference map lists: inside the file and of its kind.
void requireBitmapPage(WriteBatch& batch, const MapRow& r, std::uint32_t bitmapPage)
{
    if (bitmapPage >= batch.pageCountAfter() || batch.view(bitmapPage)[pagehdr::kType] != kBitmapPageType)
        throwCorruptPage(r.page, mapAt({r.page, static_cast<std::uint8_t>(r.slot)}) + " lists page " +
                     std::to_string(bitmapPage) + " as a bitmap page, which it is not");
}

bool testBit(const std::uint8_t* bits, std::uint32_t k) { return (bits[k / 8] >> (k % 8)) & 1; }
void setBit(std::uint8_t* bits, std::uint32_t k, bool on)
{
    if (on)
        bits[k / 8] = static_cast<std::uint8_t>(bits[k / 8] | (1u << (k % 8)));
    else
        bits[k / 8] = static_cast<std::uint8_t>(bits[k / 8] & ~(1u << (k % 8)));
}

// The highest set bit of a bitmap, or -1 when none is set.
long highestBit(const std::uint8_t* bits, std::size_t bytes)
{
    for (std::size_t i = bytes; i-- > 0;)
        if (bits[i] != 0)
            return static_cast<long>(i * 8 + 7 - static_cast<std::size_t>(std::countl_zero(bits[i])));
    return -1;
}

// An object's map (a table's, an index's, a long-value column's), checked to
// be in range before anything reads or changes it: every page it holds lies
// inside the file, an inline map starts inside the file, a reference map
// lists only bitmap pages. It never lives on page 1, whose rows move when the
// global map grows (and whose row 0 means the opposite).
MapRow locateObjectMap(WriteBatch& batch, RowPointer map)
{
    if (map.page == kGlobalUsageMap.page)
        throwCorruptPage(1, "page 1: a table or index takes row " + std::to_string(map.row) +
                     " of the global usage map's page for its own usage map");
    const MapRow r = locate(batch, map);
    const std::uint64_t end = batch.pageCountAfter();
    const auto outOfRange = [&](std::uint64_t page, const char* what) {
        throwCorruptPage(map.page, mapAt(map) + " " + what + " page " + std::to_string(page) + ", past the end of the file");
    };
    const std::uint8_t* row = batch.view(r.page).data() + r.start;
    if (r.kind == kInlineMap) {
        const std::uint64_t first = get32(row + usagemap::kStartPage);
        if (first > end)
            outOfRange(first, "starts at");
        const long high = highestBit(row + kInlineHeader, r.length - kInlineHeader);
        if (high >= 0 && first + static_cast<std::uint64_t>(high) >= end)
            outOfRange(first + static_cast<std::uint64_t>(high), "holds");
        return r;
    }
    for (std::size_t i = 0; usagemap::kBitmapPages + 4 * i + 4 <= r.length; ++i) {
        const std::uint32_t bitmapPage = get32(batch.view(r.page).data() + r.start + usagemap::kBitmapPages + 4 * i);
        if (!usagemap::namesBitmapPage(bitmapPage))
            continue;
        requireBitmapPage(batch, r, bitmapPage);
        const long high = highestBit(batch.view(bitmapPage).data() + bitmappage::kBits, kPageSize - bitmappage::kBits);
        if (high >= 0 && std::uint64_t(i) * kPagesPerBitmapPage + static_cast<std::uint64_t>(high) >= end)
            outOfRange(std::uint64_t(i) * kPagesPerBitmapPage + static_cast<std::uint64_t>(high), "holds");
    }
    return r;
}

// The pages an object map holds, ascending; the map was located as an
// object map, so all of them lie inside the file.
std::vector<std::uint32_t> setPages(WriteBatch& batch, const MapRow& r)
{
    const std::vector<std::uint8_t> row = rowBytes(batch, r);
    std::vector<std::uint32_t> pages;
    if (r.kind == kInlineMap) {
        const std::uint32_t first = get32(row.data() + usagemap::kStartPage);
        for (std::uint32_t k = 0; k < (row.size() - kInlineHeader) * 8; ++k)
            if (testBit(row.data() + kInlineHeader, k))
                pages.push_back(first + k);
        return pages;
    }
    for (std::size_t i = 0; usagemap::kBitmapPages + 4 * i + 4 <= row.size(); ++i) {
        const std::uint32_t bitmapPage = get32(row.data() + usagemap::kBitmapPages + 4 * i);
        if (!usagemap::namesBitmapPage(bitmapPage))
            continue;
        const Page& bp = batch.view(bitmapPage);
        for (std::uint32_t k = 0; k < kPagesPerBitmapPage; ++k)
            if (testBit(bp.data() + bitmappage::kBits, k))
                pages.push_back(static_cast<std::uint32_t>(i * kPagesPerBitmapPage + k));
    }
    return pages;
}

void writeRow(WriteBatch& batch, const MapRow& r, const std::vector<std::uint8_t>& row, WriteRole role)
{
    const MapRow now = locate(batch, {r.page, static_cast<std::uint8_t>(r.slot)});
    if (now.length != row.size())
        throwCorruptPage(r.page, mapAt({r.page, static_cast<std::uint8_t>(r.slot)}) + " changed its length during the change");
    Page& page = batch.modify(r.page, role);
    std::copy(row.begin(), row.end(), page.begin() + now.start);
}

void setInReference(WriteBatch& batch, const MapRow& r, std::uint32_t page, bool on, WriteRole role)
{
    const std::size_t index = page / kPagesPerBitmapPage;
    const std::size_t pointerAt = usagemap::kBitmapPages + 4 * index;
    if (pointerAt + 4 > r.length)
        throw Error(err::kUnsupported, "the database would grow past what its usage maps can describe");
    const RowPointer at{r.page, static_cast<std::uint8_t>(r.slot)};
    std::uint32_t bitmapPage = get32(batch.view(r.page).data() + locate(batch, at).start + pointerAt);
    if (!usagemap::namesBitmapPage(bitmapPage)) {
        if (!on)
            return;
        Page image{};
        image[pagehdr::kType] = kBitmapPageType;
        image[pagehdr::kMarker] = pagehdr::kMarkerValue;
        bitmapPage = allocatePage(batch, image);
        const MapRow now = locate(batch, at);
        if (now.kind != kReferenceMap || pointerAt + 4 > now.length)
            throwCorruptPage(at.page, mapAt(at) + " changed its form during the change");
        put32(batch.modify(r.page, role).data() + now.start + pointerAt, bitmapPage);
    } else {
        requireBitmapPage(batch, r, bitmapPage);
    }
    Page& bp = batch.modify(bitmapPage, role);
    setBit(bp.data() + bitmappage::kBits, static_cast<std::uint32_t>(page % kPagesPerBitmapPage), on);
}

void convertToReference(WriteBatch& batch, const MapRow& r, std::vector<std::uint32_t> pages, WriteRole role)
{
    std::vector<std::uint8_t> row(r.length, 0);
    row[usagemap::kKind] = kReferenceMap;
    writeRow(batch, r, row, role);
    for (std::uint32_t p : pages)
        setInReference(batch, r, p, true, role);
}

void setGlobalBit(WriteBatch& batch, std::uint32_t page, bool free);

// A bitmap page for a range of the global map that has none, which the map
// takes as wholly free. Pages past the end of the file stay free; those in it
// are taken as in use: in a sound file the range holds none of them but the
// page being allocated, and should it hold more, leaking them is the safe way.
std::uint32_t addGlobalBitmapPage(WriteBatch& batch, std::size_t range)
{
    const std::uint32_t number = batch.appendPage();
    Page& image = batch.modify(number, WriteRole::NewPage);
    image[pagehdr::kType] = kBitmapPageType;
    image[pagehdr::kMarker] = pagehdr::kMarkerValue;
    const std::uint64_t first = std::uint64_t(range) * kPagesPerBitmapPage;
    for (std::uint32_t k = 0; k < kPagesPerBitmapPage; ++k)
        if (first + k >= batch.pageCountAfter())
            setBit(image.data() + bitmappage::kBits, k, true);
    const MapRow r = locate(batch, kGlobalUsageMap);
    put32(batch.modify(r.page, WriteRole::GlobalMap).data() + r.start + usagemap::kBitmapPages + 4 * range, number);
    if (number / kPagesPerBitmapPage != range)
        setGlobalBit(batch, number, false);  // the new page itself opened the next range
    return number;
}

void setGlobalReferenceBit(WriteBatch& batch, std::uint32_t page, bool free)
{
    const MapRow r = locate(batch, kGlobalUsageMap);
    const std::size_t range = page / kPagesPerBitmapPage;
    const std::size_t pointerAt = usagemap::kBitmapPages + 4 * range;
    if (pointerAt + 4 > r.length) {
        if (free)
            return;  // past the ranges the map lists: free already
        throw Error(err::kUnsupported, "the database would grow past what its global usage map can describe");
    }
    std::uint32_t bitmapPage = get32(batch.view(r.page).data() + r.start + pointerAt);
    if (!usagemap::namesBitmapPage(bitmapPage)) {
        if (free)
            return;  // a range without a bitmap page is free as a whole
        bitmapPage = addGlobalBitmapPage(batch, range);
    } else {
        requireBitmapPage(batch, r, bitmapPage);
    }
    setBit(batch.modify(bitmapPage, WriteRole::GlobalMap).data() + bitmappage::kBits,
           static_cast<std::uint32_t>(page % kPagesPerBitmapPage), free);
}

// Once page 1 cannot hold a longer inline map, the map becomes a reference
// map that can cover the whole 2 GiB, as Access does. Pages keep the state the
// inline map gave them; pages it did not reach are in use when they lie in
// the file.
void convertGlobalMap(WriteBatch& batch)
{
    const MapRow r = locate(batch, kGlobalUsageMap);
    const std::vector<std::uint8_t> old = rowBytes(batch, r);
    std::vector<std::uint8_t> row(usagemap::kReferenceRowLength, 0);
    row[usagemap::kKind] = kReferenceMap;
    if (!replaceRow(batch.modify(kGlobalUsageMap.page, WriteRole::GlobalMap), kGlobalUsageMap.row, row))
        throw Error(err::kUnsupported, "the global usage map cannot take the form that covers a larger database");
    for (std::size_t range = 0; std::uint64_t(range) * kPagesPerBitmapPage < batch.pageCountAfter(); ++range) {
        const MapRow now = locate(batch, kGlobalUsageMap);
        if (usagemap::kBitmapPages + 4 * range + 4 > now.length)
            throw Error(err::kUnsupported, "the database would grow past what its global usage map can describe");
        const std::uint32_t slot = get32(batch.view(now.page).data() + now.start + usagemap::kBitmapPages + 4 * range);
        if (!usagemap::namesBitmapPage(slot))
            addGlobalBitmapPage(batch, range);
    }
    const std::uint32_t first = get32(old.data() + usagemap::kStartPage);
    for (std::uint32_t k = 0; k < (old.size() - kInlineHeader) * 8; ++k)
        if (testBit(old.data() + kInlineHeader, k) && std::uint64_t(first) + k < batch.filePages())
            setGlobalReferenceBit(batch, first + k, true);
}

void setGlobalBit(WriteBatch& batch, std::uint32_t page, bool free)
{
    const MapRow r = locate(batch, kGlobalUsageMap);
    if (r.kind == kReferenceMap) {
        setGlobalReferenceBit(batch, page, free);
        return;
    }
    std::vector<std::uint8_t> row = rowBytes(batch, r);
    const std::uint32_t first = get32(row.data() + usagemap::kStartPage);
    if (page < first)
        return;  // before the map: taken as in use already
    const std::uint32_t k = page - first;
    if (k >= (row.size() - kInlineHeader) * 8) {
        const std::size_t needed = kInlineHeader + k / 8 + 1;
        const std::size_t grown = ((needed - kInlineHeader + kGlobalGrowth - 1) / kGlobalGrowth) * kGlobalGrowth +
                                  kInlineHeader;
        if (free)
            return;  // past the map: free already
        row.resize(grown, 0xFF);  // pages past the end of the file are free
        setBit(row.data() + kInlineHeader, k, false);
        Page page1 = batch.read(kGlobalUsageMap.page);
        if (grown <= kPageSize && replaceRow(page1, kGlobalUsageMap.row, row)) {
            batch.modify(kGlobalUsageMap.page, WriteRole::GlobalMap) = page1;
            return;
        }
        convertGlobalMap(batch);
        setGlobalReferenceBit(batch, page, false);
        return;
    }
    setBit(row.data() + kInlineHeader, k, free);
    Page& page1 = batch.modify(kGlobalUsageMap.page, WriteRole::GlobalMap);
    std::copy(row.begin(), row.end(), page1.begin() + r.start);
}

}  // namespace

std::uint32_t allocatePage(WriteBatch& batch, const Page& image)
{
    const std::uint32_t number = batch.appendPage();
    batch.modify(number, WriteRole::NewPage) = image;
    setGlobalBit(batch, number, false);
    return number;
}

void freePage(WriteBatch& batch, std::uint32_t page)
{
    Page& image = batch.modify(page, WriteRole::Index);
    std::fill(image.begin(), image.begin() + pagehdr::kClearedWhenFreed, 0);
    setGlobalBit(batch, page, true);
}

void addToUsageMap(WriteBatch& batch, RowPointer map, std::uint32_t page, WriteRole role)
{
    const MapRow r = locateObjectMap(batch, map);
    std::vector<std::uint8_t> row = rowBytes(batch, r);
    if (r.kind == kReferenceMap) {
        setInReference(batch, r, page, true, role);
        return;
    }
    const std::uint32_t capacity = static_cast<std::uint32_t>(row.size() - kInlineHeader) * 8;
    const std::uint32_t first = get32(row.data() + usagemap::kStartPage);
    if (page >= first && page - first < capacity) {
        setBit(row.data() + kInlineHeader, page - first, true);
        writeRow(batch, r, row, role);
        return;
    }
    std::vector<std::uint32_t> pages = setPages(batch, r);
    pages.push_back(page);
    const auto [lo, hi] = std::minmax_element(pages.begin(), pages.end());
    const std::uint32_t newFirst = *lo / 8 * 8;
    if (*hi - newFirst < capacity) {
        std::fill(row.begin() + usagemap::kStartPage, row.end(), 0);
        put32(row.data() + usagemap::kStartPage, newFirst);
        for (std::uint32_t p : pages)
            setBit(row.data() + kInlineHeader, p - newFirst, true);
        writeRow(batch, r, row, role);
        return;
    }
    convertToReference(batch, r, pages, role);
}

void removeFromUsageMap(WriteBatch& batch, RowPointer map, std::uint32_t page, WriteRole role)
{
    const MapRow r = locateObjectMap(batch, map);
    std::vector<std::uint8_t> row = rowBytes(batch, r);
    if (r.kind == kReferenceMap) {
        setInReference(batch, r, page, false, role);
        return;
    }
    const std::uint32_t first = get32(row.data() + usagemap::kStartPage);
    if (page < first || page - first >= (row.size() - kInlineHeader) * 8)
        return;
    setBit(row.data() + kInlineHeader, page - first, false);
    writeRow(batch, r, row, role);
}

bool usageMapContains(WriteBatch& batch, RowPointer map, std::uint32_t page)
{
    const std::vector<std::uint32_t> pages = setPages(batch, locateObjectMap(batch, map));
    return std::binary_search(pages.begin(), pages.end(), page);
}

std::uint32_t lastPageInUsageMap(WriteBatch& batch, RowPointer map)
{
    // Asked on every added row: the highest bit is found without listing the pages.
    const MapRow r = locateObjectMap(batch, map);
    const std::uint8_t* row = batch.view(r.page).data() + r.start;
    if (r.kind == kInlineMap) {
        const long high = highestBit(row + kInlineHeader, r.length - kInlineHeader);
        return high < 0 ? 0 : get32(row + usagemap::kStartPage) + static_cast<std::uint32_t>(high);
    }
    const std::size_t slots = r.length > usagemap::kBitmapPages ? (r.length - usagemap::kBitmapPages) / 4 : 0;
    for (std::size_t i = slots; i-- > 0;) {
        const std::uint32_t bitmapPage = get32(row + usagemap::kBitmapPages + 4 * i);
        if (!usagemap::namesBitmapPage(bitmapPage))
            continue;
        const long high = highestBit(batch.view(bitmapPage).data() + bitmappage::kBits, kPageSize - bitmappage::kBits);
        if (high >= 0)
            return static_cast<std::uint32_t>(i * kPagesPerBitmapPage + static_cast<std::size_t>(high));
    }
    return 0;
}

}  // namespace jet
