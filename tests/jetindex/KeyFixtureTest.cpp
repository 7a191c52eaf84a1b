// Files made by the engine with GUID keys and with text beyond Latin-1 in
// indexed columns: the rows go in through Recordset, and then the check
// passes, mdb-export reads them back, every row is found through its index
// by its key, and the entries stand in the order the values sort in.

#include "MemoryIndexPageStore.h"

#include "fixtures/GuidKey.h"
#include "fixtures/NonAsciiKeys.h"
#include "support/MdbTools.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/Database.h"
#include "jet/Error.h"
#include "jet/ValueText.h"
#include "jet/format/TextEncode.h"
#include "jet/index/IndexKey.h"
#include "jet/index/IndexTree.h"
#include "jet/table/TableDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

using jet::IndexKey;
using jet::KeyDirection;

namespace {

// Makes a uniquely named folder under the system temp directory when constructed, and deletes it
// with everything in it when destroyed, so each fixture file lives only as long as its test.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device rd;
        // Two random_device draws are joined to make clashes between concurrent runs unlikely; if
        // the folder already exists, create_directories leaves it as it is without throwing.
        m_path = std::filesystem::temp_directory_path() /
                 ("korvex-keys-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path file(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

using RowRef = std::pair<uint32_t, uint8_t>;

// The indexes of one table as the file holds them, read page by page.
class FileIndexes {
public:
    // m_store must be built before the body runs, and the page count is not yet known; it is
    // replaced below, so allocate() hands out page numbers just past the file's last page.
    FileIndexes(const std::filesystem::path& file, const std::string& table) : m_store(0)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Integer division drops a trailing partial page: a file of three and a half pages gives
        // 3.
        const auto pages = static_cast<uint32_t>(bytes.size() / jet::kPageSize);
        m_store = MemoryIndexPageStore(pages);
        // Page n is copied from byte offset n*kPageSize; operator[] on the map creates the entry
        // for each page.
        for (uint32_t n = 0; n < pages; ++n)
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(n) * jet::kPageSize, jet::kPageSize,
                        m_store.pages[n].begin());
        // The table definition comes from a separate open of the file, while trees are read from
        // the copied pages, so writes through m_store never reach the file.
        jet::Database db = jet::Database::open(file.string());
        m_def = db.tableDef(table);
    }

    // The tree of the named index, checked whole against the index's rules.
    std::vector<jet::IndexEntry> entries(const std::string& index)
    {
        // The validation walks the whole tree under the index's rules, and its entries are what
        // the tests take as the index's stored order.
        const auto [root, rules] = find(index);
        return jet::IndexTree(m_store, root).validate(rules).entries;
    }

    // Each matching entry becomes its data page and row, in tree order; a key with no match gives
    // an empty vector.
    std::vector<RowRef> lookup(const std::string& index, const IndexKey& key)
    {
        std::vector<RowRef> rows;
        for (const jet::IndexEntry& e : jet::IndexTree(m_store, find(index).first).lookup(key))
            rows.emplace_back(e.dataPage, e.dataRow);
        return rows;
    }

private:
    // The logical index is matched by name, then its realIndex position picks the physical index,
    // whose flags and the primary-key status give the rules; at() throws if that position is out
    // of range, and an unknown name throws runtime_error.
    std::pair<uint32_t, jet::IndexRules> find(const std::string& index) const
    {
        for (const jet::Index& x : m_def->indexes())
            if (x.name == index) {
                const jet::RealIndex& r = m_def->realIndexes().at(x.realIndex);
                return {r.rootPage, jet::IndexRules::fromFlags(r.flags, x.isPrimaryKey())};
            }
        throw std::runtime_error("no index " + index);
    }

    MemoryIndexPageStore m_store;
    std::shared_ptr<const jet::TableDef> m_def;
};

// A fresh Database is opened on each call, so the check sees writes made through an earlier
// Connection; an empty vector means no problems.
std::vector<std::string> checkProblems(const std::filesystem::path& file)
{
    jet::Database db = jet::Database::open(file.string());
    return jet::checkDatabase(db);
}

// mdb-export, asked for binary as hex, gives a GUID's text that way too, and
// writes it without the fourth dash: compare the digits.
std::string guidDigits(const std::string& text, bool hex)
{
    std::string out;
    // In hex mode the loop steps two characters per byte and stops when fewer than two remain, so
    // a lone trailing digit is ignored: "2D41" decodes to "-A", and dropping the dash leaves "A".
    for (std::size_t i = 0; hex ? i + 1 < text.size() : i < text.size(); i += hex ? 2 : 1) {
        // std::stoi throws std::invalid_argument on a pair that is not hex.
        const char c = hex ? static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)) : text[i];
        if (c != '-')
            out += c;
    }
    return out;
}

// Entries keep their tree order, so the result lists rows in index order.
std::vector<RowRef> rowsOf(const std::vector<jet::IndexEntry>& entries)
{
    std::vector<RowRef> rows;
    for (const auto& e : entries)
        rows.emplace_back(e.dataPage, e.dataRow);
    return rows;
}

// A missing GUID becomes a null key part; the direction must match the index's, or a descending
// lookup would miss.
IndexKey guidKey(const std::optional<jet::Guid>& g, KeyDirection direction = KeyDirection::Ascending)
{
    IndexKey key;
    if (g)
        key.addGuid(g->bytes, direction);
    else
        key.addNull(direction);
    return key;
}

class GuidKeyFile : public ::testing::Test {
protected:
    void SetUp() override { fixtures::makeGuidKey(path); }
    // folder is declared before path, and members are initialised in declaration order, so folder
    // exists when path calls folder.file.
    TempFolder folder;
    std::filesystem::path path = folder.file("guid.mdb");
};

TEST_F(GuidKeyFile, PassesTheCheckAndReadsBackInMdbExport)
{
    // The check runs before the skip, so it still counts when mdbtools is absent.
    EXPECT_EQ(checkProblems(path), std::vector<std::string>{});
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    const korvex::test::MdbRows rows = korvex::test::mdbExport(path.string(), "Items");
    const auto& expected = fixtures::guidKeyRows();
    // The loop reads data from rows[1] onwards, so one row more than the fixture holds is
    // expected.
    ASSERT_EQ(rows.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(guidDigits(rows[i + 1].at(0), true), guidDigits(jet::formatGuid(expected[i].id), false)) << i;
        // "\\N" is the null marker compared here; both sides turn a null into it before the digits
        // are compared.
        EXPECT_EQ(rows[i + 1].at(1) == "\\N" ? "\\N" : guidDigits(rows[i + 1].at(1), true),
                  expected[i].ref ? guidDigits(jet::formatGuid(*expected[i].ref), false) : "\\N")
            << i;
        EXPECT_EQ(rows[i + 1].at(2), expected[i].name) << i;
    }
}

TEST_F(GuidKeyFile, FindsEveryRowByItsKeysInTextualOrder)
{
    FileIndexes indexes(path, "Items");
    const auto& expected = fixtures::guidKeyRows();

    // Each row once through each index, at the same row.
    std::map<RowRef, std::size_t> rowOf;
    // Each Id must find exactly one row, RefDesc must give that same row, and rowOf maps the row's
    // place in the file back to its fixture position.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto byId = indexes.lookup("PrimaryKey", guidKey(expected[i].id));
        ASSERT_EQ(byId.size(), 1u) << expected[i].name;
        EXPECT_EQ(indexes.lookup("RefDesc", guidKey(expected[i].ref, KeyDirection::Descending)), byId)
            << expected[i].name;
        rowOf[byId.front()] = i;
    }

    // Access orders GUIDs as their text reads, which for hex digits is
    // plain string order; the descending index puts its null last.
    const auto textOf = [](const std::optional<jet::Guid>& g) { return g ? jet::formatGuid(*g) : std::string(); };
    std::vector<std::size_t> byId(expected.size()), byRef(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        byId[i] = byRef[i] = i;
    std::sort(byId.begin(), byId.end(),
              [&](std::size_t a, std::size_t b) { return textOf(expected[a].id) < textOf(expected[b].id); });
    std::sort(byRef.begin(), byRef.end(),
              [&](std::size_t a, std::size_t b) { return textOf(expected[a].ref) > textOf(expected[b].ref); });

    // Each entry, in tree order, is mapped back to a fixture position; at() throws if a row was
    // not reached by the lookups above.
    const auto order = [&](const std::string& index) {
        std::vector<std::size_t> out;
        for (const RowRef& r : rowsOf(indexes.entries(index)))
            out.push_back(rowOf.at(r));
        return out;
    };
    EXPECT_EQ(order("PrimaryKey"), byId);
    EXPECT_EQ(order("RefDesc"), byRef);
}

TEST_F(GuidKeyFile, RefusesADuplicateAndMovesAnEditedKey)
{
    const auto& rows = fixtures::guidKeyRows();
    {
        // The block ends before the check below, so the connection and recordset are gone before
        // the file is opened again.
        jet::Connection connection = jet::Connection::open(path.string());
        jet::Recordset rs = connection.openRecordset("Items");
        rs.addNew();
        rs.setField("Id", jet::Value::guid(rows[1].id));
        rs.setField("Name", jet::Value::text("again"));
        try {
            // rows[1].id is already in the table, so update must throw kDuplicateKey; cancelUpdate
            // then drops the pending new row.
            rs.update();
            ADD_FAILURE() << "a repeated GUID was accepted";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kDuplicateKey) << e.description();
        }
        rs.cancelUpdate();

        // The row named "ordinary" gets a new Ref.
        while (!rs.atEnd() && rs.field("Name").asText() != "ordinary")
            rs.moveNext();
        ASSERT_FALSE(rs.atEnd());
        rs.edit();
        rs.setField("Ref", jet::Value::guid(fixtures::guidFromText("{00000000-0000-0000-0000-0000000000AB}")));
        rs.update();
    }
    EXPECT_EQ(checkProblems(path), std::vector<std::string>{});
    FileIndexes indexes(path, "Items");
    // An entry count equal to the fixture's shows the refused row left nothing in the primary key.
    EXPECT_EQ(indexes.entries("PrimaryKey").size(), rows.size());
    const auto row = indexes.lookup("PrimaryKey", guidKey(rows[5].id));
    // The test takes rows[5] to be the row named "ordinary": its old Ref must find nothing in
    // RefDesc, and the new Ref must find the same row as its Id.
    EXPECT_EQ(indexes.lookup("RefDesc", guidKey(rows[5].ref, KeyDirection::Descending)), std::vector<RowRef>{});
    EXPECT_EQ(indexes.lookup("RefDesc", guidKey(fixtures::guidFromText("{00000000-0000-0000-0000-0000000000AB}"),
                                                KeyDirection::Descending)),
              row);
}

class NonAsciiKeyFile : public ::testing::Test {
protected:
    void SetUp() override { fixtures::makeNonAsciiKeys(path); }
    TempFolder folder;
    // As with the GUID file, folder is built first because it is declared first.
    std::filesystem::path path = folder.file("names.mdb");
};

TEST_F(NonAsciiKeyFile, PassesTheCheckAndReadsBackInMdbExport)
{
    EXPECT_EQ(checkProblems(path), std::vector<std::string>{});
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    const korvex::test::MdbRows rows = korvex::test::mdbExport(path.string(), "Names");
    const auto& names = fixtures::nonAsciiNames();
    ASSERT_EQ(rows.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first column is expected to count 1, 2, 3 in fixture order.
        EXPECT_EQ(rows[i + 1].at(0), std::to_string(i + 1));
        EXPECT_EQ(rows[i + 1].at(1), names[i]) << i;
    }
}

TEST_F(NonAsciiKeyFile, FindsEveryRowByItsKeyInAlphabeticalOrder)
{
    FileIndexes indexes(path, "Names");
    const auto& names = fixtures::nonAsciiNames();
    const auto textKey = [](const std::string& name, KeyDirection d) {
        IndexKey key;
        // addText takes UTF-16, so each UTF-8 name is converted first.
        key.addText(jet::utf16FromUtf8(name), d);
        return key;
    };

    // Every name through both indexes; "ёлка" and "Ёлка" share a key.
    std::map<RowRef, std::string> nameOf;
    for (const std::string& name : names) {
        const auto asc = indexes.lookup("NameAsc", textKey(name, KeyDirection::Ascending));
        // The two case forms share a key, so a lookup of either returns both rows; every other
        // name must find exactly one.
        ASSERT_EQ(asc.size(), name == "ёлка" || name == "Ёлка" ? 2u : 1u) << name;
        EXPECT_EQ(indexes.lookup("NameDesc", textKey(name, KeyDirection::Descending)), asc) << name;
        // emplace leaves an existing entry alone, so both tied rows keep whichever of the two
        // names comes first in the fixture list.
        for (const RowRef& r : asc)
            nameOf.emplace(r, name);
    }

    std::vector<std::string> ascending, descending;
    for (const RowRef& r : rowsOf(indexes.entries("NameAsc")))
        ascending.push_back(nameOf.at(r));
    for (const RowRef& r : rowsOf(indexes.entries("NameDesc")))
        descending.push_back(nameOf.at(r));
    // Equal sizes show each row appears once in the ascending index.
    ASSERT_EQ(ascending.size(), names.size());

    // Pairs whose order Access's General sort order fixes.
    const auto at = [&](const std::string& name) {
        // A name missing from the list gives ascending.size(), which sorts after every real
        // position.
        return std::find(ascending.begin(), ascending.end(), name) - ascending.begin();
    };
    const std::vector<std::pair<std::string, std::string>> before = {{"1–2", "abc"},       {"Lodz", "Łódź"},
                                                                     {"Dvorak", "Dvořák"}, {"ĳs", "Lodz"},
                                                                     {"ﬁne", "ĳs"},        {"œuvre", "O'Neil-Smith"},
                                                                     {"Zoë", "αβγ"},       {"αβγ", "Анна"},
                                                                     {"Анна", "Борис"},    {"Борис", "Вера"},
                                                                     {"Вера", "ёлка"},     {"ёлка", "Привет"},
                                                                     {"Привет", "日本"}};
    for (const auto& [first, second] : before)
        EXPECT_LT(at(first), at(second)) << first << " before " << second;

    // The descending index is the ascending one reversed, key by key.
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        // Both sides are built ascending: the i-th name from the end of NameAsc must have the same
        // key as the i-th of NameDesc. Comparing keys rather than names lets the two tied rows
        // stand in either order.
        IndexKey a;
        a.addText(jet::utf16FromUtf8(ascending[ascending.size() - 1 - i]));
        IndexKey d;
        d.addText(jet::utf16FromUtf8(descending[i]));
        EXPECT_EQ(a.bytes(), d.bytes()) << i;
    }
}

}  // namespace
