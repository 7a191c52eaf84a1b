#pragma once
// An index page read in place: where each entry's stored bytes end, and the
// header fields, without copying any key. Only pages in the exact form
// IndexPage::encode writes get a layout, so that a change made by moving
// bytes leaves the same page a full decode and re-encode would.

#include "jet/index/IndexPage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace jet {

struct IndexPageLayout {
    static constexpr std::size_t kPointerSize = 4;  // data page (3 bytes) and row, big-endian

    bool leaf = true;
    std::size_t prefix = 0;
    uint32_t tdefPage = 0;
    uint32_t prevPage = 0;
    uint32_t nextPage = 0;
    uint32_t childTailPage = 0;
    std::vector<uint16_t> ends;  // end of each entry's stored bytes in the entry area

    // The layout of a page whose entries decode, sort strictly, refer to no
    // provisional page and are stored exactly as encode() stores them;
    // nothing for any other page (a damaged one included).
    static std::optional<IndexPageLayout> ofCanonical(const IndexPageImage& image, uint32_t pageNumber);

    std::size_t count() const { return ends.size(); }
    std::size_t start(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
    std::size_t stored() const { return ends.empty() ? 0 : ends.back(); }
    std::size_t tailSize() const { return leaf ? kPointerSize : kPointerSize + 4; }
    std::size_t keySize(std::size_t i) const { return (i == 0 ? 0 : prefix) + ends[i] - start(i) - tailSize(); }
};

// An entry to look for: its key and its row pointer as stored.
struct IndexProbe {
    std::span<const uint8_t> key;
    uint8_t pointer[IndexPageLayout::kPointerSize];

    IndexProbe(std::span<const uint8_t> k, uint32_t dataPage, uint8_t dataRow)
        : key(k), pointer{static_cast<uint8_t>(dataPage >> 16), static_cast<uint8_t>(dataPage >> 8),
                          static_cast<uint8_t>(dataPage), dataRow}
    {
    }
};

// Entry i of a laid-out page against a probe: negative when the entry sorts
// first, in index order (key bytes, then the row pointer unless keyOnly).
int compareInPlace(const IndexPageImage& image, const IndexPageLayout& layout, std::size_t i, const IndexProbe& probe,
                   bool keyOnly = false);
// The first entry that does not sort before the probe.
std::size_t lowerBoundInPlace(const IndexPageImage& image, const IndexPageLayout& layout, const IndexProbe& probe);
// The child page of node entry i.
uint32_t childInPlace(const IndexPageImage& image, const IndexPageLayout& layout, std::size_t i);

}  // namespace jet
