/*
 * Reads usage map rows into a UsageMap whose pages vector holds every page with a set bit.
 * readUsageMap reads the row through readRow, then either collects the inline bits from startPage
 * or walks each four-byte slot, loading the named bitmap page and collecting its bits from slot
 * index × kPagesPerBitmapPage. The list comes out ascending because bytes, bits and slots are
 * walked in order. GlobalUsageMap::isFree depends on that order for its binary_search.
 */
#include "jet/format/UsageMap.h"

#include "jet/format/DataPage.h"

#include <algorithm>

namespace jet {

namespace {

void collectBits(Bytes bitmap, std::uint64_t firstPage, std::vector<std::uint32_t>& out)
{
    for (std::size_t i = 0; i < bitmap.size(); ++i) {
        const std::uint8_t byte = bitmap.data()[i];
        if (byte == 0)
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            if ((byte & (1u << bit)) == 0)
                continue;
            // Example: with firstPage 100, byte 2, bit 3, the page is 100 + 16 + 3 = 119.
            const std::uint64_t page = firstPage + i * 8 + static_cast<unsigned>(bit);
            // Later bits only give larger numbers, so collection stops here for this bitmap.
            if (page > 0xFFFFFFu)
                return;  // past anything a 3-byte page number can name
            out.push_back(static_cast<std::uint32_t>(page));
        }
    }
}

}  // namespace

UsageMap readUsageMap(PageCache& pages, RowPointer location)
{
    UsageMap map;
    map.location = location;
    const RowBytes row = readRow(pages, location.page, location.row, "a usage map pointer");
    const Bytes b = row.bytes;
    const std::uint8_t kind = b.u8(usagemap::kKind, "a usage map");
    if (kind == usagemap::kInline) {
        map.kind = UsageMap::Kind::Inline;
        map.startPage = b.u32(usagemap::kStartPage, "a usage map");
        // Every bitmap byte covers eight pages. Example: a 69-byte row has 64 bitmap bytes and
        // covers 512 pages.
        map.inlinePages = static_cast<std::uint32_t>((b.size() - usagemap::kInlineBits) * 8);
        collectBits(b.sub(usagemap::kInlineBits, b.size() - usagemap::kInlineBits), map.startPage, map.pages);
    } else if (kind == usagemap::kReference) {
        map.kind = UsageMap::Kind::Reference;
        for (std::size_t pos = usagemap::kBitmapPages; pos + 4 <= b.size(); pos += 4) {
            const std::uint32_t bitmapPage = b.u32(pos);
            // A slot that names no bitmap page still pushes 0, so an index into bitmapPages stays
            // equal to its range number.
            map.bitmapPages.push_back(usagemap::namesBitmapPage(bitmapPage) ? bitmapPage : 0);
            if (!usagemap::namesBitmapPage(bitmapPage))
                continue;
            if (bitmapPage >= pages.pageCount())
                throwCorruptPage(location.page, "page " + std::to_string(location.page) + ": a usage map lists page " +
                                                    std::to_string(bitmapPage) + ", past the end of the file");
            const PagePtr page = pages.page(bitmapPage);
            const Bytes pb = bytesOf(page);
            if (pb.u8(pagehdr::kType) != kBitmapPageType)
                throwCorrupt("a usage map refers to page " + std::to_string(bitmapPage) +
                             ", which is not a usage bitmap page");
            // The slot's index is its range. Example: the third slot (index 2) starts at page 2 ×
            // kPagesPerBitmapPage.
            const std::uint64_t first = static_cast<std::uint64_t>(map.bitmapPages.size() - 1) * kPagesPerBitmapPage;
            collectBits(pb.sub(bitmappage::kBits, kPageSize - bitmappage::kBits), first, map.pages);
        }
    } else {
        throwCorrupt("a usage map has unknown kind " + std::to_string(kind));
    }
    return map;
}

GlobalUsageMap readGlobalUsageMap(PageCache& pages)
{
    return GlobalUsageMap{readUsageMap(pages, kGlobalUsageMap), pages.pageCount()};
}

bool GlobalUsageMap::hasBitmapFor(std::uint32_t page) const
{
    const std::size_t range = page / kPagesPerBitmapPage;
    return map.kind == UsageMap::Kind::Reference && range < map.bitmapPages.size() && map.bitmapPages[range] != 0;
}

bool GlobalUsageMap::isFree(std::uint32_t page) const
{
    // In the inline form, pages before startPage count as in use, and pages past the bits count as
    // free only beyond the end of the file. Other pages fall through to the bit lookup.
    if (map.kind == UsageMap::Kind::Inline) {
        if (page < map.startPage)
            return false;
        if (page - map.startPage >= map.inlinePages)
            return page >= filePages;
    } else if (!hasBitmapFor(page)) {
        return true;
    }
    // In the global map, a set bit means the page is free.
    return std::binary_search(map.pages.begin(), map.pages.end(), page);
}

}  // namespace jet
