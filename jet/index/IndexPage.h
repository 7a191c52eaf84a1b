#pragma once
// One index page (0x03 node, 0x04 leaf) decoded into its header fields and
// full entries, and encoded back. Entries have no length fields on disk: a
// 453-byte mask marks where each one ends, and all but the first may omit a
// prefix they share with the first.

#include "jet/format/PageHeader.h"
#include "jet/index/IndexEntry.h"
#include "jet/io/PageSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jet {

using IndexPageImage = std::array<uint8_t, kPageSize>;

// The header of an index page, after the common type and marker bytes.
namespace indexpage {
inline constexpr std::size_t kFreeSpace = 2;       // u16: unused bytes of the entry area
inline constexpr std::size_t kTdefPage = 4;        // u32
inline constexpr std::size_t kPrevPage = 12;       // u32: the page before this one on its level
inline constexpr std::size_t kNextPage = 16;       // u32: the page after it
inline constexpr std::size_t kChildTailPage = 20;  // u32
inline constexpr std::size_t kPrefixLength = 24;   // u16: bytes every entry but the first leaves out
inline constexpr std::size_t kUnknown26 = 26;      // u8
inline constexpr std::size_t kMask = 27;           // one bit per byte of the entry area: an entry ends there
inline constexpr std::size_t kMaskBytes = 453;
inline constexpr std::size_t kEntries = 480;
}  // namespace indexpage

struct IndexPage {
    static constexpr uint8_t kNodeType = pagetype::kIndexNode;
    static constexpr uint8_t kLeafType = pagetype::kIndexLeaf;
    static constexpr std::size_t kEntriesOffset = indexpage::kEntries;
    static constexpr std::size_t kMaxEntryBytes = kPageSize - kEntriesOffset;  // 3616

    bool leaf = true;
    uint32_t tdefPage = 0;
    uint32_t prevPage = 0;
    uint32_t nextPage = 0;
    uint32_t childTailPage = 0;  // nodes with two or more children: the rightmost one
    uint8_t unknown26 = 0;       // kept as read
    std::vector<IndexEntry> entries;

    // Throws jet::Error (err::kCorrupt) naming pageNumber when the page is
    // not an index page or its mask, prefix or free space are inconsistent.
    static IndexPage decode(std::span<const uint8_t> image, uint32_t pageNumber);

    // Throws jet::Error (err::kCorrupt) naming pageNumber unless every entry
    // sorts after the one before it (equal entries included): a search and an
    // insert position are only meaningful on a page in order.
    void checkKeyOrder(uint32_t pageNumber) const;

    // Bytes the entries take without, and with the best, prefix compression.
    std::size_t plainSize() const;
    std::size_t compressedSize() const;
    bool fits() const { return compressedSize() <= kMaxEntryBytes; }

    // Writes entries uncompressed when they fit that way, as Jackcess does,
    // and otherwise without the prefix all keys share (for sorted entries,
    // that of the first and last).
    // Throws jet::Error (err::kUnsupported) when they do not fit at all.
    IndexPageImage encode(uint32_t pageNumber) const;

    // Size of one entry on this page without compression.
    std::size_t entrySize(const IndexEntry& e) const { return e.key.size() + (leaf ? 4 : 8); }

private:
    std::size_t sharedPrefix() const;
};

}  // namespace jet
