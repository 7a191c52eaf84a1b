#pragma once
// Changing usage maps through a write batch, and allocating pages.
//
// Object maps (a table's owned and free-space pages, an index's pages, a long
// value column's pages) set a bit for each page they hold. An inline map that
// cannot reach a new page is first moved to a new start page; when its span
// is too small for that it becomes a reference map whose bitmaps live on
// pages of type 0x05, each covering 32736 pages.
//
// The global map (page 1, row 0) has the opposite sense: a set bit is a free
// page. New pages are always appended to the file; when a page lies past the
// inline map's end the map row grows (page 1 has room for a map of some 30000
// pages), its new bits set for every page past the end of the file. Past that
// it becomes a reference map, the form Access gives it in larger files. There
// a range without a bitmap page is wholly free, so the first page allocated
// in a range gives it one (itself marked in use).

#include "jet/table/TableDef.h"
#include "jet/io/WriteBatch.h"

namespace jet {

// Appends a page to the file, marks it in use in the global map and fills it
// with `image` (the caller's header for the page's kind).
std::uint32_t allocatePage(WriteBatch& batch, const Page& image);

// Marks a page no object uses any more as free in the global map, and clears
// its header so that it can never be taken for a live page.
void freePage(WriteBatch& batch, std::uint32_t page);

// `role` orders the map's page writes (free-space maps go after owned maps).
void addToUsageMap(WriteBatch& batch, RowPointer map, std::uint32_t page, WriteRole role = WriteRole::UsageMap);
void removeFromUsageMap(WriteBatch& batch, RowPointer map, std::uint32_t page, WriteRole role = WriteRole::UsageMap);
bool usageMapContains(WriteBatch& batch, RowPointer map, std::uint32_t page);
// The highest page in the map, or 0 when it holds none.
std::uint32_t lastPageInUsageMap(WriteBatch& batch, RowPointer map);

}  // namespace jet
