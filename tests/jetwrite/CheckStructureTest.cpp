// The check notices each kind of damage it is meant to find, on a file the
// engine builds, naming the table and the page; and what it finds beside an
// index is the same on every kind of mismatch between entries and rows.

#include "WriteFixture.h"

#include "fixtures/FilePatch.h"
#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/CreateDatabase.h"
#include "jet/CreateTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>

namespace {

using fixtures::editIndexPage;
using fixtures::put32At;
using fixtures::setMapBit;
using jet::ColumnType;
using jet::Value;

// kRows is also the highest AutoNumber a row gets, so the damage messages below quote 400 both as
// the number of rows found and as the AutoNumber a row holds.
constexpr int kRows = 400;
constexpr int kLongNoteRow = 5;  // its Note leaves the row for an LVAL page
constexpr int kUnkeyedRow = 7;   // its Name holds a character no text key can hold
// Rows 50, 100, ..., 400 get a Null Board, eight in all; every other row gets i % 7, so Board keys
// repeat.
constexpr int kNullBoardEvery = 50;

// Scores: ID AutoNumber (PrimaryKey), Name uncompressed text (index Name),
// Board (index Board, ignoring nulls), Note Memo; rows over several data pages.
void makeScores(const std::string& path)
{
    jet::createDatabase(path);
    {
        // This Database handle closes at the end of the block, before the Connection below opens
        // the same file to add the rows.
        jet::Database db = jet::Database::open(path);
        jet::TableSpec t{"Scores",
                         {{"ID", ColumnType::Long, 0, true},
                          {"Name", ColumnType::Text, 40, false, false},
                          {"Board", ColumnType::Long},
                          {"Note", ColumnType::Memo}},
                         {}};
        t.indexes.push_back({"PrimaryKey", {{"ID"}}, true});
        t.indexes.push_back({"Name", {{"Name"}}});
        t.indexes.push_back({"Board", {{"Board"}}, false, false, true});
        jet::createTable(db, t);
    }
    jet::Connection db = jet::Connection::open(path);
    jet::Recordset rs = db.openRecordset("Scores");
    rs.setSyncEachUpdate(false);
    // ID is never set, so the AutoNumber hands out 1 to kRows in order and row i's Name is "player
    // i".
    for (int i = 1; i <= kRows; ++i) {
        rs.addNew();
        // Name is uncompressed, so "QQ" lies on the page as the UCS-2 bytes that
        // giveRowAnUnbuildableKey searches for.
        rs.setField("Name", Value::text(i == kUnkeyedRow ? "QQ" : "player " + std::to_string(i)));
        rs.setField("Board", i % kNullBoardEvery == 0 ? Value::null() : Value::int32(i % 7));
        rs.setField("Note", Value::text(i == kLongNoteRow ? std::string(300, 'n') : "ok"));
        rs.update();
    }
}

// The row's "QQ" (stored as UCS-2) becomes U+1F600, a pair of surrogates:
// a name Access stores and indexes, and whose key this engine cannot build.
void giveRowAnUnbuildableKey(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    const auto def = db.tableDef("Scores");
    // Only the table's owned pages are searched and the first match is overwritten; "player N",
    // "ok" and the run of 'n' hold no Q, so the match is row 7's name.
    const jet::UsageMap owned = jet::readUsageMap(db.pages(), def->ownedPagesMap());
    const std::uint8_t qq[] = {'Q', 0, 'Q', 0};
    const std::uint8_t smile[] = {0x3D, 0xD8, 0x00, 0xDE};
    for (std::uint32_t p : owned.pages) {
        const std::vector<std::uint8_t> page = fixtures::readPage(path, p);
        const auto at = std::search(page.begin(), page.end(), std::begin(qq), std::end(qq));
        if (at != page.end()) {
            // Four bytes replace four, so the row's length and every offset on the page stay as
            // they were.
            fixtures::writeBytes(path,
                                 std::uint64_t{p} * jet::kPageSize + static_cast<std::uint64_t>(at - page.begin()),
                                 smile, sizeof smile);
            return;
        }
    }
    // Reached when no owned page holds the bytes; the suite then fails in its setup.
    throw std::runtime_error("the row to patch is not there");
}

// File positions in the healthy base file, found once and shared by every damage case; each case
// restores the copy byte for byte before it damages it.
struct Layout {
    std::uint32_t tdefPage = 0;
    jet::RowPointer ownedMap, freeMap, noteOwnedMap;
    std::uint64_t noteMaps = 0;  // file offset of the Note column's entry in the long-value map list
    std::vector<std::uint32_t> dataPages;
    std::vector<std::vector<std::uint32_t>> leaves = std::vector<std::vector<std::uint32_t>>(
        3);  // per index: PrimaryKey, Name, Board; in key order
    // Same order as leaves: 0 is PrimaryKey, 1 is Name, 2 is Board.
    jet::RowPointer indexMaps[3];
    std::uint32_t indexRoots[3] = {};
    std::uint64_t firstSlot = 0;  // file offset of slot 0 of the first data page
};

Layout locate(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    const auto def = db.tableDef("Scores");
    Layout l;
    l.tdefPage = def->firstPage();
    l.ownedMap = def->ownedPagesMap();
    l.freeMap = def->freeSpaceMap();
    l.dataPages = jet::readUsageMap(db.pages(), l.ownedMap).pages;
    // Slot 0 is the two bytes right after the data page header; the deleted-row damage writes to
    // its second byte.
    l.firstSlot = std::uint64_t{l.dataPages.front()} * jet::kPageSize + jet::kDataPageHeader;
    for (const jet::Column& c : def->columns())
        if (c.name == "Note")
            l.noteOwnedMap = c.lvOwnedMap;
    // The long-value list ends the definition: its only entry sits before FF FF.
    l.noteMaps = std::uint64_t{l.tdefPage} * jet::kPageSize + def->definitionLength() - 2 - 10;
    for (const jet::Index& x : def->indexes()) {
        const jet::RealIndex& r = def->realIndexes()[x.realIndex];
        // Any index not named PrimaryKey or Name lands in slot 2.
        const std::size_t at = x.name == "PrimaryKey" ? 0 : x.name == "Name" ? 1 : 2;
        l.indexMaps[at] = r.usageMap;
        l.indexRoots[at] = r.rootPage;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;  // (prev, page)
        std::uint32_t first = 0;
        std::map<std::uint32_t, std::uint32_t> next;
        // Only leaf pages are kept: next links them, and the leaf whose prevPage is 0 starts the
        // chain.
        for (std::uint32_t p : jet::readUsageMap(db.pages(), r.usageMap).pages) {
            const jet::IndexPage page = jet::IndexPage::decode(fixtures::readPage(path, p), p);
            if (!page.leaf)
                continue;
            next[p] = page.nextPage;
            if (page.prevPage == 0)
                first = p;
        }
        // Page 0 ends the chain; if no leaf had prevPage 0, first stays 0 and the index gets no
        // leaves.
        for (std::uint32_t p = first; p != 0; p = next[p])
            l.leaves[at].push_back(p);
    }
    return l;
}

struct Damage {
    const char* name;
    std::function<void(const std::string&, const Layout&)> apply;
    // A case passes when each string is a substring of at least one reported problem; any further
    // problems are not checked.
    std::vector<std::string> reported;  // each must be in one problem
};

// Entry `i` of a leaf takes the row pointer of the entry after it: one row
// then has two entries, the other none.
void swapPointer(const std::string& path, std::uint32_t leaf, std::size_t i)
{
    // at() throws when i + 1 is past the page's entries, so i must not be the leaf's last entry.
    editIndexPage(path, leaf, [&](jet::IndexPage& p) {
        p.entries.at(i).dataPage = p.entries.at(i + 1).dataPage;
        p.entries.at(i).dataRow = p.entries.at(i + 1).dataRow;
    });
}

std::string rowOf(const jet::IndexEntry& e)
{
    // Same wording the check uses, so expected messages can be built from any entry.
    return "row " + std::to_string(e.dataRow) + " of page " + std::to_string(e.dataPage);
}

jet::IndexEntry entryOf(const std::string& path, std::uint32_t leaf, std::size_t i)
{
    // Reads the file as it is now; the cases call this on the healthy source, so their
    // expectations describe the entries before the damage.
    return jet::IndexPage::decode(fixtures::readPage(path, leaf), leaf).entries.at(i);
}

class CheckStructure : public ::testing::Test {
protected:
    // One healthy file for the whole suite: every case damages a copy.
    static void SetUpTestSuite()
    {
        // Two random draws name the folder, so separate runs do not share it.
        std::random_device rd;
        base.dir = std::filesystem::temp_directory_path() /
                   ("korvex-check-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(base.dir);
        makeScores(base.path());
        // The Name index still holds the key built for "QQ"; the check cannot rebuild a key for
        // the patched name and must only note that row.
        giveRowAnUnbuildableKey(base.path());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(base.dir); }

    struct Base {
        std::filesystem::path dir;
        const std::filesystem::path& folder() const { return dir; }
        std::string path() const { return (dir / "scores.mdb").string(); }
    };
    // static inline gives one Base for the whole suite without a definition outside the class.
    static inline Base base;
};

TEST_F(CheckStructure, TheHealthyFileHasNoProblemsAndNotesTheKeysItCannotBuild)
{
    jet::Database db = jet::Database::open(base.path(), jet::OpenMode::ReadOnly);
    const jet::CheckReport report = jet::checkDatabaseReport(db);
    EXPECT_EQ(report.problems, std::vector<std::string>{});
    // Exactly one note is expected, for the Name index and its single patched row; PrintToString
    // shows every note on failure.
    ASSERT_EQ(report.notes.size(), 1u) << ::testing::PrintToString(report.notes);
    EXPECT_NE(report.notes[0].find("table Scores, index Name: 1 rows have keys this engine cannot build"),
              std::string::npos)
        << report.notes[0];
}

TEST_F(CheckStructure, FindsEachKindOfDamage)
{
    const Layout at = locate(base.path());
    // Cases below index dataPages[0] and dataPages[1], so the table must span several data pages.
    ASSERT_GE(at.dataPages.size(), 3u);
    // A zero page here would make the memo-map damage write the value already there.
    ASSERT_NE(at.noteOwnedMap.page, 0u);
    {
        const std::vector<std::uint8_t> tdef = fixtures::readPage(base.path(), at.tdefPage);
        // Takes the entry's offset within the definition's first page; the asserts below fail if
        // it lies elsewhere.
        const std::size_t entry = at.noteMaps % jet::kPageSize;
        ASSERT_EQ(tdef[entry + 10], 0xFF);
        ASSERT_EQ(tdef[entry + 11], 0xFF);
        // Bytes 2 to 5 of the entry, read little-endian, must equal the Note column's owned map
        // pointer.
        ASSERT_EQ(tdef[entry + 2] | tdef[entry + 3] << 8 | tdef[entry + 4] << 16 | tdef[entry + 5] << 24,
                  static_cast<int>(at.noteOwnedMap.raw()));
    }
    // Expected messages are built now from the healthy file; each lambda gets the damaged copy's
    // path.
    const std::string source = base.path();
    const Damage damages[] = {
        {"AutoNumber behind the rows",
         [](const std::string& p, const Layout& l) { put32At(p, std::uint64_t{l.tdefPage} * jet::kPageSize + 20, 10); },
         {"table Scores: the definition's last AutoNumber is 10 but a row holds 400"}},
        {"user table's row count differs from its rows",
         [](const std::string& p, const Layout& l) { put32At(p, std::uint64_t{l.tdefPage} * jet::kPageSize + 16, 7); },
         {"table Scores: the definition counts 7 rows but 400 were found"}},
        {"page in use marked free",
         [](const std::string& p, const Layout& l) { setMapBit(p, jet::kGlobalUsageMap, l.tdefPage, true); },
         {"page " + std::to_string(at.tdefPage) + " is in use but marked free"}},
        {"index page missing from its map",
         [](const std::string& p, const Layout& l) { setMapBit(p, l.indexMaps[0], l.indexRoots[0], false); },
         {"index PrimaryKey: page " + std::to_string(at.indexRoots[0]) + " of the tree is missing"}},
        {"deleted row still indexed",
         [](const std::string& p, const Layout& l) {
             // OR-ing into the high byte of slot 0 keeps the offset bits and sets the top two; the
             // check must then see row 0 of the first data page as not live, so all three indexes
             // report their entry for it.
             const std::uint8_t deleted = 0xC0 | fixtures::readPage(p, l.dataPages[0])[jet::kDataPageHeader + 1];
             fixtures::writeBytes(p, l.firstSlot + 1, &deleted, 1);
         },
         {"index PrimaryKey: the entry on index page " + std::to_string(at.leaves[0].front()) + " for row 0 of page " +
              std::to_string(at.dataPages[0]) + " points to no live row of the table",
          "index Name: the entry", "index Board: the entry"}},
        {"swapped row pointer",
         [](const std::string& p, const Layout& l) { swapPointer(p, l.leaves[0].front(), 3); },
         {"index PrimaryKey: " + rowOf(entryOf(source, at.leaves[0].front(), 4)) + " has a second entry, on index page " +
              std::to_string(at.leaves[0].front()),
          "index PrimaryKey: " + rowOf(entryOf(source, at.leaves[0].front(), 3)) + " has no entry"}},
        // Today's failure: one row whose key cannot be built made the check
        // give up on the whole index.
        {"swapped row pointer beside a key the engine cannot build",
         [](const std::string& p, const Layout& l) { swapPointer(p, l.leaves[1].back(), 0); },
         {"index Name: " + rowOf(entryOf(source, at.leaves[1].back(), 1)) + " has a second entry",
          "index Name: " + rowOf(entryOf(source, at.leaves[1].back(), 0)) + " has no entry"}},
        {"missing entry",
         [](const std::string& p, const Layout& l) {
             // Erases entry 2 of the first Board leaf; the expected message names the row that
             // entry pointed at in the healthy file.
             editIndexPage(p, l.leaves[2].front(), [](jet::IndexPage& x) { x.entries.erase(x.entries.begin() + 2); });
         },
         {"index Board: " + rowOf(entryOf(source, at.leaves[2].front(), 2)) + " has no entry"}},
        {"entry with a wrong key",
         [](const std::string& p, const Layout& l) {
             // Adding one to the last byte of the final PrimaryKey entry's key makes it differ
             // from the key that row's ID gives.
             editIndexPage(p, l.leaves[0].back(), [](jet::IndexPage& x) { ++x.entries.back().key.back(); });
         },
         {"index PrimaryKey: the entry on index page " + std::to_string(at.leaves[0].back()) + " for " +
          rowOf(jet::IndexPage::decode(fixtures::readPage(source, at.leaves[0].back()), 0).entries.back()) +
          " holds a key other than the one the row's values give"}},
        {"memo map pointer 0 with a value outside its row",
         [](const std::string& p, const Layout& l) {
             // Clears bytes 2 to 5, the owned map pointer, and the four bytes after them, while
             // row 5's Note still lies outside its row.
             put32At(p, l.noteMaps + 2, 0);
             put32At(p, l.noteMaps + 6, 0);
         },
         {"table Scores: column Note has no long-value usage map, yet the value of row"}},
        {"freed page still in the owned map",
         [](const std::string& p, const Layout& l) { setMapBit(p, jet::kGlobalUsageMap, l.dataPages[1], true); },
         {"page " + std::to_string(at.dataPages[1]) + " is in use but marked free"}},
        {"freed page whose rows the index points at",
         [](const std::string& p, const Layout& l) {
             // The page leaves both of the table's maps and turns free in the global map, yet the
             // PrimaryKey entries for its rows still point at it.
             setMapBit(p, l.ownedMap, l.dataPages[1], false);
             setMapBit(p, l.freeMap, l.dataPages[1], false);
             setMapBit(p, jet::kGlobalUsageMap, l.dataPages[1], true);
         },
         {"index PrimaryKey: the entry on index page", "of page " + std::to_string(at.dataPages[1]) +
                                                           " points to no live row of the table (the page is free)"}},
    };
    // Read once, so every case starts from the same healthy bytes.
    const std::vector<unsigned char> good = jetwrite::fileBytes(source);
    const std::string path = (base.folder() / "damaged.mdb").string();
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        {
            // trunc rewrites the whole file, undoing the previous case's damage before this one is
            // applied.
            std::ofstream restore(path, std::ios::binary | std::ios::trunc);
            restore.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
        }
        d.apply(path, at);
        // Opened only after apply, so the check reads the damaged bytes.
        jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
        const std::vector<std::string> problems = jet::checkDatabase(db);
        for (const std::string& wanted : d.reported)
            EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                    [&](const std::string& p) { return p.find(wanted) != std::string::npos; }))
                << wanted << "\nnot in " << ::testing::PrintToString(problems);
    }
}

}  // namespace
