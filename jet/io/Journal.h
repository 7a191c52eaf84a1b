#pragma once
// The journal kept beside a database (Event.bws.korvex-journal): a redo log.
// The file format has no journal of its own, so every Update first appends
// the full images of the pages it will write, as one record, and flushes
// the journal; that flush is the Update's commit point. Only then are the
// pages written into the database, which is flushed later, at a checkpoint
// (every few dozen records, and when the program ends), after which the
// journal is emptied. A kill or a power cut at any moment leaves either an
// incomplete last record (the Update never happened) or a complete one whose
// pages the next writer puts in place.
//
// The journal keeps its length: emptying it writes a new header (a new
// generation) over the old one, and new records overwrite old ones, which
// belong to another generation and so end the reading. Growing a file makes
// its flush commit the new length as well, which costs about as much again
// as the data; so the file grows in large steps of zeros, written once, and
// an Update's flush then finds only its own bytes to write.
//
// Layout (little-endian):
//   header, 64 bytes: "KorvexJ1", generation (u64, new for every emptied
//     journal), boot identifier (40 bytes, zero-padded), checksum (u64)
//   records, one after another:
//     "KVXR", page count n (u32), generation (u64), sequence (u64),
//     database pages before and after (u32, u32),
//     n x { page number (u32), 0 (u32), checksum of the page before (u64) },
//     n x the page's new image (4096 bytes),
//     checksum of all the above (u64), the record's length (u32), "KVXE",
//     applied flag (u8), 7 zero bytes
// The applied flag is set, without a flush, once every page of the record is
// in the database file; a record without it is an interrupted Update.
//
// This is a codec over bytes that may be damaged or torn: parsing stops at
// the first record that is incomplete or fails its checksum.

#include "jet/io/DiskFile.h"
#include "jet/io/PageSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jet {

// A 64-bit checksum over whole words; strong enough to tell a torn or stale
// record, and a page's old image from its new one.
std::uint64_t checksum64(const std::uint8_t* data, std::size_t length);
std::uint64_t pageChecksum(const Page& page);

struct JournalPage {
    std::uint32_t number = 0;
    std::uint64_t beforeChecksum = 0;  // of the page as the Update found it (zeros when new)
    Page image{};
};

struct JournalRecord {
    std::uint64_t sequence = 0;
    std::uint32_t pagesBefore = 0;
    std::uint32_t pagesAfter = 0;
    std::vector<JournalPage> pages;
    bool applied = false;
    std::uint64_t offset = 0;  // where the record starts in the journal
    std::uint64_t appliedFlagOffset() const;
};

struct JournalContents {
    bool headerValid = false;
    std::uint64_t generation = 0;
    std::string bootId;
    std::vector<JournalRecord> records;
    std::uint64_t validEnd = 0;   // just past the last sound record (0 without a header)
    bool tornAtEnd = false;       // a record of this generation begins there but is not whole
};

inline constexpr std::size_t kJournalHeaderSize = 64;

JournalContents readJournal(const DiskFile& journal);

// What an Update needs to know before it appends, read from the header and
// the records' heads and ends alone: whether the journal is empty, ends in
// an applied record written since the machine started, or holds something
// to recover (then read it whole with readJournal). `known`, the tail this
// process saw last, saves walking the records it already walked: while the
// generation is the same and nobody wrote after it, two small reads do.
struct JournalTail {
    enum class State { Empty, Clean, NeedsRecovery } state = State::Empty;
    std::uint64_t generation = 0;
    std::uint64_t end = 0;           // where the next record goes
    std::uint64_t lastSequence = 0;
    std::uint64_t capacity = 0;      // the file's length
};
JournalTail readJournalTail(const DiskFile& journal, const std::string& bootId, const JournalTail* known = nullptr);
std::vector<std::uint8_t> encodeJournalHeader(std::uint64_t generation, const std::string& bootId);
// The record's bytes, applied flag clear; `pages` give the images to log.
struct JournalPageRef {
    std::uint32_t number;
    std::uint64_t beforeChecksum;
    const Page* image;
};
void appendJournalRecord(std::vector<std::uint8_t>& out, std::uint64_t generation, std::uint64_t sequence,
                         std::uint32_t pagesBefore, std::uint32_t pagesAfter, const std::vector<JournalPageRef>& pages);
// The same into journalRecordSize(pages.size()) bytes at `out`, every one of them written.
void encodeJournalRecord(std::uint8_t* out, std::uint64_t generation, std::uint64_t sequence,
                         std::uint32_t pagesBefore, std::uint32_t pagesAfter, const std::vector<JournalPageRef>& pages);
std::size_t journalRecordSize(std::size_t pages);

}  // namespace jet
