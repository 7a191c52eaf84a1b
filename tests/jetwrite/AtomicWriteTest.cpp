// Every change is all or nothing, whatever stops it. A disk that misbehaves
// on purpose (support/FaultyDisk.h) stops each change below at each of its
// disk steps in turn: killed there (and then, again, with a power cut that
// keeps a random part of what was not yet flushed), or failing there with an
// I/O error or a full disk. Each change runs after two acknowledged ones, so
// that a power cut can also take their unflushed pages.
//
// Afterwards, the next writer's recovery must leave a file that check and
// mdb-export accept, holding exactly the acknowledged changes, plus the
// interrupted one exactly when its journal record had reached the OS (after
// a kill) or the disk (after a power cut). A change that reported a failure
// left the database byte for byte as it was, and can simply be retried.

#include "AllTypesTable.h"
#include "WriteFixture.h"
#include "support/MdbTools.h"
#include "support/FaultyDisk.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/CreateTable.h"
#include "jet/Notice.h"
#include "jet/io/WriteTransaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using korvex::test::FaultyDisk;
using korvex::test::Killed;
namespace fs = std::filesystem;

using Change = std::function<void(jet::Database&)>;

void appendScore(jet::Database& db, int i)
{
    jet::Recordset rs(db, "ReceivedData");
    rs.addNew();
    rs.setField("Section", jet::Value::text(std::to_string(1 + i % 3)));
    rs.setField("Table", jet::Value::int32(i));
    rs.setField("Round", jet::Value::int32(i % 7));
    rs.setField("Board", jet::Value::int32(i % 29));
    rs.setField("Contract", jet::Value::text("4 S x"));
    rs.setField("Remarks", jet::Value::text(std::string(static_cast<std::size_t>(i % 40), 'r')));
    rs.update();
}

std::size_t rowsOf(jet::Database& db, const std::string& table)
{
    std::size_t n = 0;
    for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext())
        ++n;
    return n;
}

// The acknowledged changes before the one under test: resend requests in
// the first row of Tables, which no case's change touches.
void request(jet::Database& db, int round)
{
    jet::Recordset rs(db, "Tables");
    rs.edit();
    rs.setField("UpdateFromRound", jet::Value::int32(round));
    rs.update();
}
int requested(jet::Database& db) { return db.openCursor("Tables").field("UpdateFromRound").toInt32(); }

struct Case {
    const char* name;
    const char* fixture;
    // Brings a fresh copy to the state in which `change` does what the case is named for.
    std::function<void(const std::string& path)> prepare;
    Change change;
    // Goes up by one with the change (rows, or whether the edit or table is there).
    std::function<std::size_t(jet::Database&)> measure;
    const char* table;  // for mdb-export
};

// Appends rows on `path` until the next append adds pages of the kind
// `wanted` accepts (new page types, by their first byte); leaves `path`
// just before that append and returns its number.
int advanceUntil(const std::string& path, int from, const std::function<bool(const std::vector<int>&)>& wanted)
{
    const std::string scratch = path + ".scratch";
    for (int i = from; i < from + 3000; ++i) {
        fs::copy_file(path, scratch, fs::copy_options::overwrite_existing);
        const std::size_t pagesBefore = fs::file_size(scratch) / 4096;
        {
            jet::Database db = jet::Database::open(scratch);
            appendScore(db, i);
            jet::WriteTransaction::checkpoint(db, true, std::chrono::milliseconds(1000));
        }
        const auto bytes = jetwrite::fileBytes(scratch);
        std::vector<int> types;
        for (std::size_t p = pagesBefore; p < bytes.size() / 4096; ++p)
            types.push_back(bytes[p * 4096]);
        if (wanted(types)) {
            fs::remove(scratch);
            return i;
        }
        fs::rename(scratch, path);
    }
    ADD_FAILURE() << "no append did what was wanted";
    return from;
}

bool hasType(const std::vector<int>& types, int type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}
bool indexPages(const std::vector<int>& t) { return hasType(t, 3) || hasType(t, 4); }

int g_next = 0;  // which append a case's change makes

const Case kCases[] = {
    {"plain append", "event-text.bws", [](const std::string&) { g_next = 0; },
     [](jet::Database& db) { appendScore(db, g_next); },
     [](jet::Database& db) { return rowsOf(db, "ReceivedData"); },
     "ReceivedData"},
    {"append that starts a data page", "event-text.bws",
     [](const std::string& path) { g_next = advanceUntil(path, 0, [](const auto& t) { return hasType(t, 1); }); },
     [](jet::Database& db) { appendScore(db, g_next); },
     [](jet::Database& db) { return rowsOf(db, "ReceivedData"); },
     "ReceivedData"},
    {"append that splits the index root", "event-text.bws",
     [](const std::string& path) { g_next = advanceUntil(path, 0, indexPages); },
     [](jet::Database& db) { appendScore(db, g_next); },
     [](jet::Database& db) { return rowsOf(db, "ReceivedData"); },
     "ReceivedData"},
    {"append that splits an index leaf", "event-text.bws",
     [](const std::string& path) {
         const int root = advanceUntil(path, 0, indexPages);
         {
             jet::Database db = jet::Database::open(path);
             appendScore(db, root);
             jet::WriteTransaction::checkpoint(db, true, std::chrono::milliseconds(1000));
         }
         g_next = advanceUntil(path, root + 1, indexPages);
     },
     [](jet::Database& db) { appendScore(db, g_next); },
     [](jet::Database& db) { return rowsOf(db, "ReceivedData"); },
     "ReceivedData"},
    {"edit that moves a row to a new page", "event-text.bws", [](const std::string&) {},
     [](jet::Database& db) {
         jet::Recordset rs(db, "RoundData");
         rs.edit();
         rs.setField("CustomBoards", jet::Value::text(std::string(255, 'm')));
         rs.update();
     },
     [](jet::Database& db) -> std::size_t {
         return db.openCursor("RoundData").field("CustomBoards").toText() == std::string(255, 'm') ? 1 : 0;
     },
     "RoundData"},
    {"memo stored in long-value pages", "event-numeric.bws",
     [](const std::string& path) { jetwrite::makeAllTypesTable(path); },
     [](jet::Database& db) {
         jet::Recordset rs(db, jetwrite::kAllTypesTable);
         rs.addNew();
         rs.setField("M", jet::Value::text(std::string(9000, 'z')));
         rs.update();
     },
     [](jet::Database& db) { return rowsOf(db, jetwrite::kAllTypesTable); },
     jetwrite::kAllTypesTable},
    {"create table", "event-text.bws", [](const std::string&) {},
     [](jet::Database& db) {
         jet::createTable(db, {"Fresh", {{"ID", jet::ColumnType::Long}, {"Name", jet::ColumnType::Text}}, {}});
     },
     [](jet::Database& db) -> std::size_t {
         const auto names = db.tableNames();
         return std::find(names.begin(), names.end(), "Fresh") != names.end() ? 1 : 0;
     },
     "Tables"},
};

struct Baseline {
    std::string path;
    std::size_t base = 0;  // what `measure` gives before the change
};

// What one run through the faulty disk did.
struct Outcome {
    int acknowledged = 0;        // changes that returned (of 3: two requests, then the case)
    bool failedReported = false; // the case's change threw a jet::Error
    bool broken = false;
    bool recordReachedOs = false;    // the case's journal record was written whole
    bool recordReachedDisk = false;  // ... and flushed
    std::size_t steps = 0;
    std::size_t stepsBeforeCase = 0;
    std::vector<unsigned char> before;  // the database file as the case's change found it
};

Outcome runThrough(FaultyDisk& disk, const Case& c)
{
    Outcome run;
    try {
        jet::Database db = disk.open();
        request(db, 1);
        ++run.acknowledged;
        request(db, 2);
        ++run.acknowledged;
        run.before = jetwrite::fileBytes(db.source().storage()->name());
        run.stepsBeforeCase = disk.steps();
        const std::size_t writesBefore = disk.journalWrites();
        const std::size_t flushesBefore = disk.journalFlushes();
        try {
            c.change(db);
            ++run.acknowledged;
        } catch (const jet::Error& e) {
            run.failedReported = true;
            run.broken = e.number() == jet::err::kBrokenHandle || !db.brokenReason().empty();
        } catch (const Killed&) {
            run.recordReachedOs = disk.journalWrites() > writesBefore;
            run.recordReachedDisk = disk.journalFlushes() > flushesBefore;
            throw;
        }
        run.recordReachedOs = disk.journalWrites() > writesBefore;
        run.recordReachedDisk = disk.journalFlushes() > flushesBefore;
    } catch (const Killed&) {
    } catch (const jet::Error& e) {
        ADD_FAILURE() << "an acknowledged change before the case failed: " << e.description();
    }
    run.steps = disk.steps();
    return run;
}

// Recovery by the next writer, then what every reader must find.
void expectRecovered(const Case& c, const Baseline& b, int acknowledged, int interruptedMin, int interruptedMax,
                     const std::string& bootId)
{
    FaultyDisk plain(b.path, FaultyDisk::Mode::None, SIZE_MAX, bootId);
    jet::Database db = plain.open();
    jet::WriteTransaction::recoverIfNeeded(db);  // what opening a Connection for writing does
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
    const int done = static_cast<int>(c.measure(db) - b.base);
    if (acknowledged >= 2) {
        EXPECT_EQ(requested(db), 2) << "acknowledged requests";
        const int interrupted = done - (acknowledged - 2);
        EXPECT_GE(interrupted, interruptedMin);
        EXPECT_LE(interrupted, interruptedMax);
    } else {
        // A request was interrupted; the case never began.
        EXPECT_GE(requested(db), acknowledged);
        EXPECT_LE(requested(db), acknowledged + 1);
        EXPECT_EQ(done, 0);
    }
    if (korvex::test::haveMdbTools()) {
        EXPECT_EQ(korvex::test::mdbExportAsStored(b.path, c.table).size() - 1, rowsOf(db, c.table)) << "mdb-export";
    }
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class AtomicWrite : public ::testing::TestWithParam<Case> {};

TEST_P(AtomicWrite, IsWholeOrAbsentAfterAKillAPowerCutOrAFailure)
{
    const Case& c = GetParam();
    jetwrite::TempCopy file(c.fixture);
    c.prepare(file.path());
    Baseline b;
    b.path = file.path();
    {
        jet::Database db = jet::Database::open(b.path);
        b.base = c.measure(db);
    }
    ASSERT_FALSE(fs::exists(b.path + ".korvex-journal"));
    const fs::path snapshot = file.folder() / "snapshot";
    fs::copy_file(b.path, snapshot);
    std::vector<std::string> notices;
    jet::setNoticeHandler([&](const std::string& t) { notices.push_back(t); });
    const auto restore = [&] {
        fs::copy_file(snapshot, b.path, fs::copy_options::overwrite_existing);
        fs::remove(b.path + ".korvex-journal");
    };

    std::size_t steps = 0;
    std::size_t caseStarts = 0;
    {
        FaultyDisk whole(b.path, FaultyDisk::Mode::None, SIZE_MAX);
        const Outcome run = runThrough(whole, c);
        steps = run.steps;
        caseStarts = run.stepsBeforeCase;
    }
    ASSERT_GT(steps, caseStarts + 2);

    for (std::size_t at = 0; at < steps; ++at) {
        SCOPED_TRACE(std::string(c.name) + ", disk step " + std::to_string(at + 1) + " of " + std::to_string(steps));
        {
            SCOPED_TRACE("killed");
            restore();
            FaultyDisk disk(b.path, FaultyDisk::Mode::Kill, at);
            const Outcome run = runThrough(disk, c);
            const int interrupted = run.recordReachedOs ? 1 : 0;
            expectRecovered(c, b, run.acknowledged, interrupted, interrupted, "boot-1");
        }
        {
            SCOPED_TRACE("killed, then a power cut");
            restore();
            FaultyDisk disk(b.path, FaultyDisk::Mode::Kill, at);
            const Outcome run = runThrough(disk, c);
            disk.powerCut(static_cast<std::uint32_t>(at * 7919 + 1));
            expectRecovered(c, b, run.acknowledged, run.recordReachedDisk ? 1 : 0, run.recordReachedOs ? 1 : 0,
                            "boot-2");
        }
        if (at >= caseStarts) {
            SCOPED_TRACE("a failed disk step");
            restore();
            FaultyDisk disk(b.path, FaultyDisk::Mode::Fail, at);
            const Outcome run = runThrough(disk, c);
            ASSERT_EQ(run.acknowledged - (run.failedReported ? 0 : 1), 2);
            if (run.failedReported && !run.broken) {
                // Nothing of it is in the file, and a retry does it once.
                EXPECT_TRUE(jetwrite::fileBytes(b.path) == run.before) << "the file changed";
                jet::Database db = jet::Database::open(b.path, jet::OpenMode::ReadOnly);
                EXPECT_EQ(c.measure(db), b.base);
                EXPECT_EQ(requested(db), 2);
                EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
                FaultyDisk retry(b.path, FaultyDisk::Mode::None, SIZE_MAX);
                jet::Database again = retry.open();
                c.change(again);
                EXPECT_EQ(c.measure(again), b.base + 1);
            } else if (!run.failedReported) {
                // Reported done: it survives a power cut now.
                disk.powerCut(static_cast<std::uint32_t>(at));
                expectRecovered(c, b, 2, 1, 1, "boot-2");  // the case counted as must-be-there
            }
        }
    }
    jet::setNoticeHandler(nullptr);
    EXPECT_FALSE(notices.empty()) << "no recovery ever had anything to do";
}

INSTANTIATE_TEST_SUITE_P(Changes, AtomicWrite, ::testing::ValuesIn(kCases),
                         [](const auto& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
