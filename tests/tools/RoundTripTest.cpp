// Export, import into a new file whose tables have the same design, export
// again: the two exports are the same bytes, for every table of every file in
// the list below (the reference files and what the fixture makers build).

#include "../jetcreate/CreateFixture.h"
#include "ToolRun.h"
#include "fixtures/FractionalDates.h"
#include "fixtures/GuidKey.h"
#include "fixtures/NonAsciiKeys.h"
#include "fixtures/ReferenceGlobalMap.h"
#include "fixtures/Relationships.h"
#include "jet/Connection.h"
#include "jet/CreateDatabase.h"
#include "jet/CreateTable.h"
#include "jet/ValueText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <sstream>

namespace {

using korvex::test::ScratchFolder;
using korvex::test::shellQuote;

// name labels the test case; make builds the database at the path it is given.
struct Source {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
};

// A table with a column of every type the engine writes, holding the values
// that are hardest to write down: extremes, Nulls, escapes, text beyond
// ASCII, long values over several pages, fractions of a second.
void makeEveryColumnType(const std::filesystem::path& file)
{
    jet::createDatabase(file.string());
    {
        jet::Database db = jet::Database::open(file.string());
        jet::createTable(db, jetcreate::allTypesSpec("EveryType"));
    }
    using jet::Value;
    // These helpers dereference the parse results, so the text given to them must parse.
    const auto guid = [](const char* text) { return Value::guid(*jet::parseGuid(text)); };
    const auto dec = [](const char* text) { return Value::decimal(*jet::parseDecimal(text, 2, 10)); };
    // Byte i is i * 7 truncated to eight bits; for example, i = 37 gives 259, which becomes 3.
    const auto bytes = [](std::size_t n) {
        jet::Blob b(n);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<std::uint8_t>(i * 7);
        return b;
    };
    std::string longMemo;
    // The memo repeats the piece until it reaches at least 20000 bytes.
    while (longMemo.size() < 20000)
        longMemo += "Łódź\tżółw\\\n日本 ";
    // Each row sets only the columns it lists, and the rest take their defaults. The third row
    // sets C alone.
    const std::vector<std::vector<std::pair<const char*, Value>>> rows = {
        {{"Flag", Value::boolean(true)}, {"B", Value::byte(255)}, {"I", Value::int16(-32768)},
         {"L", Value::int32(std::numeric_limits<std::int32_t>::min())},
         {"C", Value::currency(std::numeric_limits<std::int64_t>::min())}, {"S", Value::single(0.1f)},
         {"D", Value::dbl(0.1)}, {"T", Value::dateTime(45366 + 68706843 / 86400000.0)},
         {"Bin", Value::binary({0x00, 0xFF, 0x10})}, {"Txt", Value::text("Søren Ærø")},
         {"Plain", Value::text("Łódź 日本")}, {"Ole", Value::binary(bytes(300))},
         {"M", Value::text("tab\there\nline\r\nback\\slash \\N end")},
         {"G", guid("{33221100-5544-7766-8899-AABBCCDDEEFF}")}, {"Dec", dec("-12345678.90")}},
        {{"B", Value::byte(0)}, {"I", Value::int16(32767)}, {"L", Value::int32(std::numeric_limits<std::int32_t>::max())},
         {"C", Value::currency(1)}, {"S", Value::single(-3.4e38f)}, {"D", Value::dbl(1e308)},
         {"T", Value::dateTime(-36524 - 45296789 / 86400000.0)}, {"Bin", Value::binary({})}, {"Txt", Value::text("")},
         {"Plain", Value::text("ü\\t")}, {"Ole", Value::binary({})}, {"M", Value::text(longMemo)},
         {"G", guid("{00000000-0000-0000-0000-000000000001}")}, {"Dec", dec("0.05")}},
        {{"C", Value::currency(std::numeric_limits<std::int64_t>::max())}},
        {{"L", Value::int32(0)}, {"C", Value::currency(-10000)}, {"S", Value::single(1e-45f)}, {"D", Value::dbl(5e-324)},
         {"T", Value::dateTime(2958465 + 86399999 / 86400000.0)}, {"Txt", Value::text("\\N")},
         {"Plain", Value::text("a\tb\r")}, {"Ole", Value::binary(bytes(9000))}, {"M", Value::text("")},
         {"Dec", dec("99999999.99")}},
    };
    jet::Connection db = jet::Connection::open(file.string());
    jet::Recordset rs = db.openRecordset("EveryType");
    rs.setSyncEachUpdate(false);
    for (const auto& row : rows) {
        rs.addNew();
        for (const auto& [name, value] : row)
            rs.setField(name, value);
        rs.update();
    }
}

std::vector<Source> sources()
{
    std::vector<Source> out;
    // The reference files are those in TEST_DATA_DIR ending in .bws or .mdb.
    for (const auto& entry : std::filesystem::directory_iterator(TEST_DATA_DIR)) {
        const std::filesystem::path from = entry.path();
        if (from.extension() == ".bws" || from.extension() == ".mdb")
            out.push_back({from.filename().string(),
                           [from](const std::filesystem::path& to) { std::filesystem::copy_file(from, to); }});
    }
    // directory_iterator gives no set order, so sorting by name keeps the case order stable
    // between runs.
    std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
    out.push_back({"FractionalDates", fixtures::makeFractionalDates});
    out.push_back({"ReferenceGlobalMap", fixtures::makeReferenceGlobalMap});
    out.push_back({"GuidKey", fixtures::makeGuidKey});
    out.push_back({"NonAsciiKeys", fixtures::makeNonAsciiKeys});
    out.push_back({"Relationships", fixtures::makeRelationships});
    out.push_back({"EveryColumnType", makeEveryColumnType});
    return out;
}

// The design that createTable builds into the same table.
jet::TableSpec designOf(const jet::TableDef& def)
{
    jet::TableSpec design;
    design.name = def.name();
    for (const jet::Column& c : def.columns()) {
        jet::ColumnSpec column{c.name, c.type};
        if (c.type == jet::ColumnType::Text)
            column.size = static_cast<std::uint16_t>(c.length / 2);
        else if (c.type == jet::ColumnType::Binary)
            column.size = c.length;
        // The auto-number flag is carried over only on Long columns.
        column.autoNumber = c.isAutoNumber() && c.type == jet::ColumnType::Long;
        column.compressed = c.compressedUnicode();
        if (c.type == jet::ColumnType::Decimal) {
            column.precision = c.precision;
            column.scale = c.scale;
        }
        design.columns.push_back(column);
    }
    // Foreign-key indexes are left out. The others take their columns and flags from the real
    // index they point to.
    for (const jet::Index& x : def.indexes()) {
        if (x.isForeignKey())
            continue;
        const jet::RealIndex& real = def.realIndexes().at(x.realIndex);
        jet::IndexSpec index{x.name};
        for (const jet::IndexColumn& ic : real.columns)
            index.columns.push_back({ic.columnName, ic.ascending});
        index.primaryKey = x.isPrimaryKey();
        index.unique = (real.flags & jet::idxflag::kUnique) != 0;
        index.ignoreNulls = (real.flags & jet::idxflag::kIgnoreNulls) != 0;
        index.required = (real.flags & jet::idxflag::kRequired) != 0;
        design.indexes.push_back(index);
    }
    return design;
}

// Named, not dumped as bytes, when a case fails.
void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

// A failing table shows its first differing line, not every row of both exports.
std::string firstDifference(const std::string& before, const std::string& after)
{
    std::istringstream a(before);
    std::istringstream b(after);
    std::string la;
    std::string lb;
    // The lines are compared pairwise, so a line present in only one export, or two lines that
    // differ, ends the walk. Each side is cut to 300 characters.
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB)
            return "the same lines";
        if (moreA != moreB || la != lb)
            return "line " + std::to_string(line) + "\n  before: " + la.substr(0, 300) + "\n  after:  " + lb.substr(0, 300);
    }
}

class RoundTrip : public testing::TestWithParam<Source> {};

// Every table is exported, imported into a copy with the same design, and exported again, and the
// two exports are compared.
TEST_P(RoundTrip, EveryTableExportsTheSameAfterImport)
{
    ScratchFolder dir;
    const std::filesystem::path source = dir.file("source.mdb");
    const std::filesystem::path copy = dir.file("copy.mdb");
    GetParam().make(source);
    jet::createDatabase(copy.string());
    std::vector<std::string> tables;
    {
        jet::Database from = jet::Database::open(source.string(), jet::OpenMode::ReadOnly);
        jet::Database to = jet::Database::open(copy.string());
        tables = from.tableNames();
        for (const std::string& t : tables)
            jet::createTable(to, designOf(*from.tableDef(t)));
    }
    // A source with no tables would otherwise pass without comparing anything.
    ASSERT_FALSE(tables.empty());
    for (const std::string& t : tables) {
        const auto first = dir.bwstool("export " + shellQuote(source.string()) + " " + shellQuote(t));
        ASSERT_EQ(first.exit, 0) << first.err;
        // The first export is saved to a file and imported through the file argument, not through
        // standard input.
        korvex::test::writeFile(dir.file("rows.tsv"), first.out);
        const auto imported =
            dir.bwstool("import " + shellQuote(copy.string()) + " " + shellQuote(t) + " " + shellQuote(dir.file("rows.tsv")));
        EXPECT_EQ(imported.exit, 0) << t << ": " << imported.err;
        const auto second = dir.bwstool("export " + shellQuote(copy.string()) + " " + shellQuote(t));
        // The check uses == rather than EXPECT_EQ so that a failure prints only the first
        // differing line.
        EXPECT_TRUE(second.out == first.out) << t << "\n" << firstDifference(first.out, second.out);
    }
    // check runs once, after every table has been imported.
    const auto check = dir.bwstool("check " + shellQuote(copy.string()));
    EXPECT_EQ(check.exit, 0) << check.out << check.err;
}

std::string testName(const testing::TestParamInfo<Source>& source)
{
    std::string name = source.param.name;
    // Test names may hold only letters, digits and underscores, so "ref.mdb" becomes "ref_mdb".
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// There is one test case per source, named by testName.
INSTANTIATE_TEST_SUITE_P(Files, RoundTrip, testing::ValuesIn(sources()), testName);

}  // namespace
