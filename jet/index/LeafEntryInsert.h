#pragma once
// Adding one entry to a laid-out leaf in its own bytes, with the result
// encode() would give for the page's entries plus the new one: uncompressed
// while they fit that way, else without the prefix that the first and last
// keys share.

#include "jet/index/IndexPageLayout.h"

#include <cstddef>
#include <optional>

namespace jet {

// The prefix the page would be written with after the entry joins it at pos,
// or nothing when the entries would no longer fit on one page.
std::optional<std::size_t> prefixWithEntry(const IndexPageImage& image, const IndexPageLayout& layout, std::size_t pos,
                                           const IndexProbe& entry);

// Puts the entry at pos, stored under `prefix` (from prefixWithEntry), and
// brings the layout up to date.
void insertEntry(IndexPageImage& image, IndexPageLayout& layout, std::size_t pos, const IndexProbe& entry,
                 std::size_t prefix);

}  // namespace jet
