/*
 * Encodes and parses the journal's bytes: the checksum, the header and the records laid out in
 * Journal.h. Writers build a header with encodeJournalHeader and each Update's record with
 * appendJournalRecord or encodeJournalRecord. Readers use readJournal, which checksums and decodes
 * every record, or readJournalTail, which reads only each record's head and trailer. Both walk
 * records from the header's end and stop at the first offset where no record of the header's
 * generation begins.
 */
#include "jet/io/Journal.h"

#include "jet/Error.h"
#include "jet/format/PutBytes.h"

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

constexpr char kHeaderMagic[8] = {'K', 'o', 'r', 'v', 'e', 'x', 'J', '1'};
constexpr std::uint32_t kRecordMagic = 0x5258564B;  // "KVXR"
constexpr std::uint32_t kEndMagic = 0x4558564B;     // "KVXE"
constexpr std::size_t kBootIdField = 40;
// The record head is 32 bytes, each page entry 16, and the trailer 24; the applied flag takes the
// trailer's last 8 bytes.
constexpr std::size_t kRecordHead = 32;
constexpr std::size_t kPageEntry = 16;
constexpr std::size_t kTrailer = 24;
// A record never holds more pages than a database has (and far fewer in practice).
constexpr std::uint32_t kMaxRecordPages = 1u << 16;

// Low word first, to match the layout's little-endian u64 fields.
std::uint64_t get64(const std::uint8_t* p) { return get32(p) | (std::uint64_t{get32(p + 4)} << 32); }

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

// Lane a is seeded with the length, so the length is part of the sum as well as the bytes.
std::uint64_t checksum64(const std::uint8_t* data, std::size_t length)
{
    // Two lanes so that the multiplications overlap; a word's position
    // matters, so swapped pages or rows give another sum.
    std::uint64_t a = 0x9E3779B97F4A7C15ull ^ length;
    std::uint64_t b = 0xD6E8FEB86659FD93ull;
    std::size_t i = 0;
    // Whole 16-byte blocks go into the two lanes. A 4096-byte page is 256 blocks with no tail; the
    // header's 56 bytes are 3 blocks plus 8 tail bytes.
    for (; i + 16 <= length; i += 16) {
        std::uint64_t w0;
        std::uint64_t w1;
        std::memcpy(&w0, data + i, 8);
        std::memcpy(&w1, data + i + 8, 8);
        a = (a ^ w0) * 0x9FB21C651E98DF25ull;
        a = (a << 29) | (a >> 35);
        b = (b ^ w1) * 0xC2B2AE3D27D4EB4Full;
        b = (b << 31) | (b >> 33);
    }
    // The leftover bytes, fewer than 16, go one at a time into lane a only.
    for (; i < length; ++i)
        a = (a ^ data[i]) * 0x100000001B3ull;
    // Lane b is mixed on its own before it joins a, so the two lanes cannot be swapped without
    // changing the sum.
    return mix(a ^ mix(b));
}

std::uint64_t pageChecksum(const Page& page) { return checksum64(page.data(), page.size()); }

// One page gives 32 + (16 + 4096) + 24 = 4168 bytes; two pages give 32 + 2 x 4112 + 24 = 8280.
std::size_t journalRecordSize(std::size_t pages) { return kRecordHead + pages * (kPageEntry + kPageSize) + kTrailer; }

// For a one-page record at offset 64, the flag is at 64 + 4168 - 8 = 4224.
std::uint64_t JournalRecord::appliedFlagOffset() const { return offset + journalRecordSize(pages.size()) - 8; }

std::vector<std::uint8_t> encodeJournalHeader(std::uint64_t generation, const std::string& bootId)
{
    // The buffer starts as zeros, so a boot identifier shorter than 40 bytes is zero-padded; a
    // longer one is cut to 40.
    std::vector<std::uint8_t> out(kJournalHeaderSize, 0);
    std::memcpy(out.data(), kHeaderMagic, 8);
    put64(out.data() + 8, generation);
    std::memcpy(out.data() + 16, bootId.data(), std::min(bootId.size(), kBootIdField));
    put64(out.data() + 56, checksum64(out.data(), 56));
    return out;
}

void appendJournalRecord(std::vector<std::uint8_t>& out, std::uint64_t generation, std::uint64_t sequence,
                         std::uint32_t pagesBefore, std::uint32_t pagesAfter, const std::vector<JournalPageRef>& pages)
{
    const std::size_t start = out.size();
    out.resize(start + journalRecordSize(pages.size()));
    encodeJournalRecord(out.data() + start, generation, sequence, pagesBefore, pagesAfter, pages);
}

void encodeJournalRecord(std::uint8_t* p, std::uint64_t generation, std::uint64_t sequence, std::uint32_t pagesBefore,
                         std::uint32_t pagesAfter, const std::vector<JournalPageRef>& pages)
{
    const std::size_t n = pages.size();
    const std::size_t length = journalRecordSize(n);
    put32(p, kRecordMagic);
    put32(p + 4, static_cast<std::uint32_t>(n));
    put64(p + 8, generation);
    put64(p + 16, sequence);
    put32(p + 24, pagesBefore);
    put32(p + 28, pagesAfter);
    // All n entries come before the first image, so the images start 32 + 16n bytes into the
    // record.
    std::uint8_t* entry = p + kRecordHead;
    std::uint8_t* image = entry + n * kPageEntry;
    for (const JournalPageRef& page : pages) {
        put32(entry, page.number);
        put32(entry + 4, 0);
        put64(entry + 8, page.beforeChecksum);
        std::memcpy(image, page.image->data(), kPageSize);
        entry += kPageEntry;
        image += kPageSize;
    }
    std::uint8_t* trailer = p + length - kTrailer;
    // The checksum covers the head, the entries and the images; readRecord recomputes it over the
    // same span.
    put64(trailer, checksum64(p, length - kTrailer));
    put32(trailer + 8, static_cast<std::uint32_t>(length));
    put32(trailer + 12, kEndMagic);
    put64(trailer + 16, 0);  // the applied flag, clear
}

namespace {

struct Header {
    std::uint64_t generation = 0;
    std::string bootId;
};

// `size` is the journal's length as the caller just asked it (an fstat saved).
std::optional<Header> readHeader(const DiskFile& journal, std::uint64_t size)
{
    // A file that is too short, has the wrong magic or has a bad checksum has no header, and
    // callers treat it as an empty journal.
    if (size < kJournalHeaderSize)
        return std::nullopt;
    std::uint8_t bytes[kJournalHeaderSize];
    journal.read(0, bytes, sizeof bytes);
    if (std::memcmp(bytes, kHeaderMagic, 8) != 0 || get64(bytes + 56) != checksum64(bytes, 56))
        return std::nullopt;
    Header h;
    h.generation = get64(bytes + 8);
    const char* id = reinterpret_cast<const char*>(bytes + 16);
    // strnlen stops at the first zero or after 40 bytes, so an identifier that fills the whole
    // field is still read in full.
    h.bootId.assign(id, strnlen(id, kBootIdField));
    return h;
}

// A record's head and trailer agree (cheap: two small reads); the checksum
// is left to readRecord.
struct Frame {
    std::uint32_t pages = 0;
    std::uint64_t sequence = 0;
    bool whole = false;    // its trailer is there
    bool applied = false;
};

// nullopt when no record of this generation begins at `offset`.
std::optional<Frame> readFrame(const DiskFile& journal, std::uint64_t offset, std::uint64_t size,
                               std::uint64_t generation)
{
    // Comparing offset with size first keeps size - offset from wrapping. For example, size 4200
    // at offset 64 leaves 4136, enough for a head and a trailer.
    if (offset > size || size - offset < kRecordHead + kTrailer)
        return std::nullopt;
    std::uint8_t head[kRecordHead];
    journal.read(offset, head, sizeof head);
    const std::uint32_t n = get32(head + 4);
    // Old records from an earlier generation end the walk here, and so does zero-filled space,
    // because it fails the magic check.
    if (get32(head) != kRecordMagic || get64(head + 8) != generation || n == 0 || n > kMaxRecordPages)
        return std::nullopt;
    Frame f;
    f.pages = n;
    f.sequence = get64(head + 16);
    const std::size_t length = journalRecordSize(n);
    // A head whose record runs past the file's end is returned with whole false, meaning a torn
    // record.
    if (size - offset < length)
        return f;
    std::uint8_t trailer[kTrailer];
    journal.read(offset + length - kTrailer, trailer, sizeof trailer);
    f.whole = get32(trailer + 8) == length && get32(trailer + 12) == kEndMagic;
    f.applied = f.whole && trailer[16] == 1;
    return f;
}

// The record at `offset`, or nullopt when it is incomplete, damaged or stale.
std::optional<JournalRecord> readRecord(const DiskFile& journal, std::uint64_t offset, std::uint64_t size,
                                        std::uint64_t generation)
{
    const std::optional<Frame> frame = readFrame(journal, offset, size, generation);
    if (!frame || !frame->whole)
        return std::nullopt;
    const std::size_t length = journalRecordSize(frame->pages);
    std::vector<std::uint8_t> bytes(length);
    journal.read(offset, bytes.data(), length);
    const std::uint8_t* head = bytes.data();
    const std::uint32_t n = frame->pages;
    const std::uint8_t* trailer = bytes.data() + length - kTrailer;
    // The frame check cannot see damage inside the record; this checksum is what decides.
    if (get64(trailer) != checksum64(bytes.data(), length - kTrailer))
        return std::nullopt;
    JournalRecord r;
    r.offset = offset;
    r.sequence = get64(head + 16);
    r.pagesBefore = get32(head + 24);
    r.pagesAfter = get32(head + 28);
    r.applied = trailer[16] == 1;
    r.pages.resize(n);
    const std::uint8_t* entry = bytes.data() + kRecordHead;
    const std::uint8_t* image = entry + std::size_t{n} * kPageEntry;
    for (JournalPage& page : r.pages) {
        page.number = get32(entry);
        page.beforeChecksum = get64(entry + 8);
        std::memcpy(page.image.data(), image, kPageSize);
        entry += kPageEntry;
        image += kPageSize;
    }
    return r;
}

}  // namespace

JournalContents readJournal(const DiskFile& journal)
{
    JournalContents c;
    const std::uint64_t size = journal.size();
    const std::optional<Header> header = readHeader(journal, size);
    if (!header)
        return c;
    c.headerValid = true;
    c.generation = header->generation;
    c.bootId = header->bootId;
    std::uint64_t at = kJournalHeaderSize;
    while (auto record = readRecord(journal, at, size, c.generation)) {
        at += journalRecordSize(record->pages.size());
        c.records.push_back(std::move(*record));
    }
    c.validEnd = at;
    // This is true when a frame of this generation starts at validEnd but failed readRecord,
    // whether it was cut short or was whole with a bad checksum.
    c.tornAtEnd = readFrame(journal, at, size, c.generation).has_value();
    return c;
}

JournalTail readJournalTail(const DiskFile& journal, const std::string& bootId, const JournalTail* known)
{
    JournalTail tail;
    tail.capacity = journal.size();
    const std::optional<Header> header = readHeader(journal, tail.capacity);
    if (!header)
        return tail;  // never written, or emptied: the next record starts a generation
    tail.generation = header->generation;
    tail.state = JournalTail::State::NeedsRecovery;  // until shown otherwise
    // A journal written before the last restart, or on a system that cannot tell restarts apart,
    // may hold pages that were never flushed.
    if (header->bootId != bootId || bootId.empty())
        return tail;
    std::uint64_t at = kJournalHeaderSize;
    // Starting at true means a header with no records after it counts as Clean.
    bool lastApplied = true;
    // The earlier tail is reused only if it was Clean and of this generation; any records written
    // after its end are still walked.
    if (known != nullptr && known->state == JournalTail::State::Clean && known->generation == header->generation &&
        known->end >= kJournalHeaderSize) {
        at = known->end;
        tail.lastSequence = known->lastSequence;
    }
    while (const std::optional<Frame> frame = readFrame(journal, at, tail.capacity, header->generation)) {
        if (!frame->whole)
            return tail;  // torn: for recovery to cut off
        // Only the last whole record's flag is kept, and checksums are left to readJournal.
        lastApplied = frame->applied;
        tail.lastSequence = frame->sequence;
        at += journalRecordSize(frame->pages);
    }
    // This is reached only when no torn record was found; on the torn path end stays 0.
    tail.end = at;
    if (lastApplied)
        tail.state = JournalTail::State::Clean;
    return tail;
}

}  // namespace jet
