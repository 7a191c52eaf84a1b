/*
 * Builds a layout only for pages that decode, sort strictly and re-encode to the identical image.
 * Searches are then answered by comparing probes directly against the page bytes. compareInPlace
 * treats each entry's key as the first entry's leading prefix bytes followed by its own stored
 * bytes. lowerBoundInPlace binary-searches with it, and childInPlace reads a node entry's trailing
 * child page.
 */
#include "jet/index/IndexPageLayout.h"

#include "jet/Error.h"
#include "jet/format/PutBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace jet {

namespace {

constexpr uint32_t kProvisional = 0x80000000u;  // numbers an edit gives pages before they exist

}  // namespace

std::optional<IndexPageLayout> IndexPageLayout::ofCanonical(const IndexPageImage& image, uint32_t pageNumber)
{
    IndexPageLayout layout;
    try {
        const IndexPage page = IndexPage::decode(image, pageNumber);
        page.checkKeyOrder(pageNumber);
        // A leaf naming a child-tail page is refused as well.
        if (page.leaf && page.childTailPage != 0)
            return std::nullopt;
        const auto provisional = [](uint32_t ref) { return ref >= kProvisional; };
        if (provisional(page.prevPage) || provisional(page.nextPage) || provisional(page.childTailPage))
            return std::nullopt;
        for (const IndexEntry& e : page.entries)
            if (provisional(e.childPage))
                return std::nullopt;
        // Anything encode would write otherwise (another prefix, bytes left
        // in unused space) is left to the full rewrite.
        if (page.encode(pageNumber) != image)
            return std::nullopt;
        layout.leaf = page.leaf;
        layout.tdefPage = page.tdefPage;
        layout.prevPage = page.prevPage;
        layout.nextPage = page.nextPage;
        layout.childTailPage = page.childTailPage;
        layout.ends.reserve(page.entries.size());
    } catch (const Error&) {
        // Every failure, encode's kUnsupported included, means no layout rather than an error.
        return std::nullopt;
    }
    layout.prefix = get16(image.data() + indexpage::kPrefixLength);
    // Since encode wrote this mask, its set bits are simply each entry's end in order and need no
    // range check.
    for (std::size_t b = 0; b < indexpage::kMaskBytes; ++b)
        for (unsigned bits = image[indexpage::kMask + b]; bits != 0; bits &= bits - 1)
            layout.ends.push_back(static_cast<uint16_t>(b * 8 + static_cast<std::size_t>(std::countr_zero(bits))));
    return layout;
}

int compareInPlace(const IndexPageImage& image, const IndexPageLayout& layout, std::size_t i, const IndexProbe& probe,
                   bool keyOnly)
{
    const uint8_t* area = image.data() + IndexPage::kEntriesOffset;
    const std::size_t shared = i == 0 ? 0 : layout.prefix;
    const uint8_t* own = area + layout.start(i);
    // The entry's key is the first entry's leading `shared` bytes followed by
    // its own stored bytes (a canonical page's keys all reach the prefix).
    const std::size_t head = std::min(shared, probe.key.size());
    // The first entry starts at offset 0 of the area, so the shared prefix bytes are read straight
    // from there.
    if (head > 0) {
        if (const int c = std::memcmp(area, probe.key.data(), head); c != 0)
            return c;
    }
    // The probe matched and ran out inside the shared prefix, so the longer entry key sorts after
    // it.
    if (probe.key.size() < shared)
        return 1;
    const std::size_t rest = layout.keySize(i) - shared;
    const std::size_t probeRest = probe.key.size() - shared;
    const std::size_t both = std::min(rest, probeRest);
    if (both > 0) {
        if (const int c = std::memcmp(own, probe.key.data() + shared, both); c != 0)
            return c;
    }
    // When the keys are equal up to the shorter length, the shorter key sorts first.
    if (rest != probeRest)
        return rest < probeRest ? -1 : 1;
    if (keyOnly)
        return 0;
    // The row pointer follows the key bytes and is big-endian, so memcmp orders by data page, then
    // by row.
    return std::memcmp(own + rest, probe.pointer, IndexPageLayout::kPointerSize);
}

std::size_t lowerBoundInPlace(const IndexPageImage& image, const IndexPageLayout& layout, const IndexProbe& probe)
{
    std::size_t low = 0;
    std::size_t high = layout.count();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        // Entries that sort before the probe move low past mid. The result is count() when every
        // entry sorts first, and 0 on an empty page.
        if (compareInPlace(image, layout, mid, probe) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

uint32_t childInPlace(const IndexPageImage& image, const IndexPageLayout& layout, std::size_t i)
{
    // The child page is the entry's last 4 stored bytes, big-endian; this is only meaningful for a
    // node layout.
    const uint8_t* p = image.data() + IndexPage::kEntriesOffset + layout.ends[i] - 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace jet
