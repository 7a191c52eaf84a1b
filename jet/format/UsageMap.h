#pragma once
// Usage maps: bitmaps of pages, stored as a row. Type 0 holds the bitmap in the
// row itself (from a start page); type 1 lists bitmap pages (type 0x05), each
// covering 32736 pages.

#include "jet/format/PageHeader.h"
#include "jet/io/PageCache.h"
#include "jet/table/TableDef.h"

#include <vector>

namespace jet {

// A usage map row starts with its kind. An inline map then holds the first
// page its bits cover and the bits; a reference map holds the numbers of its
// bitmap pages, each covering kPagesPerBitmapPage pages from its index times that.
namespace usagemap {
inline constexpr std::size_t kKind = 0;
inline constexpr std::uint8_t kInline = 0x00;
inline constexpr std::uint8_t kReference = 0x01;
inline constexpr std::size_t kStartPage = 1;     // inline: u32
inline constexpr std::size_t kInlineBits = 5;    // inline: the bitmap, to the row's end
inline constexpr std::size_t kBitmapPages = 1;   // reference: u32 per bitmap page, 0 for none yet
}  // namespace usagemap

// A usage bitmap page: the common page header, then bits to the page's end.
namespace bitmappage {
inline constexpr std::size_t kBits = 4;
}  // namespace bitmappage

inline constexpr std::uint8_t kBitmapPageType = pagetype::kUsageBitmap;

// The map of the whole file's free pages: row 0 of page 1.
inline constexpr RowPointer kGlobalUsageMap{1, 0};
inline constexpr std::uint32_t kPagesPerBitmapPage = (kPageSize - bitmappage::kBits) * 8;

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
