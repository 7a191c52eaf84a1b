// Usage maps in the reference form: the global map as Access leaves it in a
// grown file, a table's owned map that is one from the start or becomes one
// during an Update, and the global map turning into one when page 1 can no
// longer hold it inline.

#include "fixtures/ReferenceGlobalMap.h"
#include "support/MdbTools.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/CreateDatabase.h"
#include "jet/CreateTable.h"
#include "jet/format/DataPage.h"
#include "jet/format/UsageMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvex::test::shellQuote;

// Page size used for every offset and page count below.
constexpr std::uint64_t kPage = 4096;

// A fresh directory per test, named from two random_device draws; the destructor removes all of it
// and ignores errors so it never throws, and copying is deleted so the directory is removed only
// once.
class TempFile {
public:
    TempFile()
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("korvex-refmap-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_dir);
    }
    ~TempFile()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // Only names the file; the fixture or createDatabase creates it.
    std::string path() const { return (m_dir / "event.bws").string(); }

private:
    fs::path m_dir;
};

std::string bwstool() { return std::string(KORVEX_BIN_DIR) + "/bwstool"; }

// Only the problems of the check report; its notes are left out.
std::vector<std::string> problems(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    return jet::checkFile(db).problems;
}

// Each line ends in a newline, so an empty list gives "" and a failed EXPECT_EQ against "" prints
// every problem.
std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

jet::GlobalUsageMap globalMap(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    return jet::readGlobalUsageMap(db.pages());
}

jet::UsageMap ownedMap(const std::string& path, const std::string& table)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    return jet::readUsageMap(db.pages(), db.tableDef(table)->ownedPagesMap());
}

// Integer division drops a partial trailing page.
std::uint32_t pageCount(const std::string& path) { return static_cast<std::uint32_t>(fs::file_size(path) / kPage); }

// Grows the file with zero pages, as if it held pages nothing uses.
void extendTo(const std::string& path, std::uint32_t pages) { fs::resize_file(path, std::uint64_t{pages} * kPage); }

// Adds IDs from through from+count-1; Players rows get a Name, any other table a Section
// alternating A and B and a Board equal to the ID.
void addRows(const std::string& path, const std::string& table, int from, int count)
{
    jet::Connection db = jet::Connection::open(path);
    jet::Recordset rs = db.openRecordset(table);
    rs.setSyncEachUpdate(false);
    for (int i = from; i < from + count; ++i) {
        rs.addNew();
        rs.setField("ID", jet::Value::int32(i));
        if (table == "Players") {
            rs.setField("Name", jet::Value::text("Player " + std::to_string(i)));
        } else {
            rs.setField("Section", jet::Value::text(i % 2 ? "A" : "B"));
            rs.setField("Board", jet::Value::int32(i));
        }
        rs.update();
    }
}

// The IDs mdb-export reads from a table, in file order.
std::vector<int> exportedIds(const std::string& path, const std::string& table)
{
    // rows[0] is skipped and column 0 of every later row is read as the ID; the result is sorted,
    // so comparisons with range() ignore row order.
    const korvex::test::MdbRows rows = korvex::test::mdbExport(path, table);
    std::vector<int> ids;
    for (std::size_t i = 1; i < rows.size(); ++i)
        ids.push_back(std::stoi(rows[i].at(0)));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Both ends are included: range(1, 20) has 20 values.
std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// Where the global map's row and its first bitmap page lie.
struct GlobalPlace {
    std::uint64_t row;
    std::uint32_t bitmapPage;
};

// The global map is row 0 of page 1, so its file offset is one page plus the row's start in that
// page; the u32 at byte 1 of the row is the bitmap page number the first slot names.
GlobalPlace globalPlace(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    const jet::RowBytes row = jet::readRow(db.pages(), 1, 0, "global map");
    return {kPage + row.extent.start, row.bytes.u32(1)};
}

void writeBytes(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bit k of a bitmap page sits in byte 4 + k/8 at bit k%8, so k = 10 touches byte 5, bit 2; the
// byte is read, changed and written back so the other seven bits keep their values.
void setBitOnDisk(const std::string& path, std::uint32_t bitmapPage, std::uint32_t k, bool on)
{
    const std::uint64_t at = std::uint64_t{bitmapPage} * kPage + 4 + k / 8;
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    char c = 0;
    f.get(c);
    auto b = static_cast<unsigned char>(c);
    b = static_cast<unsigned char>(on ? (b | (1u << (k % 8))) : (b & ~(1u << (k % 8))));
    f.seekp(static_cast<std::streamoff>(at));
    f.put(static_cast<char>(b));
}

// Low byte first: 100000 is 0x186A0 and becomes A0 86 01 00.
std::vector<std::uint8_t> le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Every page of the file in use, every later page the map covers free.
void expectMapMatchesFile(const std::string& path)
{
    // Pages 0..pages-1 must read as in use and every page from pages up to the end of the range
    // holding pages as free; with R pages per bitmap page and pages = 100, that is pages 100..R-1.
    const jet::GlobalUsageMap g = globalMap(path);
    const std::uint32_t pages = pageCount(path);
    for (std::uint32_t p = 0; p < pages; ++p)
        ASSERT_FALSE(g.isFree(p)) << "page " << p << " of " << pages;
    for (std::uint32_t p = pages; p < (pages / jet::kPagesPerBitmapPage + 1) * jet::kPagesPerBitmapPage; ++p)
        ASSERT_TRUE(g.isFree(p)) << "page " << p << " past the end of " << pages;
}

TEST(ReferenceGlobalMap, FixtureHasTheFormAndChecksClean)
{
    TempFile file;
    fixtures::makeReferenceGlobalMap(file.path());
    const jet::GlobalUsageMap g = globalMap(file.path());
    // The fixture's map has 17 slots and slot 0 names the file's last page, and the Boards owned
    // map is also in reference form.
    ASSERT_EQ(g.map.kind, jet::UsageMap::Kind::Reference);
    EXPECT_EQ(g.map.bitmapPages.size(), 17u);
    EXPECT_EQ(g.map.bitmapPages[0], pageCount(file.path()) - 1);
    EXPECT_EQ(ownedMap(file.path(), "Boards").kind, jet::UsageMap::Kind::Reference);
    expectMapMatchesFile(file.path());
    EXPECT_EQ(joined(problems(file.path())), "");
    // mdb-export is only run where it is installed, as an outside reader of the same file.
    if (korvex::test::haveMdbTools()) {
        EXPECT_EQ(exportedIds(file.path(), "Players"), range(1, 20));
        EXPECT_EQ(exportedIds(file.path(), "Boards"), range(1, 20));
    }
}

TEST(ReferenceGlobalMap, RowsGoIntoEveryTableAndTheMapFollows)
{
    TempFile file;
    fixtures::makeReferenceGlobalMap(file.path());
    const std::uint32_t before = pageCount(file.path());
    addRows(file.path(), "Players", 21, 400);
    addRows(file.path(), "Boards", 21, 400);
    // Guards the point of the test: without new pages the map would never have to change.
    ASSERT_GT(pageCount(file.path()), before + 2) << "the rows should need new pages";

    expectMapMatchesFile(file.path());
    const jet::UsageMap owned = ownedMap(file.path(), "Boards");
    EXPECT_EQ(owned.kind, jet::UsageMap::Kind::Reference);
    // The owned map's last page lies past the old end, so pages added by the Update were recorded
    // in it.
    EXPECT_GT(owned.pages.back(), before) << "new data pages join the reference owned map";
    EXPECT_EQ(joined(problems(file.path())), "");
    int status = 0;
    // stderr is merged into out so a failing exit status shows what bwstool printed.
    const std::string out = korvex::test::runCommand(bwstool() + " check " + shellQuote(file.path()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    if (korvex::test::haveMdbTools()) {
        EXPECT_EQ(exportedIds(file.path(), "Players"), range(1, 420));
        EXPECT_EQ(exportedIds(file.path(), "Boards"), range(1, 420));
    }
}

// The file reaches a range whose slot names no bitmap page (the fixture's
// slot holds leftover inline bits): the range gets one, marked in use.
TEST(ReferenceGlobalMap, ANewRangeGetsItsBitmapPage)
{
    TempFile file;
    fixtures::makeReferenceGlobalMap(file.path());
    // The file now fills range 0 exactly, so the next page the writer adds is the first page of
    // range 1.
    extendTo(file.path(), jet::kPagesPerBitmapPage);
    // The padding pages are zero and not marked in use, so the writer can hand them out before
    // growing the file.
    ASSERT_TRUE(globalMap(file.path()).isFree(jet::kPagesPerBitmapPage - 1)) << "zero pages added past the old end are free";
    addRows(file.path(), "Boards", 21, 400);

    const jet::GlobalUsageMap g = globalMap(file.path());
    const std::uint32_t pages = pageCount(file.path());
    // Slot 1 must now name a bitmap page, and that page lies in range 1 or later.
    ASSERT_NE(g.map.bitmapPages[1], 0u);
    EXPECT_GE(g.map.bitmapPages[1], jet::kPagesPerBitmapPage);
    for (std::uint32_t p = jet::kPagesPerBitmapPage; p < pages; ++p)
        EXPECT_FALSE(g.isFree(p)) << p;
    // The page just past the end and the last page of range 1 stay free.
    EXPECT_TRUE(g.isFree(pages));
    EXPECT_TRUE(g.isFree(2 * jet::kPagesPerBitmapPage - 1));
    EXPECT_EQ(joined(problems(file.path())), "");
    if (korvex::test::haveMdbTools()) {
        EXPECT_EQ(exportedIds(file.path(), "Boards"), range(1, 420));
    }
}

// A table's inline owned map spans 512 pages; a new page further away turns
// it into a reference map in the same Update.
TEST(ReferenceObjectMap, InlineOwnedMapBecomesAReferenceMap)
{
    TempFile file;
    // A database built here with one table and 20 rows, so the table starts with an inline owned
    // map.
    jet::createDatabase(file.path());
    {
        jet::Database db = jet::Database::open(file.path());
        jet::TableSpec boards{"Boards",
                              {{"ID", jet::ColumnType::Long},
                               {"Section", jet::ColumnType::Text, 2},
                               {"Board", jet::ColumnType::Long}}};
        boards.indexes.push_back({"PrimaryKey", {{"ID"}}, true});
        jet::createTable(db, boards);
    }
    addRows(file.path(), "Boards", 1, 20);
    ASSERT_EQ(ownedMap(file.path(), "Boards").kind, jet::UsageMap::Kind::Inline);
    // Padding to 700 pages puts any new data page far enough from the table's first pages to fall
    // outside the 512-page inline span.
    extendTo(file.path(), 700);
    addRows(file.path(), "Boards", 21, 400);

    const jet::UsageMap owned = ownedMap(file.path(), "Boards");
    EXPECT_EQ(owned.kind, jet::UsageMap::Kind::Reference);
    ASSERT_GE(owned.pages.size(), 2u);
    // The reference map keeps the pages recorded inline and adds the new ones at 700 or beyond.
    EXPECT_LT(owned.pages.front(), 512u) << "the pages from before the change stay in the map";
    EXPECT_GE(owned.pages.back(), 700u);
    EXPECT_EQ(joined(problems(file.path())), "");
    if (korvex::test::haveMdbTools()) {
        EXPECT_EQ(exportedIds(file.path(), "Boards"), range(1, 420));
    }
}

// Page 1 holds an inline global map of some 31000 pages at most; past that
// the map turns into a reference map, here just as the file crosses into
// a second range.
TEST(ReferenceGlobalMap, InlineMapTooLongForPageOneIsConverted)
{
    TempFile plain;
    jet::createDatabase(plain.path());
    {
        jet::Database db = jet::Database::open(plain.path());
        jet::TableSpec boards{"Boards",
                              {{"ID", jet::ColumnType::Long},
                               {"Section", jet::ColumnType::Text, 2},
                               {"Board", jet::ColumnType::Long}}};
        boards.indexes.push_back({"PrimaryKey", {{"ID"}}, true});
        jet::createTable(db, boards);
    }
    addRows(plain.path(), "Boards", 1, 20);
    // Pages the database really uses before padding; pages from built up to the padded end are
    // zero.
    const std::uint32_t built = pageCount(plain.path());
    ASSERT_EQ(globalMap(plain.path()).map.kind, jet::UsageMap::Kind::Inline);
    // After padding the file holds pages 0..R-2 for R pages per range, so the writer's new pages
    // start at R-1, the last page of range 0, and then run into range 1.
    extendTo(plain.path(), jet::kPagesPerBitmapPage - 1);
    addRows(plain.path(), "Boards", 21, 400);

    const jet::GlobalUsageMap g = globalMap(plain.path());
    ASSERT_EQ(g.map.kind, jet::UsageMap::Kind::Reference);
    EXPECT_EQ(g.map.bitmapPages.size(), 17u);
    EXPECT_NE(g.map.bitmapPages[0], 0u);
    EXPECT_NE(g.map.bitmapPages[1], 0u) << "the bitmap page of range 0 lies in range 1";
    const std::uint32_t pages = pageCount(plain.path());
    // Used pages from before the conversion stay in use, and the first zero padding page stays
    // free, so the bits were carried over from the inline map.
    for (std::uint32_t p = 0; p < built; ++p)
        EXPECT_FALSE(g.isFree(p)) << p;
    EXPECT_TRUE(g.isFree(built)) << "the inline map's free pages stay free";
    // The new pages from R-1 to the end are marked in use across the range boundary.
    for (std::uint32_t p = jet::kPagesPerBitmapPage - 1; p < pages; ++p)
        EXPECT_FALSE(g.isFree(p)) << p;
    EXPECT_TRUE(g.isFree(pages));
    EXPECT_EQ(joined(problems(plain.path())), "");
    if (korvex::test::haveMdbTools()) {
        EXPECT_EQ(exportedIds(plain.path(), "Boards"), range(1, 420));
    }
}

// One way of damaging the fixture: apply changes the file on disk and expected is text the check
// report must contain.
struct Damage {
    const char* name;
    void (*apply)(const std::string& path);
    const char* expected;
};

// The first page of the table's definition, a page known to be in use and not a bitmap page.
std::uint32_t tdefOf(const std::string& path, const std::string& table)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    return db.tableDef(table)->firstPage();
}

// The first case sets the bit of a used page in range 0's bitmap page; the other three overwrite
// slot 0, at the offset globalPlace reads it from, with the definition page, page 100000 or zero.
const Damage kDamage[] = {
    {"UsedPageMarkedFree",
     [](const std::string& path) { setBitOnDisk(path, globalPlace(path).bitmapPage, tdefOf(path, "Boards"), true); },
     "is in use but marked free"},
    {"SlotNamesADefinitionPage",
     [](const std::string& path) { writeBytes(path, globalPlace(path).row + 1, le32(tdefOf(path, "Boards"))); },
     "not a usage bitmap page"},
    {"SlotNamesAPagePastTheEnd",
     [](const std::string& path) { writeBytes(path, globalPlace(path).row + 1, le32(100000)); },
     "past the end of the file"},
    {"RangeOfTheFileWithoutBitmapPage",
     [](const std::string& path) { writeBytes(path, globalPlace(path).row + 1, le32(0)); },
     "marked free (its range has no bitmap page)"},
};

class ReferenceGlobalMapDamage : public testing::TestWithParam<Damage> {};

// Each damage must be reported as a problem of the global usage map, with the text the case
// expects.
TEST_P(ReferenceGlobalMapDamage, CheckFindsIt)
{
    TempFile file;
    fixtures::makeReferenceGlobalMap(file.path());
    GetParam().apply(file.path());
    const std::string found = joined(problems(file.path()));
    EXPECT_NE(found.find("global usage map"), std::string::npos) << found;
    EXPECT_NE(found.find(GetParam().expected), std::string::npos) << found;
}

// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(Cases, ReferenceGlobalMapDamage, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

// A page past the end marked in use misleads no writer: a note, not damage.
TEST(ReferenceGlobalMap, PagePastTheEndMarkedInUseIsANote)
{
    TempFile file;
    fixtures::makeReferenceGlobalMap(file.path());
    // Clears the bit of a page three pages past the end, marking a page that does not exist as in
    // use.
    setBitOnDisk(file.path(), globalPlace(file.path()).bitmapPage, pageCount(file.path()) + 3, false);
    jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    const jet::CheckReport report = jet::checkFile(db);
    // Nothing counts as a problem, but the notes must mention the page.
    EXPECT_EQ(joined(report.problems), "");
    EXPECT_NE(joined(report.notes).find("lies past the end of the file but is marked in use"), std::string::npos)
        << joined(report.notes);
}

std::vector<char> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A slot naming a page that is no bitmap page: the Update that needs a new
// page is refused whole.
TEST(ReferenceGlobalMap, DamagedMapRefusesAWriteAndKeepsTheFile)
{
    TempFile file;
    fixtures::makeReferenceGlobalMap(file.path());
    // Slot 0 now names the Boards definition page.
    writeBytes(file.path(), globalPlace(file.path()).row + 1, le32(tdefOf(file.path(), "Boards")));
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("Boards");
    // Early Updates may fit in pages the table already has and succeed; the file is snapshotted
    // before each one, so only the Update that is refused is compared.
    for (int i = 21; i < 400; ++i) {
        const std::vector<char> before = bytesOf(file.path());
        rs.addNew();
        rs.setField("ID", jet::Value::int32(i));
        rs.setField("Section", jet::Value::text("A"));
        rs.setField("Board", jet::Value::int32(i));
        try {
            rs.update();
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kCorrupt) << e.description();
            // The description has to point at page 1, where the global map lies.
            EXPECT_NE(e.description().find("page 1"), std::string::npos) << e.description();
            EXPECT_TRUE(before == bytesOf(file.path())) << "the refused Update changed the file";
            return;
        }
    }
    // Reached only if all 379 Updates succeeded without needing a page the damaged map covers.
    FAIL() << "every Update went through";
}

}  // namespace
