// 20,000 appends into a table with an autonumber primary key and a
// composite text + number index: the indexes grow to several levels, the
// usage maps turn into reference maps and the global map grows; afterwards
// mdb-export and this reader agree row for row and the check is clean.

#include "WriteFixture.h"
#include "support/MdbTools.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/index/IndexPageStore.h"
#include "jet/index/IndexTree.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using jetwrite::TempCopy;

class CacheIndexStore : public jet::IndexPageStore {
public:
    explicit CacheIndexStore(jet::PageCache& pages) : m_pages(pages) {}
    jet::IndexPageImage read(uint32_t page) override { return *m_pages.page(page); }
    void write(uint32_t, const jet::IndexPageImage&) override { throw jet::Error(jet::err::kReadOnly, "read only"); }
    uint32_t allocate() override { throw jet::Error(jet::err::kReadOnly, "read only"); }
    void release(uint32_t) override {}

private:
    jet::PageCache& m_pages;
};

TEST(BulkAppend, TwentyThousandRowsWithMultiLevelIndexes)
{
    constexpr int kRows = 20000;
    TempCopy file("event-text.bws");
    {
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset rs = db.openRecordset("ReceivedData");
        // Durability per row is measured by bwstool fill; here it would only add minutes.
        rs.setSyncEachUpdate(false);
        for (int i = 0; i < kRows; ++i) {
            rs.addNew();
            rs.setField("Section", jet::Value::text(std::to_string(1 + (i * 7) % 13)));
            rs.setField("Table", jet::Value::int32((i * 31) % 97));
            rs.setField("Round", jet::Value::int32(i % 11));
            rs.setField("Board", jet::Value::int32(i % 37));
            rs.setField("Contract", jet::Value::text(std::to_string(1 + i % 7) + " S"));
            rs.setField("Remarks", jet::Value::text(i % 5 == 0 ? "adjusted " + std::to_string(i) : ""));
            rs.setField("DateLog", jet::DateOnly{2024, 1 + i % 12, 1 + i % 28});
            rs.update();
        }
    }
    jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
    const auto def = db.tableDef("ReceivedData");
    EXPECT_EQ(def->rowCount(), static_cast<std::uint32_t>(kRows));
    EXPECT_EQ(def->autoNumber(), static_cast<std::uint32_t>(kRows));
    for (const jet::RealIndex& r : def->realIndexes()) {
        CacheIndexStore store(db.pages());
        const jet::IndexTreeSummary tree = jet::IndexTree(store, r.rootPage).validate();
        EXPECT_EQ(tree.entries.size(), static_cast<std::size_t>(kRows));
        EXPECT_GE(tree.depth, 2);  // a root node over many leaves: splits and a new root
        EXPECT_GT(tree.leafCount, 20u);
    }

    std::map<std::string, std::vector<std::string>> ours;  // by ID: Section, Table, Round, Board, Contract, Remarks, DateLog
    for (jet::Cursor c = db.openCursor("ReceivedData"); !c.atEnd(); c.moveNext()) {
        std::vector<std::string> v;
        for (const char* f : {"Section", "Table", "Round", "Board", "Contract", "Remarks", "DateLog"})
            v.push_back(c.field(f).toText());
        ours[c.field("ID").toText()] = v;
    }
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(kRows));

    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";
    const auto rows = korvex::test::mdbExportAsStored(file.path(), "ReceivedData");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows) + 1);
    const auto& h = rows[0];
    auto col = [&](const char* name) { return static_cast<std::size_t>(std::find(h.begin(), h.end(), name) - h.begin()); };
    std::size_t mismatches = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> v;
        for (const char* f : {"Section", "Table", "Round", "Board", "Contract", "Remarks", "DateLog"})
            v.push_back(rows[i][col(f)]);
        const auto it = ours.find(rows[i][col("ID")]);
        if (it == ours.end() || it->second != v)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(korvex::test::runCommand("mdb-count '" + file.path() + "' ReceivedData"), std::to_string(kRows) + "\n");
}

}  // namespace
