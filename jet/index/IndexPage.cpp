/*
 * Converts between a page image and IndexPage. decode checks the header and walks the end-of-entry
 * mask to rebuild each entry's full key, its row pointer and, on nodes, its child page, filling in
 * the shared prefix from the first entry. encode writes the reverse. plainSize sums the
 * uncompressed entries, and only when they overflow the entry area does encode drop the prefix
 * from sharedPrefix from every entry but the first. decode also checks the free-space field
 * against where the last entry ends; key order is checked separately by checkKeyOrder.
 */
#include "jet/index/IndexPage.h"

#include "jet/Error.h"
#include "jet/format/PutBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace jet {

namespace {

constexpr std::size_t kMaskOffset = indexpage::kMask;
constexpr std::size_t kMaskBytes = indexpage::kMaskBytes;
constexpr std::size_t kRowPointerSize = 4;
constexpr std::size_t kChildSize = 4;

// Set bits of a word without a library call (the build targets no popcount
// instruction).
constexpr std::size_t bitCount(uint64_t w)
{
    w = w - ((w >> 1) & 0x5555555555555555ull);
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::size_t>((w * 0x0101010101010101ull) >> 56);
}
static_assert(bitCount(0) == 0 && bitCount(~0ull) == 64 && bitCount(0x8000000000000001ull) == 2);

[[noreturn]] void damaged(uint32_t page, const std::string& what)
{
    throw Error(err::kCorrupt, "index page " + std::to_string(page) + " is damaged: " + what).withPage(page);
}

}  // namespace

IndexPage IndexPage::decode(std::span<const uint8_t> image, uint32_t pageNumber)
{
    if (image.size() != kPageSize)
        damaged(pageNumber, "it is " + std::to_string(image.size()) + " bytes long");
    IndexPage page;
    const std::uint8_t type = image[pagehdr::kType];
    if (type != kNodeType && type != kLeafType)
        damaged(pageNumber, "page type " + std::to_string(type) + " is not an index page");
    if (image[pagehdr::kMarker] != pagehdr::kMarkerValue)
        damaged(pageNumber, "second header byte is " + std::to_string(image[pagehdr::kMarker]));
    page.leaf = type == kLeafType;
    const uint16_t freeSpace = get16(image.data() + indexpage::kFreeSpace);
    page.tdefPage = get32(image.data() + indexpage::kTdefPage);
    page.prevPage = get32(image.data() + indexpage::kPrevPage);
    page.nextPage = get32(image.data() + indexpage::kNextPage);
    page.childTailPage = get32(image.data() + indexpage::kChildTailPage);
    const std::size_t prefix = get16(image.data() + indexpage::kPrefixLength);
    page.unknown26 = image[indexpage::kUnknown26];

    // A leaf entry ends in a 4-byte row pointer; a node entry adds a 4-byte child page after it.
    const std::size_t tailSize = page.leaf ? kRowPointerSize : kRowPointerSize + kChildSize;
    // Every entry after the first leaves out the prefix it shares with the
    // first; the entry is read in place as the first's prefix followed by
    // its stored bytes, without assembling it in a buffer of its own.
    std::span<const uint8_t> first;
    // Counted a word at a time: a page is decoded on every change of its index.
    std::size_t marked = 0;
    // The 453 mask bytes are 56 whole words (448 bytes) followed by 5 single bytes. The count only
    // sizes the reservation: bit 0 of the first byte is counted but marks no entry.
    std::size_t at = kMaskOffset;
    for (; at + 8 <= kMaskOffset + kMaskBytes; at += 8) {
        uint64_t word;
        std::memcpy(&word, image.data() + at, sizeof word);
        marked += bitCount(word);
    }
    for (; at < kMaskOffset + kMaskBytes; ++at)
        marked += bitCount(image[at]);
    page.entries.reserve(marked);
    std::size_t start = 0;
    const auto readEntry = [&](std::size_t end) {
        // The mask has 3624 bits but the entry area only 3616 bytes, so an end beyond the area is
        // rejected before the subspan is taken.
        if (end > kMaxEntryBytes)
            damaged(pageNumber, "entry mask marks an entry ending at byte " + std::to_string(end) +
                                    " of the entry area");
        const auto stored = image.subspan(kEntriesOffset + start, end - start);
        const bool isFirst = page.entries.empty();
        // The first entry is stored whole and supplies the others' prefix, so it must hold at
        // least the prefix plus a tail.
        if (isFirst && stored.size() < prefix + tailSize)
            damaged(pageNumber, "first entry is shorter than the shared prefix");
        const std::size_t shared = isFirst ? 0 : prefix;
        const std::size_t fullSize = shared + stored.size();
        if (fullSize <= tailSize)
            damaged(pageNumber, "entry " + std::to_string(page.entries.size() + 1) + " has no key");
        if (isFirst)
            first = stored;
        // Byte i of the full entry comes from the first entry while inside the shared prefix, and
        // from this entry's own bytes after it. The tail is read through this, since a key may be
        // shorter than the prefix.
        const auto byteAt = [&](std::size_t i) -> uint32_t { return i < shared ? first[i] : stored[i - shared]; };
        IndexEntry e;
        const std::size_t keySize = fullSize - tailSize;
        const std::size_t fromFirst = std::min(shared, keySize);
        e.key.reserve(keySize);
        e.key.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(fromFirst));
        e.key.insert(e.key.end(), stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(keySize - fromFirst));
        // The row pointer is a 3-byte big-endian data page followed by a row byte; on a node, a
        // 4-byte big-endian child page follows.
        e.dataPage = (byteAt(keySize) << 16) | (byteAt(keySize + 1) << 8) | byteAt(keySize + 2);
        e.dataRow = static_cast<uint8_t>(byteAt(keySize + 3));
        if (!page.leaf) {
            const std::size_t c = keySize + kRowPointerSize;
            e.childPage = (byteAt(c) << 24) | (byteAt(c + 1) << 16) | (byteAt(c + 2) << 8) | byteAt(c + 3);
        }
        page.entries.push_back(std::move(e));
        // Each entry's stored bytes run from the previous end to this one.
        start = end;
    };
    // The set bits of the mask in order, a byte at a time; bit 0 marks no
    // entry's end.
    for (std::size_t maskByte = 0; maskByte < kMaskBytes; ++maskByte)
        for (unsigned bits = image[kMaskOffset + maskByte] & (maskByte == 0 ? 0xFEu : 0xFFu); bits != 0;
             bits &= bits - 1)
            readEntry(maskByte * 8 + static_cast<std::size_t>(std::countr_zero(bits)));
    // After the loop, start is the last entry's end, which is the number of bytes the entries use.
    // For example, entries ending at 10 and 25 must leave 3591 free.
    if (freeSpace != kMaxEntryBytes - start)
        damaged(pageNumber, "free space " + std::to_string(freeSpace) + " does not match entries of " +
                                std::to_string(start) + " bytes");
    return page;
}

void IndexPage::checkKeyOrder(uint32_t pageNumber) const
{
    // Each entry must compare strictly greater than the one before, so two equal entries also
    // fail.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (compareEntries(entries[i - 1], entries[i]) >= 0)
            damaged(pageNumber, "entry " + std::to_string(i + 1) + " does not sort after entry " + std::to_string(i));
}

std::size_t IndexPage::plainSize() const
{
    std::size_t total = 0;
    for (const IndexEntry& e : entries)
        total += entrySize(e);
    return total;
}

std::size_t IndexPage::sharedPrefix() const
{
    // With fewer than two entries, no entry leaves anything out.
    if (entries.size() < 2)
        return 0;
    const std::vector<uint8_t>& first = entries.front().key;
    std::size_t p = first.size();
    // The common prefix of all keys with the first only shrinks, so the loop stops early at zero.
    // The prefix never exceeds any key's length.
    for (std::size_t i = 1; i < entries.size() && p > 0; ++i) {
        const std::vector<uint8_t>& k = entries[i].key;
        const std::size_t limit = std::min(p, k.size());
        std::size_t n = 0;
        while (n < limit && k[n] == first[n])
            ++n;
        p = n;
    }
    return p;
}

std::size_t IndexPage::compressedSize() const
{
    const std::size_t plain = plainSize();
    // Prefix compression applies only when the plain form overflows the area. For example, 10
    // entries sharing 5 bytes save 45 bytes.
    if (plain <= kMaxEntryBytes)
        return plain;
    return plain - sharedPrefix() * (entries.size() - 1);
}

IndexPageImage IndexPage::encode(uint32_t pageNumber) const
{
    const std::size_t plain = plainSize();
    const std::size_t prefix = plain <= kMaxEntryBytes ? 0 : sharedPrefix();
    // Every entry but the first leaves out prefix bytes, the same sum compressedSize gives, so
    // fits() agrees with what encode accepts.
    const std::size_t stored = entries.empty() ? 0 : plain - prefix * (entries.size() - 1);
    if (stored > kMaxEntryBytes)
        throw Error(err::kUnsupported, "index page " + std::to_string(pageNumber) + " cannot hold " +
                                           std::to_string(stored) + " bytes of entries");

    // The image is value-initialised, so the mask and unused bytes are zero; ofCanonical compares
    // whole images and depends on this.
    IndexPageImage image{};
    image[pagehdr::kType] = leaf ? kLeafType : kNodeType;
    image[pagehdr::kMarker] = pagehdr::kMarkerValue;
    put16(image.data() + indexpage::kFreeSpace, static_cast<std::uint16_t>(kMaxEntryBytes - stored));
    put32(image.data() + indexpage::kTdefPage, tdefPage);
    put32(image.data() + indexpage::kPrevPage, prevPage);
    put32(image.data() + indexpage::kNextPage, nextPage);
    put32(image.data() + indexpage::kChildTailPage, childTailPage);
    put16(image.data() + indexpage::kPrefixLength, static_cast<std::uint16_t>(prefix));
    image[indexpage::kUnknown26] = unknown26;

    std::size_t at = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const IndexEntry& e = entries[i];
        const std::size_t skip = i == 0 ? 0 : prefix;
        uint8_t* out = image.data() + kEntriesOffset + at;
        // skip never exceeds the key's size, because sharedPrefix stops at the shortest key.
        std::copy(e.key.begin() + static_cast<std::ptrdiff_t>(skip), e.key.end(), out);
        out += e.key.size() - skip;
        *out++ = static_cast<uint8_t>(e.dataPage >> 16);
        *out++ = static_cast<uint8_t>(e.dataPage >> 8);
        *out++ = static_cast<uint8_t>(e.dataPage);
        *out++ = e.dataRow;
        if (!leaf) {
            for (int s = 24; s >= 0; s -= 8)
                *out++ = static_cast<uint8_t>(e.childPage >> s);
        }
        // at becomes this entry's end offset in the entry area, and its bit is set in the mask.
        // Bit 0 of byte 0 is never set, since every stored entry takes at least 4 bytes.
        at += entrySize(e) - skip;
        image[kMaskOffset + at / 8] = static_cast<uint8_t>(image[kMaskOffset + at / 8] | (1u << (at % 8)));
    }
    return image;
}

}  // namespace jet
