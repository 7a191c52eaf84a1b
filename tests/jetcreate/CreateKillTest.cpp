// A process killed between any two page writes of createTable leaves a file
// that this reader opens and scans, with the table either absent or present
// and empty, and nothing that check reports beyond the lags a kill may leave.
// A page writer that fails at the Nth write leaves the file exactly as such a
// kill would (each page is one write).

#include "CreateFixture.h"

#include "jet/Check.h"
#include "jet/CreateDatabase.h"
#include "jet/Error.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class FaultyWriter : public jet::PageWriter {
public:
    FaultyWriter(int fd, std::size_t failAt) : m_inner(fd, "test file"), m_failAt(failAt) {}
    void writePage(std::uint32_t number, const jet::Page& page) override
    {
        if (m_count++ == m_failAt)
            throw jet::Error(jet::err::kIo, "write failed on purpose");
        m_inner.writePage(number, page);
    }
    void sync() override {}
    std::size_t writes() const { return m_count; }

private:
    jet::FilePageWriter m_inner;
    std::size_t m_failAt;
    std::size_t m_count = 0;
};

// What check may report after a kill: lags of the catalog, never damage.
const char* const kKillStates[] = {
    "names the table as owner but is not in its owned-pages map",  // a new catalog page not yet in the map
    "is in the index's usage map but not in the tree",             // a split catalog index page not yet linked
    "has no entry with its key",                                   // the catalog row is in, its index entry not yet
    "the definition counts",                                       // catalog row count raised first
};

bool isKillState(const std::string& problem)
{
    for (const char* s : kKillStates)
        if (problem.find(s) != std::string::npos)
            return true;
    return false;
}

// Returns the page writes a full run made.
std::size_t createFailingAt(const std::string& path, std::size_t failAt)
{
    jet::Database db = jet::Database::open(path);
    auto* file = dynamic_cast<jet::FilePageSource*>(&db.source());
    FaultyWriter writer(file->fd(), failAt);
    try {
        jet::createTable(db, jetcreate::allTypesSpec("Fresh"), &writer);
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kIo) << e.description();
    }
    return writer.writes();
}

TEST(CreateTableKill, EveryPrefixOfTheWritesLeavesAReadableFile)
{
    jetcreate::TempFolder folder;
    const std::string base = folder.file("base.mdb");
    jet::createDatabase(base);
    {
        // Sixty tables first, so that the catalog and its indexes span several pages.
        jet::Database db = jet::Database::open(base);
        for (int i = 0; i < 60; ++i)
            jet::createTable(db, {"Table " + std::to_string(i), {{"ID", jet::ColumnType::Long}}, {}});
    }
    const std::string full = folder.file("full.mdb");
    std::filesystem::copy_file(base, full);
    const std::size_t writes = createFailingAt(full, SIZE_MAX);
    ASSERT_GT(writes, 5u);

    for (std::size_t failAt = 0; failAt <= writes; ++failAt) {
        SCOPED_TRACE("killed before write " + std::to_string(failAt) + " of " + std::to_string(writes));
        const std::string path = folder.file("kill" + std::to_string(failAt) + ".mdb");
        std::filesystem::copy_file(base, path);
        createFailingAt(path, failAt);

        jet::Database db = jet::Database::open(path);
        const std::vector<std::string> names = db.tableNames();
        if (failAt == writes || names.size() == 61) {
            ASSERT_EQ(names.size(), 61u);
            EXPECT_EQ(names.back(), "Fresh");
            EXPECT_TRUE(db.openCursor("Fresh").atEnd());
        } else {
            EXPECT_EQ(names.size(), 60u);
        }
        for (const std::string& problem : jet::checkDatabase(db))
            EXPECT_TRUE(isKillState(problem)) << problem;
        if (failAt == writes) {
            EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
        }
    }
}

}  // namespace
