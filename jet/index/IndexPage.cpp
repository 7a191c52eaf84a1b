#include "jet/index/IndexPage.h"

#include "jet/Error.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace jet {

namespace {

constexpr std::size_t kMaskOffset = 27;
constexpr std::size_t kMaskBytes = 453;
constexpr std::size_t kRowPointerSize = 4;
constexpr std::size_t kChildSize = 4;

uint16_t readU16(std::span<const uint8_t> p, std::size_t at)
{
    return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}

uint32_t readU32(std::span<const uint8_t> p, std::size_t at)
{
    return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
           (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}

void writeU16(IndexPageImage& p, std::size_t at, uint32_t v)
{
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

void writeU32(IndexPageImage& p, std::size_t at, uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void damaged(uint32_t page, const std::string& what)
{
    throw Error(err::kCorrupt, "index page " + std::to_string(page) + " is damaged: " + what);
}

}  // namespace

IndexPage IndexPage::decode(std::span<const uint8_t> image, uint32_t pageNumber)
{
    if (image.size() != kIndexPageSize)
        damaged(pageNumber, "it is " + std::to_string(image.size()) + " bytes long");
    IndexPage page;
    if (image[0] != kNodeType && image[0] != kLeafType)
        damaged(pageNumber, "page type " + std::to_string(image[0]) + " is not an index page");
    if (image[1] != 0x01)
        damaged(pageNumber, "second header byte is " + std::to_string(image[1]));
    page.leaf = image[0] == kLeafType;
    const uint16_t freeSpace = readU16(image, 2);
    page.tdefPage = readU32(image, 4);
    page.prevPage = readU32(image, 12);
    page.nextPage = readU32(image, 16);
    page.childTailPage = readU32(image, 20);
    const std::size_t prefix = readU16(image, 24);
    page.unknown26 = image[26];

    const std::size_t tailSize = page.leaf ? kRowPointerSize : kRowPointerSize + kChildSize;
    // Every entry after the first leaves out the prefix it shares with the
    // first; the entry is read in place as the first's prefix followed by
    // its stored bytes, without assembling it in a buffer of its own.
    std::span<const uint8_t> first;
    // Counted a word at a time: a page is decoded on every change of its index.
    std::size_t marked = 0;
    std::size_t at = kMaskOffset;
    for (; at + 8 <= kMaskOffset + kMaskBytes; at += 8) {
        uint64_t word;
        std::memcpy(&word, image.data() + at, sizeof word);
        marked += static_cast<std::size_t>(std::popcount(word));
    }
    for (; at < kMaskOffset + kMaskBytes; ++at)
        marked += static_cast<std::size_t>(std::popcount(image[at]));
    page.entries.reserve(marked);
    std::size_t start = 0;
    const auto readEntry = [&](std::size_t end) {
        if (end > kMaxEntryBytes)
            damaged(pageNumber, "entry mask marks an entry ending at byte " + std::to_string(end) +
                                    " of the entry area");
        const auto stored = image.subspan(kEntriesOffset + start, end - start);
        const bool isFirst = page.entries.empty();
        if (isFirst && stored.size() < prefix + tailSize)
            damaged(pageNumber, "first entry is shorter than the shared prefix");
        const std::size_t shared = isFirst ? 0 : prefix;
        const std::size_t fullSize = shared + stored.size();
        if (fullSize <= tailSize)
            damaged(pageNumber, "entry " + std::to_string(page.entries.size() + 1) + " has no key");
        if (isFirst)
            first = stored;
        const auto byteAt = [&](std::size_t i) -> uint32_t { return i < shared ? first[i] : stored[i - shared]; };
        IndexEntry e;
        const std::size_t keySize = fullSize - tailSize;
        const std::size_t fromFirst = std::min(shared, keySize);
        e.key.reserve(keySize);
        e.key.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(fromFirst));
        e.key.insert(e.key.end(), stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(keySize - fromFirst));
        e.dataPage = (byteAt(keySize) << 16) | (byteAt(keySize + 1) << 8) | byteAt(keySize + 2);
        e.dataRow = static_cast<uint8_t>(byteAt(keySize + 3));
        if (!page.leaf) {
            const std::size_t c = keySize + kRowPointerSize;
            e.childPage = (byteAt(c) << 24) | (byteAt(c + 1) << 16) | (byteAt(c + 2) << 8) | byteAt(c + 3);
        }
        page.entries.push_back(std::move(e));
        start = end;
    };
    // The set bits of the mask in order, a byte at a time; bit 0 marks no
    // entry's end.
    for (std::size_t maskByte = 0; maskByte < kMaskBytes; ++maskByte)
        for (unsigned bits = image[kMaskOffset + maskByte] & (maskByte == 0 ? 0xFEu : 0xFFu); bits != 0;
             bits &= bits - 1)
            readEntry(maskByte * 8 + static_cast<std::size_t>(std::countr_zero(bits)));
    if (freeSpace != kMaxEntryBytes - start)
        damaged(pageNumber, "free space " + std::to_string(freeSpace) + " does not match entries of " +
                                std::to_string(start) + " bytes");
    return page;
}

void IndexPage::checkKeyOrder(uint32_t pageNumber) const
{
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
    if (entries.size() < 2)
        return 0;
    const std::vector<uint8_t>& first = entries.front().key;
    std::size_t p = first.size();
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
    if (plain <= kMaxEntryBytes)
        return plain;
    return plain - sharedPrefix() * (entries.size() - 1);
}

IndexPageImage IndexPage::encode(uint32_t pageNumber) const
{
    const std::size_t plain = plainSize();
    const std::size_t prefix = plain <= kMaxEntryBytes ? 0 : sharedPrefix();
    const std::size_t stored = entries.empty() ? 0 : plain - prefix * (entries.size() - 1);
    if (stored > kMaxEntryBytes)
        throw Error(err::kNotDatabase, "index page " + std::to_string(pageNumber) + " cannot hold " +
                                           std::to_string(stored) + " bytes of entries");

    IndexPageImage image{};
    image[0] = leaf ? kLeafType : kNodeType;
    image[1] = 0x01;
    writeU16(image, 2, static_cast<uint32_t>(kMaxEntryBytes - stored));
    writeU32(image, 4, tdefPage);
    writeU32(image, 12, prevPage);
    writeU32(image, 16, nextPage);
    writeU32(image, 20, childTailPage);
    writeU16(image, 24, static_cast<uint32_t>(prefix));
    image[26] = unknown26;

    std::size_t at = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const IndexEntry& e = entries[i];
        const std::size_t skip = i == 0 ? 0 : prefix;
        uint8_t* out = image.data() + kEntriesOffset + at;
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
        at += entrySize(e) - skip;
        image[kMaskOffset + at / 8] = static_cast<uint8_t>(image[kMaskOffset + at / 8] | (1u << (at % 8)));
    }
    return image;
}

}  // namespace jet
