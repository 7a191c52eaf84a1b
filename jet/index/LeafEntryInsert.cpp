/*
 * Adds one entry to a leaf's entry area without re-encoding the whole page. The area holds entries
 * back to back, each stored as key bytes then a pointer; every entry but the first leaves out the
 * prefix bytes it shares with the first entry's key. The layout `l` mirrors the bytes: `ends`
 * holds each entry's end offset, and the mask holds one bit per end. prefixWithEntry must run
 * first, and its result goes to insertEntry. insertEntry then either shifts the later entries up
 * or rewrites them all, and updates the header's prefix length and free space.
 */
#include "jet/index/LeafEntryInsert.h"

#include "jet/format/PutBytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace jet {

namespace {

using Bytes = std::span<const uint8_t>;

const uint8_t* areaOf(const IndexPageImage& image) { return image.data() + IndexPage::kEntriesOffset; }

// An entry's full bytes as two pieces: what it shares with the first entry,
// then what it stores itself.
struct Pieces {
    // Empty for the first entry, otherwise the first `prefix` bytes of the area, which are the
    // first entry's key bytes.
    Bytes shared;
    Bytes own;
    std::size_t keySize;
};

Pieces piecesOf(const IndexPageImage& image, const IndexPageLayout& l, std::size_t i)
{
    const uint8_t* area = areaOf(image);
    const std::size_t shared = i == 0 ? 0 : l.prefix;
    return {Bytes(area, shared), Bytes(area + l.start(i), l.ends[i] - l.start(i)), l.keySize(i)};
}

std::size_t commonLead(Bytes a, Bytes b)
{
    const std::size_t n = std::min(a.size(), b.size());
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first -
                                    a.begin());
}

// Leading bytes an entry's key shares with other key bytes.
std::size_t commonLead(const Pieces& p, Bytes other)
{
    // Counts the leading bytes of an entry's key that match `other`, reading from the shared piece
    // and then from its own bytes. Example: prefix 4 and key size 6 compare 4 shared bytes, then 2
    // own bytes against `other` from offset 4.
    const std::size_t fromShared = std::min(p.shared.size(), p.keySize);
    const std::size_t lead = commonLead(p.shared.first(fromShared), other);
    if (lead < fromShared)
        return lead;
    return lead + commonLead(p.own.first(p.keySize - fromShared), other.subspan(lead));
}

void setMark(uint8_t* mask, std::size_t end, bool on)
{
    // Example: end 13 sets bit 5 of mask byte 1.
    const auto bit = static_cast<uint8_t>(1u << (end % 8));
    mask[end / 8] = static_cast<uint8_t>(on ? mask[end / 8] | bit : mask[end / 8] & ~bit);
}

// The common case: the prefix stays and the new entry is not the first, so
// the entries after it only move up.
void shiftIn(IndexPageImage& image, IndexPageLayout& l, std::size_t pos, const IndexProbe& entry)
{
    uint8_t* area = image.data() + IndexPage::kEntriesOffset;
    uint8_t* mask = image.data() + indexpage::kMask;
    // Entries after the first drop the prefix bytes. The new key is assumed to start with them.
    const std::size_t skip = pos == 0 ? 0 : l.prefix;
    const std::size_t ownKey = entry.key.size() - skip;
    const std::size_t grow = ownKey + IndexPageLayout::kPointerSize;
    const std::size_t at = l.start(pos);
    const std::size_t count = l.count();
    // Everything from the insertion point to the end of the stored bytes moves up by the new
    // entry's size, opening the gap it is written into.
    std::memmove(area + at + grow, area + at, l.stored() - at);
    std::memcpy(area + at, entry.key.data() + skip, ownKey);
    std::memcpy(area + at + ownKey, entry.pointer, IndexPageLayout::kPointerSize);
    // Old ends are cleared before any end changes, while they still name the old offsets. Clearing
    // after setting could erase a new end that lands on an old one.
    for (std::size_t i = pos; i < count; ++i)
        setMark(mask, l.ends[i], false);
    l.ends.insert(l.ends.begin() + static_cast<std::ptrdiff_t>(pos), static_cast<uint16_t>(at));
    // The new end starts at `at`, and every end from pos on moves up by `grow`. Example: at 40 and
    // grow 12 give the new entry end 52, and an entry that ended at 60 now ends at 72.
    for (std::size_t i = pos; i <= count; ++i) {
        l.ends[i] = static_cast<uint16_t>(l.ends[i] + grow);
        setMark(mask, l.ends[i], true);
    }
}

// A new prefix (or a new first entry under one): every entry is written
// again, from the old bytes, into a fresh entry area.
void relay(IndexPageImage& image, IndexPageLayout& l, std::size_t pos, const IndexProbe& entry, std::size_t prefix)
{
    // The rewrite goes to a separate buffer because it reads the old entries from the image while
    // it writes.
    std::array<uint8_t, IndexPage::kMaxEntryBytes> out{};
    std::vector<uint16_t> ends;
    ends.reserve(l.count() + 1);
    std::size_t at = 0;
    // Drops up to `skip` leading bytes from this piece and carries the rest of the skip into the
    // next piece. Example: old prefix 4 and new prefix 6 drop the whole shared piece, then 2 of
    // the own bytes.
    const auto put = [&](Bytes piece, std::size_t& skip) {
        const std::size_t dropped = std::min(skip, piece.size());
        skip -= dropped;
        std::memcpy(out.data() + at, piece.data() + dropped, piece.size() - dropped);
        at += piece.size() - dropped;
    };
    for (std::size_t j = 0; j <= l.count(); ++j) {
        std::size_t skip = j == 0 ? 0 : prefix;
        if (j == pos) {
            put(entry.key, skip);
            put(Bytes(entry.pointer, IndexPageLayout::kPointerSize), skip);
        } else {
            // Old entries after pos sit one index lower in the old layout.
            const Pieces p = piecesOf(image, l, j < pos ? j : j - 1);
            put(p.shared, skip);
            put(p.own, skip);
        }
        ends.push_back(static_cast<uint16_t>(at));
    }
    std::memcpy(image.data() + IndexPage::kEntriesOffset, out.data(), out.size());
    uint8_t* mask = image.data() + indexpage::kMask;
    std::memset(mask, 0, indexpage::kMaskBytes);
    for (const uint16_t end : ends)
        setMark(mask, end, true);
    // The header's prefix length is updated together with the layout.
    put16(image.data() + indexpage::kPrefixLength, static_cast<uint16_t>(prefix));
    l.ends = std::move(ends);
    l.prefix = prefix;
}

}  // namespace

std::optional<std::size_t> prefixWithEntry(const IndexPageImage& image, const IndexPageLayout& l, std::size_t pos,
                                           const IndexProbe& entry)
{
    const std::size_t count = l.count();
    const std::size_t entrySize = entry.key.size() + IndexPageLayout::kPointerSize;
    // Size with every entry uncompressed: stored bytes, plus the prefix given back to each of the
    // count-1 later entries, plus the new entry.
    const std::size_t plain = l.stored() + (count > 0 ? l.prefix * (count - 1) : 0) + entrySize;
    if (plain <= IndexPage::kMaxEntryBytes)
        return std::size_t{0};
    // Keys in order share with each other at least what the first and the
    // last share, so that is the prefix of them all.
    std::size_t prefix;
    // Of the first and last keys after the insert, one is either the new entry or an old entry.
    // When pos is inside, both are old; the first entry is stored whole, so its key is read
    // straight from the area.
    if (pos == 0)
        prefix = commonLead(piecesOf(image, l, count - 1), entry.key);
    else if (pos == count)
        prefix = commonLead(piecesOf(image, l, 0), entry.key);
    else
        prefix = commonLead(piecesOf(image, l, count - 1), Bytes(areaOf(image), l.keySize(0)));
    // With count+1 entries, count of them save the prefix each.
    if (plain - prefix * count > IndexPage::kMaxEntryBytes)
        return std::nullopt;
    return prefix;
}

void insertEntry(IndexPageImage& image, IndexPageLayout& l, std::size_t pos, const IndexProbe& entry,
                 std::size_t prefix)
{
    // Inserting at 0 under a nonzero prefix would make the new key the full first entry, so the
    // old first must lose its prefix bytes; that case and any prefix change take the full rewrite.
    if (prefix == l.prefix && (pos > 0 || prefix == 0))
        shiftIn(image, l, pos, entry);
    else
        relay(image, l, pos, entry, prefix);
    put16(image.data() + indexpage::kFreeSpace, static_cast<uint16_t>(IndexPage::kMaxEntryBytes - l.stored()));
}

}  // namespace jet
