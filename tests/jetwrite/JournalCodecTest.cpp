// The journal codec reads what a kill, a power cut or a bad disk may leave:
// a journal cut at any length, or with any byte changed, gives back exactly
// the records that are still whole, and never a record that is not.

#include "jet/io/Journal.h"

#include <gtest/gtest.h>

namespace {

jet::Page pageOf(std::uint8_t fill)
{
    jet::Page p;
    p.fill(fill);
    return p;
}

struct Written {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> recordEnds;
};

Written twoRecords(const std::string& boot)
{
    Written w;
    w.bytes = jet::encodeJournalHeader(77, boot);
    const jet::Page a = pageOf(0xA1);
    const jet::Page b = pageOf(0xB2);
    const jet::Page c = pageOf(0xC3);
    jet::appendJournalRecord(w.bytes, 77, 1, 10, 11, {{3, 111, &a}, {10, 222, &b}});
    w.recordEnds.push_back(w.bytes.size());
    jet::appendJournalRecord(w.bytes, 77, 2, 11, 11, {{4, 333, &c}});
    w.recordEnds.push_back(w.bytes.size());
    return w;
}

TEST(JournalCodec, RoundTripsRecordsAndTheirAppliedFlag)
{
    Written w = twoRecords("boot-a");
    w.bytes[w.recordEnds[0] - 8] = 1;  // the first record applied
    const jet::JournalContents c = jet::readJournal(jet::MemoryFile(w.bytes));
    ASSERT_TRUE(c.headerValid);
    EXPECT_EQ(c.generation, 77u);
    EXPECT_EQ(c.bootId, "boot-a");
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_TRUE(c.records[0].applied);
    EXPECT_FALSE(c.records[1].applied);
    ASSERT_EQ(c.records[0].pages.size(), 2u);
    EXPECT_EQ(c.records[0].pages[1].number, 10u);
    EXPECT_EQ(c.records[0].pages[1].beforeChecksum, 222u);
    EXPECT_EQ(c.records[0].pages[1].image, pageOf(0xB2));
    EXPECT_EQ(c.records[1].sequence, 2u);
    EXPECT_EQ(c.validEnd, w.bytes.size());
}

TEST(JournalCodec, ACutJournalKeepsExactlyTheWholeRecords)
{
    const Written w = twoRecords("boot-a");
    for (std::size_t length = 0; length <= w.bytes.size(); length += 97) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> cut(w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const jet::JournalContents c = jet::readJournal(jet::MemoryFile(cut));
        std::size_t whole = 0;
        for (std::size_t end : w.recordEnds)
            whole += end <= length ? 1 : 0;
        EXPECT_EQ(c.records.size(), whole);
        // Nothing here is marked applied: once a record's head (32 bytes) and
        // room for its trailer (24) are there, it is for recovery; less than
        // that is overwritten by the next record.
        EXPECT_EQ(jet::readJournalTail(jet::MemoryFile(cut), "boot-a").state == jet::JournalTail::State::NeedsRecovery,
                  length >= jet::kJournalHeaderSize + 32 + 24);
    }
}

TEST(JournalCodec, AChangedByteEndsTheJournalAtTheRecordBeforeIt)
{
    const Written w = twoRecords("boot-a");
    for (std::size_t at = 0; at < w.bytes.size(); at += 211) {
        if (at == w.recordEnds[0] - 8 || at == w.recordEnds[1] - 8)
            continue;  // the applied flag is outside the checksum by design
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> bad = w.bytes;
        bad[at] ^= 0x5A;
        const jet::JournalContents c = jet::readJournal(jet::MemoryFile(bad));
        const std::size_t expected = at < jet::kJournalHeaderSize ? 0 : at < w.recordEnds[0] ? 0 : 1;
        EXPECT_EQ(c.records.size(), expected);
    }
}

TEST(JournalCodec, TheTailTellsAnAppliedJournalFromOneToRecover)
{
    Written w = twoRecords("boot-a");
    w.bytes[w.recordEnds[0] - 8] = 1;
    EXPECT_EQ(jet::readJournalTail(jet::MemoryFile(w.bytes), "boot-a").state, jet::JournalTail::State::NeedsRecovery);
    w.bytes[w.recordEnds[1] - 8] = 1;
    const auto tail = jet::readJournalTail(jet::MemoryFile(w.bytes), "boot-a");
    EXPECT_EQ(tail.state, jet::JournalTail::State::Clean);
    EXPECT_EQ(tail.end, w.bytes.size());
    EXPECT_EQ(tail.lastSequence, 2u);
    // After a restart the database's unflushed writes may be gone: every record counts again.
    EXPECT_EQ(jet::readJournalTail(jet::MemoryFile(w.bytes), "boot-b").state, jet::JournalTail::State::NeedsRecovery);
}

}  // namespace
