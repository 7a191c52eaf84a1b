// A process killed between any two page writes of an Update leaves a file
// that this reader and mdb-export open and scan without error, showing the
// table either without or with the change. The writer stands in a page
// writer that fails at the Nth write, which leaves the file exactly as a
// kill at that point would (each page is one write; nothing is buffered).
//
// What `check` reports in each such state is printed, for the record.

#include "WriteFixture.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/PageWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <iostream>
#include <unistd.h>

namespace {

using jetwrite::TempCopy;

class FaultyWriter : public jet::PageWriter {
public:
    FaultyWriter(int fd, std::size_t failAt) : m_inner(fd, "test file"), m_failAt(failAt) {}
    void writePage(std::uint32_t number, const jet::Page& page) override
    {
        if (m_count++ == m_failAt)
            throw jet::Error(jet::err::kIo, "write failed on purpose");
        m_inner.writePage(number, page);
    }
    void sync() override { m_inner.sync(); }

private:
    jet::FilePageWriter m_inner;
    std::size_t m_failAt;
    std::size_t m_count = 0;
};

using Change = std::function<void(jet::Recordset&)>;

// Applies `change` to the table's recordset at `path`, failing at write `failAt`
// (none when past the end); returns the page writes a full run makes.
std::size_t runChange(const std::string& path, const std::string& table, const Change& change, std::size_t failAt)
{
    const int fd = ::open(path.c_str(), O_RDWR);
    jet::Connection db = jet::Connection::open(path);
    jet::Recordset rs = db.openRecordset(table);
    rs.setPageWriter(std::make_shared<FaultyWriter>(fd, failAt));
    rs.setSyncEachUpdate(false);  // a kill loses nothing the OS already has
    std::size_t writes = 0;
    try {
        change(rs);
        writes = rs.lastPageWrites();
    } catch (const jet::Error& e) {
        if (e.number() != jet::err::kIo)
            throw;
    }
    ::close(fd);
    return writes;
}

// What check may report after a kill: leftovers and lags, never damage.
const char* const kKillStates[] = {
    "names the table as owner but is not in its owned-pages map",  // a new page not yet in the map
    "is in the index's usage map but not in the tree",             // new index pages not yet linked
    "has no entry with its key",                                   // the row is in, its index entry not yet
    "matches no row with that key",                                // an edited key's old entry still there
    "has no stub pointing to it",                                  // a moved row's new image, stub not yet turned
    "the definition counts",                                       // row count not yet raised
};

std::set<std::string> g_statesSeen;

std::size_t rowsByUs(const std::string& path, const std::string& table)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    std::size_t rows = 0;
    for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext())
        ++rows;
    return rows;
}

// Kills `change` at each of its writes in turn, on copies of `snapshot`.
void killAtEveryWrite(const std::string& label, const std::filesystem::path& snapshot, const std::string& table,
                      const Change& change, std::size_t rowsBefore, std::size_t rowsAfter)
{
    const std::filesystem::path work = snapshot.parent_path() / "killed.bws";
    std::filesystem::copy_file(snapshot, work, std::filesystem::copy_options::overwrite_existing);
    const std::size_t writes = runChange(work.string(), table, change, SIZE_MAX);
    ASSERT_GT(writes, 0u);
    for (std::size_t n = 0; n < writes; ++n) {
        SCOPED_TRACE(label + ", killed before write " + std::to_string(n + 1));
        std::filesystem::copy_file(snapshot, work, std::filesystem::copy_options::overwrite_existing);
        runChange(work.string(), table, change, n);
        const std::size_t rows = rowsByUs(work.string(), table);
        EXPECT_TRUE(rows == rowsBefore || rows == rowsAfter) << rows;
        jet::Database db = jet::Database::open(work.string(), jet::OpenMode::ReadOnly);
        const std::vector<std::string> problems = jet::checkDatabase(db);
        std::cout << "[kill] " << label << ", after " << n << " of " << writes << " writes:";
        for (const std::string& p : problems) {
            std::cout << "\n    " << p;
            const auto known = std::find_if(std::begin(kKillStates), std::end(kKillStates),
                                            [&](const char* state) { return p.find(state) != std::string::npos; });
            EXPECT_NE(known, std::end(kKillStates)) << "unexpected state: " << p;
            if (known != std::end(kKillStates))
                g_statesSeen.insert(*known);
        }
        std::cout << (problems.empty() ? " clean\n" : "\n");
        if (jetwrite::haveMdbTools()) {
            const auto exported = jetwrite::mdbExport(work.string(), table);
            EXPECT_TRUE(exported.size() - 1 == rowsBefore || exported.size() - 1 == rowsAfter ||
                        exported.size() - 1 == rowsAfter + 1)
                << exported.size() - 1;
        }
    }
}

Change appendRow(int i)
{
    return [i](jet::Recordset& rs) {
        rs.addNew();
        rs.setField("Section", jet::Value::text(std::to_string(1 + i % 3)));
        rs.setField("Table", jet::Value::int32(i));
        rs.setField("Round", jet::Value::int32(i % 7));
        rs.setField("Board", jet::Value::int32(i % 29));
        rs.setField("Contract", jet::Value::text("4 S x"));
        rs.setField("Remarks", jet::Value::text(std::string(static_cast<std::size_t>(i % 40), 'r')));
        rs.update();
    };
}

TEST(Kill, AppendsThatAllocatePagesLeaveReadableFiles)
{
    TempCopy file("event-text.bws");
    const std::filesystem::path snapshot = file.folder() / "snapshot.bws";
    // The first append that needs a new data page, and the first that splits
    // an index page (its new pages include an index page).
    bool dataPage = false;
    bool indexPage = false;
    for (int i = 0; i < 2000 && !(dataPage && indexPage); ++i) {
        std::filesystem::copy_file(file.path(), snapshot, std::filesystem::copy_options::overwrite_existing);
        const auto pagesBefore = std::filesystem::file_size(file.path()) / 4096;
        runChange(file.path(), "ReceivedData", appendRow(i), SIZE_MAX);
        const auto bytes = jetwrite::fileBytes(file.path());
        bool newData = false;
        bool newIndex = false;
        for (auto p = pagesBefore; p < bytes.size() / 4096; ++p) {
            newData = newData || bytes[p * 4096] == 0x01;
            newIndex = newIndex || bytes[p * 4096] == 0x03 || bytes[p * 4096] == 0x04;
        }
        if ((newData && !dataPage) || (newIndex && !indexPage)) {
            dataPage = dataPage || newData;
            indexPage = indexPage || newIndex;
            killAtEveryWrite("append " + std::to_string(i + 1), snapshot, "ReceivedData", appendRow(i),
                             static_cast<std::size_t>(i), static_cast<std::size_t>(i + 1));
        }
    }
    EXPECT_TRUE(dataPage);
    EXPECT_TRUE(indexPage);
    // The check sees each kind of intermediate state (it is not blind to them).
    for (const char* state : {kKillStates[0], kKillStates[1], kKillStates[2], kKillStates[5]})
        EXPECT_TRUE(g_statesSeen.count(state)) << state;
}

TEST(Kill, ARowMovingToAnotherPageLeavesReadableFiles)
{
    TempCopy file("event-text.bws");
    const std::filesystem::path snapshot = file.folder() / "snapshot.bws";
    bool moved = false;
    for (int row = 0; row < 10 && !moved; ++row) {
        const Change grow = [row](jet::Recordset& rs) {
            for (int k = 0; k < row; ++k)
                rs.moveNext();
            rs.edit();
            rs.setField("CustomBoards", jet::Value::text(std::string(255, static_cast<char>('a' + row))));
            rs.update();
        };
        std::filesystem::copy_file(file.path(), snapshot, std::filesystem::copy_options::overwrite_existing);
        const auto size = std::filesystem::file_size(file.path());
        const std::size_t writes = runChange(file.path(), "RoundData", grow, SIZE_MAX);
        if (writes > 1 || std::filesystem::file_size(file.path()) > size) {
            moved = true;
            killAtEveryWrite("moving row " + std::to_string(row), snapshot, "RoundData", grow, 50, 50);
        }
    }
    EXPECT_TRUE(moved);
}

TEST(Kill, AnEditedIndexKeyLeavesReadableFiles)
{
    TempCopy file("event-text.bws");
    const std::filesystem::path snapshot = file.folder() / "snapshot.bws";
    std::filesystem::copy_file(file.path(), snapshot);
    const Change rekey = [](jet::Recordset& rs) {
        rs.edit();
        rs.setField("Direction", jet::Value::text("X"));
        rs.update();
    };
    killAtEveryWrite("edited key", snapshot, "PlayerNumbers", rekey, 40, 40);
    EXPECT_TRUE(g_statesSeen.count("matches no row with that key"));
}

}  // namespace
