/*
 * Maintains page-usage bitmaps inside a WriteBatch: the global map in row 0 of page 1, where a set
 * bit marks a free page, and usage maps stored as rows on data pages, where a set bit marks a
 * member page. All reads and writes go through the batch, so nothing reaches the file here. A map
 * row starts with a kind byte. An inline row then holds its first page number and a bitmap from
 * there, and a reference row holds 4-byte bitmap-page numbers, 0 where none exists yet.
 * addToUsageMap rebases an inline map, or converts it to reference form, when a page falls outside
 * its window.
 */
#include "jet/UsageMapEdit.h"

#include "jet/DataPage.h"
#include "jet/DataPageEdit.h"
#include "jet/PutBytes.h"
#include "jet/UsageMap.h"

#include <algorithm>
#include <vector>

namespace jet {

namespace {

constexpr std::uint8_t kInlineMap = 0x00;
constexpr std::uint8_t kReferenceMap = 0x01;
constexpr std::uint8_t kBitmapPageType = 0x05;
// The kind byte plus the 4-byte first page number; the inline bitmap follows, so a row of L bytes
// covers (L - 5) * 8 pages.
constexpr std::size_t kInlineHeader = 5;
constexpr std::uint16_t kGlobalGrowth = 64;  // bytes added at a time: 512 pages

struct MapRow {
    std::uint32_t page;
    std::uint16_t slot;
    std::uint16_t start;
    std::uint16_t length;
};

// Finds the row a map pointer names and checks that it is on a data page and long enough for the
// kind byte and first page number; anything else is reported as corruption.
MapRow locate(WriteBatch& batch, RowPointer map)
{
    const Page& page = batch.read(map.page);
    if (page[0] != kDataPageType || map.row >= pageSlotCount(page))
        throwCorrupt("a usage map pointer refers to page " + std::to_string(map.page) + ", which holds no such row");
    MapRow r{map.page, map.row, rowStart(page, map.row), rowLength(page, map.row)};
    if (r.length < kInlineHeader)
        throwCorrupt("a usage map on page " + std::to_string(map.page) + " is too short");
    return r;
}

std::vector<std::uint8_t> rowBytes(WriteBatch& batch, const MapRow& r)
{
    const Page& page = batch.read(r.page);
    return {page.begin() + r.start, page.begin() + r.start + r.length};
}

// Bit k is bit k % 8 of byte k / 8, least significant first: k = 10 is bit 2 of byte 1.
bool testBit(const std::uint8_t* bits, std::uint32_t k) { return (bits[k / 8] >> (k % 8)) & 1; }
void setBit(std::uint8_t* bits, std::uint32_t k, bool on)
{
    if (on)
        bits[k / 8] = static_cast<std::uint8_t>(bits[k / 8] | (1u << (k % 8)));
    else
        bits[k / 8] = static_cast<std::uint8_t>(bits[k / 8] & ~(1u << (k % 8)));
}

// Lists the marked pages in ascending order, which the binary search in usageMapContains and the
// use of back() in lastPageInUsageMap rely on. An inline bit k stands for page first + k. In a
// reference row, pointer i covers pages from i * kPagesPerBitmapPage, and its bits start 4 bytes
// into the bitmap page.
std::vector<std::uint32_t> setPages(WriteBatch& batch, const MapRow& r)
{
    const std::vector<std::uint8_t> row = rowBytes(batch, r);
    std::vector<std::uint32_t> pages;
    if (row[0] == kInlineMap) {
        const std::uint32_t first = get32(row.data() + 1);
        for (std::uint32_t k = 0; k < (row.size() - kInlineHeader) * 8; ++k)
            if (testBit(row.data() + kInlineHeader, k))
                pages.push_back(first + k);
        return pages;
    }
    for (std::size_t i = 0; 1 + 4 * i + 4 <= row.size(); ++i) {
        const std::uint32_t bitmapPage = get32(row.data() + 1 + 4 * i);
        if (bitmapPage == 0)
            continue;
        const Page& bp = batch.read(bitmapPage);
        if (bp[0] != kBitmapPageType)
            throwCorrupt("a usage map refers to page " + std::to_string(bitmapPage) + ", which is not a bitmap page");
        for (std::uint32_t k = 0; k < kPagesPerBitmapPage; ++k)
            if (testBit(bp.data() + 4, k))
                pages.push_back(static_cast<std::uint32_t>(i * kPagesPerBitmapPage + k));
    }
    return pages;
}

// Overwrites in place; callers pass exactly r.length bytes, so the row's size on the page never
// changes.
void writeRow(WriteBatch& batch, const MapRow& r, const std::vector<std::uint8_t>& row, WriteRole role)
{
    Page& page = batch.modify(r.page, role);
    std::copy(row.begin(), row.end(), page.begin() + r.start);
}

// Page p falls under pointer p / kPagesPerBitmapPage, at bit p % kPagesPerBitmapPage of that
// bitmap page.
void setInReference(WriteBatch& batch, const MapRow& r, std::uint32_t page, bool on, WriteRole role)
{
    const std::size_t index = page / kPagesPerBitmapPage;
    const std::size_t pointerAt = 1 + 4 * index;
    // A row of L bytes holds (L - 1) / 4 pointers; a page beyond their reach cannot be recorded,
    // so the batch fails.
    if (pointerAt + 4 > r.length)
        throw Error(err::kIo, "the database would grow past what its usage maps can describe");
    std::uint32_t bitmapPage = get32(batch.read(r.page).data() + r.start + pointerAt);
    if (bitmapPage == 0) {
        if (!on)
            return;
        // Made through allocatePage, so the global map marks the new bitmap page used too, and its
        // number is stored before the bit is set.
        Page image{};
        image[0] = kBitmapPageType;
        image[1] = 0x01;
        bitmapPage = allocatePage(batch, image);
        put32(batch.modify(r.page, role).data() + r.start + pointerAt, bitmapPage);
    }
    Page& bp = batch.modify(bitmapPage, role);
    setBit(bp.data() + 4, static_cast<std::uint32_t>(page % kPagesPerBitmapPage), on);
}

// Rewrites the row as an all-zero reference row of the same length, then re-adds every page,
// allocating each bitmap page when its range is first reached.
void convertToReference(WriteBatch& batch, const MapRow& r, std::vector<std::uint32_t> pages, WriteRole role)
{
    std::vector<std::uint8_t> row(r.length, 0);
    row[0] = kReferenceMap;
    writeRow(batch, r, row, role);
    for (std::uint32_t p : pages)
        setInReference(batch, r, p, true, role);
}

// Only an inline global map is handled. Pages before its first page count as used and pages past
// its end as free, so those cases write nothing unless a page past the end becomes used.
void setGlobalBit(WriteBatch& batch, std::uint32_t page, bool free)
{
    const MapRow r = locate(batch, RowPointer{1, 0});
    std::vector<std::uint8_t> row = rowBytes(batch, r);
    if (row[0] != kInlineMap)
        throw Error(err::kUnrecognisedFormat, "the global usage map of this file has a form this engine does not write");
    const std::uint32_t first = get32(row.data() + 1);
    if (page < first)
        return;  // before the map: taken as in use already
    const std::uint32_t k = page - first;
    // With first = 0, a 69-byte row covers pages 0 to 511. For k = 600, needed = 81, the 76 bitmap
    // bytes round up to 128, and the row grows to 133 bytes.
    if (k >= (row.size() - kInlineHeader) * 8) {
        const std::size_t needed = kInlineHeader + k / 8 + 1;
        const std::size_t grown = ((needed - kInlineHeader + kGlobalGrowth - 1) / kGlobalGrowth) * kGlobalGrowth +
                                  kInlineHeader;
        if (free)
            return;  // past the map: free already
        row.resize(grown, 0xFF);  // pages past the end of the file are free
        Page& page1 = batch.modify(1, WriteRole::GlobalMap);
        setBit(row.data() + kInlineHeader, k, false);
        // The row grows, so it is replaced through replaceRow instead of copied in place; false
        // means page 1 has no room for it.
        if (!replaceRow(page1, 0, row))
            throw Error(err::kIo, "the database would grow past what its global usage map can describe");
        return;
    }
    setBit(row.data() + kInlineHeader, k, free);
    Page& page1 = batch.modify(1, WriteRole::GlobalMap);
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

// Zeroes the first 4 bytes of the page's image and marks it free in the global map; no usage map
// is changed here.
void freePage(WriteBatch& batch, std::uint32_t page)
{
    Page& image = batch.modify(page, WriteRole::Index);
    std::fill(image.begin(), image.begin() + 4, 0);
    setGlobalBit(batch, page, true);
}

void addToUsageMap(WriteBatch& batch, RowPointer map, std::uint32_t page, WriteRole role)
{
    const MapRow r = locate(batch, map);
    std::vector<std::uint8_t> row = rowBytes(batch, r);
    if (row[0] == kReferenceMap) {
        setInReference(batch, r, page, true, role);
        return;
    }
    if (row[0] != kInlineMap)
        throwCorrupt("a usage map has an unknown kind");
    const std::uint32_t capacity = static_cast<std::uint32_t>(row.size() - kInlineHeader) * 8;
    const std::uint32_t first = get32(row.data() + 1);
    if (page >= first && page - first < capacity) {
        setBit(row.data() + kInlineHeader, page - first, true);
        writeRow(batch, r, row, role);
        return;
    }
    // Gathers the marked pages plus the new one and tries a window from the lowest, rounded down
    // to a multiple of 8. With capacity 32, first = 16 and pages {16, 20}, adding 8 gives newFirst
    // = 8 and a span of 12, so the row is rebuilt inline. Adding 50 spans 34, which does not fit,
    // so the map turns into a reference map.
    std::vector<std::uint32_t> pages = setPages(batch, r);
    pages.push_back(page);
    const auto [lo, hi] = std::minmax_element(pages.begin(), pages.end());
    const std::uint32_t newFirst = *lo / 8 * 8;
    if (*hi - newFirst < capacity) {
        std::fill(row.begin() + 1, row.end(), 0);
        put32(row.data() + 1, newFirst);
        for (std::uint32_t p : pages)
            setBit(row.data() + kInlineHeader, p - newFirst, true);
        writeRow(batch, r, row, role);
        return;
    }
    convertToReference(batch, r, pages, role);
}

void removeFromUsageMap(WriteBatch& batch, RowPointer map, std::uint32_t page, WriteRole role)
{
    const MapRow r = locate(batch, map);
    std::vector<std::uint8_t> row = rowBytes(batch, r);
    if (row[0] == kReferenceMap) {
        setInReference(batch, r, page, false, role);
        return;
    }
    const std::uint32_t first = get32(row.data() + 1);
    // A page outside an inline window is not in the map, so nothing is written.
    if (page < first || page - first >= (row.size() - kInlineHeader) * 8)
        return;
    setBit(row.data() + kInlineHeader, page - first, false);
    writeRow(batch, r, row, role);
}

bool usageMapContains(WriteBatch& batch, RowPointer map, std::uint32_t page)
{
    const std::vector<std::uint32_t> pages = setPages(batch, locate(batch, map));
    return std::binary_search(pages.begin(), pages.end(), page);
}

std::uint32_t lastPageInUsageMap(WriteBatch& batch, RowPointer map)
{
    const std::vector<std::uint32_t> pages = setPages(batch, locate(batch, map));
    return pages.empty() ? 0 : pages.back();
}

}  // namespace jet
