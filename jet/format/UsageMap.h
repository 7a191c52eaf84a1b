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
// Seventeen bitmap pages cover the 2 GiB a file can reach.
inline constexpr std::size_t kReferenceRowLength = kBitmapPages + 4 * 17;

// Whether a reference map's slot names a bitmap page. Slots are read as
// signed: besides 0, a negative value names none either, as when a slot
// still holds the bits of the inline map the row once was.
inline bool namesBitmapPage(std::uint32_t slot) { return slot != 0 && slot < 0x80000000u; }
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
    std::uint32_t inlinePages = 0;             // inline maps: how many pages the bits cover
    std::vector<std::uint32_t> bitmapPages;    // reference maps (0 = not allocated)
    std::vector<std::uint32_t> pages;          // the pages whose bit is set, ascending
};

// Reads the map at `location`. Throws kCorrupt for a bad pointer or kind, or
// for a bitmap page that lies past the end of the file or is of another kind.
// A slot that names no bitmap page reads as 0.
UsageMap readUsageMap(PageCache& pages, RowPointer location);

// The global map answers, for any page, whether it is free. Inline, pages
// before its start are in use, and those past its end free when they lie
// past the end of the file. In the reference form (Access turns the map into
// one as a file grows), a range without a bitmap page is free as a whole, and
// so is anything past the ranges the row can list.
struct GlobalUsageMap {
    UsageMap map;
    std::uint32_t filePages = 0;

    bool isFree(std::uint32_t page) const;
    // The reference form: whether the page's range has a bitmap page.
    bool hasBitmapFor(std::uint32_t page) const;
};

GlobalUsageMap readGlobalUsageMap(PageCache& pages);

}  // namespace jet
