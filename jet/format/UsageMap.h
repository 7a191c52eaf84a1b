#pragma once
// Usage maps: bitmaps of pages, stored as a row. Type 0 holds the bitmap in the
// row itself (from a start page); type 1 lists bitmap pages (type 0x05), each
// covering 32736 pages.

#include "jet/io/PageCache.h"
#include "jet/table/TableDef.h"

#include <vector>

namespace jet {

inline constexpr std::uint32_t kPagesPerBitmapPage = (kPageSize - 4) * 8;

struct UsageMap {
    enum class Kind { Inline, Reference } kind = Kind::Inline;
    RowPointer location;
    std::uint32_t startPage = 0;               // inline maps
    std::vector<std::uint32_t> bitmapPages;    // reference maps (0 = not allocated)
    std::vector<std::uint32_t> pages;          // the pages whose bit is set, ascending
};

// Reads the map at `location`. Throws kCorrupt for a bad pointer or kind.
UsageMap readUsageMap(PageCache& pages, RowPointer location);

}  // namespace jet
