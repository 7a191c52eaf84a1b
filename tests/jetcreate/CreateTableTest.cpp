// Tables created in a new database: the definition as this engine's reader
// sees it, the catalog and permission rows, rows added through the recordset,
// refusals that leave the file as it was, and files with many tables and
// definitions longer than a page.

#include "CreateFixture.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/CreateDatabase.h"
#include "jet/table/CreateErrors.h"
#include "jet/Error.h"

#include "../jetwrite/WriteFixture.h"
#include "support/MdbTools.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using jet::ColumnType;
using jet::Value;

// Each test starts from a new empty database at path. The database is reopened for each step, so
// each create and each check sees only what reached the file.
class CreateTable : public ::testing::Test {
protected:
    void SetUp() override { jet::createDatabase(path); }

    // Opens and closes the database around one createTable call, so the writes are complete before
    // the test reads the file.
    void create(const jet::TableSpec& design)
    {
        jet::Database db = jet::Database::open(path);
        jet::createTable(db, design);
    }
    // Runs the consistency check on a fresh open. The tests expect it to return an empty list.
    std::vector<std::string> problems()
    {
        jet::Database db = jet::Database::open(path);
        return jet::checkDatabase(db);
    }

    // Declared before path, so the folder is already built when path's initializer asks it for a
    // file name. Swapping the two would use a folder that isn't constructed yet.
    jetcreate::TempFolder folder;
    std::string path = folder.file("new.mdb");
};

TEST_F(CreateTable, ReaderSeesColumnsAndIndexesAsGiven)
{
    const jet::TableSpec design = jetcreate::allTypesSpec();
    create(design);
    jet::Database db = jet::Database::open(path);
    ASSERT_EQ(db.tableNames(), std::vector<std::string>{"AllTypes"});
    const auto def = db.tableDef("AllTypes");
    EXPECT_EQ(def->tableType(), 0x4E);
    // A new table has no rows, and its autonumber counter starts at 0.
    EXPECT_EQ(def->rowCount(), 0u);
    EXPECT_EQ(def->autoNumber(), 0u);

    ASSERT_EQ(def->columns().size(), design.columns.size());
    // These track the expected layout: fixed columns take consecutive offsets and variable columns
    // consecutive slots, both in column order.
    std::uint16_t nextFixed = 0;
    std::uint16_t nextSlot = 0;
    for (std::size_t i = 0; i < design.columns.size(); ++i) {
        const jet::Column& c = def->columns()[i];
        const jet::ColumnSpec& s = design.columns[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(c.name, s.name);
        EXPECT_EQ(c.type, s.type);
        EXPECT_EQ(c.number, i);
        EXPECT_EQ(c.isAutoNumber(), s.autoNumber);
        // Text, Binary, Memo and OLE are variable; every other type is fixed.
        const bool variable = s.type == ColumnType::Text || s.type == ColumnType::Binary ||
                              s.type == ColumnType::Memo || s.type == ColumnType::Ole;
        EXPECT_EQ(c.isFixed(), !variable);
        if (variable) {
            EXPECT_EQ(c.varIndex, nextSlot++);
        } else if (s.type != ColumnType::Boolean) {
            EXPECT_EQ(c.fixedOffset, nextFixed);  // packed in column order
            // The offset advances by the reader's own size for the column, so packing is checked
            // without the test restating type sizes.
            nextFixed = static_cast<std::uint16_t>(nextFixed + jet::fixedSize(c));
        }
        if (s.type == ColumnType::Text) {
            // Text length is kept in bytes, two per character: Txt(40) gives 80 and Plain(10)
            // gives 20.
            EXPECT_EQ(c.length, 2 * s.size);
        }
        if (s.type == ColumnType::Text || s.type == ColumnType::Memo) {
            // Txt is compressed, Plain is not, and M follows the default of its spec.
            EXPECT_EQ(c.compressedUnicode(), s.compressed);
        }
        if (s.type == ColumnType::Memo || s.type == ColumnType::Ole) {
            // Each Memo and OLE column must have an owned map and a free map that are not the
            // same.
            EXPECT_NE(c.lvOwnedMap.raw(), c.lvFreeMap.raw());
        }
    }
    // The fixed bytes counted above, with Boolean adding none, must equal the fixed area the
    // definition reports.
    EXPECT_EQ(def->fixedAreaLength(), nextFixed);
    const jet::Column* dec = def->findColumn("Dec");
    EXPECT_EQ(dec->precision, 10);
    EXPECT_EQ(dec->scale, 2);

    ASSERT_EQ(def->indexes().size(), design.indexes.size());
    for (std::size_t i = 0; i < design.indexes.size(); ++i) {
        const jet::Index& x = def->indexes()[i];
        const jet::IndexSpec& s = design.indexes[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(x.name, s.name);
        EXPECT_EQ(x.realIndex, i);  // mdbtools pairs logical and real indexes by number
        EXPECT_EQ(x.isPrimaryKey(), s.primaryKey);
        const jet::RealIndex& r = def->realIndexes()[x.realIndex];
        ASSERT_EQ(r.columns.size(), s.columns.size());
        for (std::size_t k = 0; k < s.columns.size(); ++k) {
            EXPECT_EQ(r.columns[k].columnName, s.columns[k].column);
            EXPECT_EQ(r.columns[k].ascending, s.columns[k].ascending);
        }
        // A primary key implies unique and required, even where the spec leaves those flags false.
        EXPECT_EQ((r.flags & jet::idxflag::kUnique) != 0, s.unique || s.primaryKey);
        EXPECT_EQ((r.flags & jet::idxflag::kIgnoreNulls) != 0, s.ignoreNulls);
        EXPECT_EQ((r.flags & jet::idxflag::kRequired) != 0, s.required || s.primaryKey);
    }

    // 63 + 12R + 25C + names + 52R + 28L + index names + 10V + 2, with R = L.
    std::size_t expected = 63 + 2;
    // Each column takes 25 bytes, plus 2 for the name length, 2 per name character, and 10 more
    // for Memo or OLE. So ID gives 25 + 2 + 4 = 31 and M gives 25 + 2 + 2 + 10 = 39.
    for (const jet::ColumnSpec& c : design.columns)
        expected += 25 + 2 + 2 * c.name.size() + (c.type == ColumnType::Memo || c.type == ColumnType::Ole ? 10 : 0);
    // Each index takes a real part (12 + 52), a logical part (28) and its name. So PrimaryKey
    // gives 12 + 52 + 28 + 2 + 20 = 114.
    for (const jet::IndexSpec& x : design.indexes)
        expected += 12 + 52 + 28 + 2 + 2 * x.name.size();
    EXPECT_EQ(def->definitionLength(), expected);
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(CreateTable, CatalogAndPermissionRowsFollowTheDatabaseObjects)
{
    jet::TableSpec design = jetcreate::allTypesSpec();
    // A fixed creation time, so DateCreate can be compared exactly.
    design.created = 45366.75;  // 2024-03-15 18:00
    create(design);
    jet::Database db = jet::Database::open(path);
    // The catalog Id of a table is the page number of its definition, as the comparison below
    // requires.
    const std::int32_t tdef = static_cast<std::int32_t>(db.tableDef("AllTypes")->firstPage());
    int catalogRows = 0;
    // Scans the whole catalog, so a duplicated row for the name would show up as a count above 1.
    for (jet::Cursor c = db.openCursor("MSysObjects"); !c.atEnd(); c.moveNext()) {
        if (c.field("Name").toText() != "AllTypes")
            continue;
        ++catalogRows;
        EXPECT_EQ(c.field("Id").toInt32(), tdef);
        EXPECT_EQ(c.field("ParentId").toInt32(), 0x0F000001);  // the Tables container
        EXPECT_EQ(c.field("Type").toInt32(), 1);
        EXPECT_EQ(c.field("Flags").toInt32(), 0);
        EXPECT_EQ(c.field("DateCreate"), Value::dateTime(45366.75));
        EXPECT_EQ(c.field("Owner"), Value::binary({0x64, 0x8B}));  // the owner of MSysDb
    }
    EXPECT_EQ(catalogRows, 1);
    // Permission rows are matched to the table by ObjectId, which is the same definition page
    // number.
    std::vector<jet::Blob> sids;
    for (jet::Cursor c = db.openCursor("MSysACEs"); !c.atEnd(); c.moveNext())
        if (c.field("ObjectId").toInt32() == tdef) {
            sids.push_back(c.field("SID").asBinary());
            EXPECT_EQ(c.field("ACM").toInt32(), 0xFFFFF);
            EXPECT_EQ(c.field("FInheritable"), Value::boolean(false));
        }
    // One row for each identity the Tables container lists.
    EXPECT_EQ(sids, (std::vector<jet::Blob>{{0x65, 0x8E}, {0x64, 0x8B}, {0x65, 0x8B}}));
    // Row counts for the whole catalog and permission tables after one create. An extra or missing
    // row anywhere changes them.
    EXPECT_EQ(db.tableDef("MSysObjects")->rowCount(), 9u);
    EXPECT_EQ(db.tableDef("MSysACEs")->rowCount(), 19u);
}

TEST_F(CreateTable, RowsGoInThroughTheRecordsetWithIndexesKept)
{
    create(jetcreate::allTypesSpec());
    {
        jet::Connection db = jet::Connection::open(path);
        jet::Recordset rs = db.openRecordset("AllTypes");
        // Turns off the sync after each update for the 300-row loop.
        rs.setSyncEachUpdate(false);
        for (int i = 0; i < 300; ++i) {
            rs.addNew();
            rs.setField("Flag", Value::boolean(i % 2 == 0));
            rs.setField("B", Value::byte(static_cast<std::uint8_t>(i % 256)));
            rs.setField("I", Value::int16(static_cast<std::int16_t>(-i)));
            rs.setField("L", Value::int32(i * 1000));
            rs.setField("C", Value::currency(i * 12345));
            rs.setField("S", Value::single(0.5f * static_cast<float>(i)));
            rs.setField("D", Value::dbl(i / 4.0));
            rs.setField("T", Value::dateTime(45000 + i / 24.0));
            rs.setField("Bin", Value::binary({1, 2, static_cast<std::uint8_t>(i % 256)}));
            rs.setField("Txt", Value::text("Zeile " + std::to_string(i) + " é"));
            rs.setField("Plain", Value::text("p" + std::to_string(i)));
            // The OLE size is i * 7, so row 0 gets an empty value. The read below accepts null for
            // that row.
            rs.setField("Ole", Value::binary(jet::Blob(static_cast<std::size_t>(i * 7), 0xAB)));
            rs.setField("M", Value::text(std::string(static_cast<std::size_t>(i * 11), 'm')));
            rs.update();
        }
        // The unique index (Txt, L) was built with the table and is enforced.
        rs.addNew();
        // Txt and L equal row 7's values, so the unique index on (Txt, L) must refuse this row.
        rs.setField("Txt", Value::text("Zeile 7 é"));
        rs.setField("L", Value::int32(7000));
        // A byte snapshot of the file: the refused update must leave it untouched.
        const auto before = jetwrite::fileBytes(path);
        try {
            rs.update();
            FAIL() << "a duplicate key was stored";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kDuplicateKey);
        }
        EXPECT_EQ(jetwrite::fileBytes(path), before);
    }
    jet::Database db = jet::Database::open(path);
    EXPECT_EQ(db.tableDef("AllTypes")->rowCount(), 300u);
    // 300 rows numbered 1 to 300 leave the counter at 300.
    EXPECT_EQ(db.tableDef("AllTypes")->autoNumber(), 300u);
    int i = 0;
    // Rows come back in insertion order, so i matches the loop that wrote them.
    for (jet::Cursor c = db.openCursor("AllTypes"); !c.atEnd(); c.moveNext(), ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.field("ID"), Value::int32(i + 1));
        EXPECT_EQ(c.field("Flag"), Value::boolean(i % 2 == 0));
        EXPECT_EQ(c.field("C"), Value::currency(i * 12345));
        EXPECT_EQ(c.field("Txt"), Value::text("Zeile " + std::to_string(i) + " é"));
        EXPECT_EQ(c.field("Ole").isNull() ? 0u : c.field("Ole").asBinary().size(), static_cast<std::size_t>(i * 7));
        EXPECT_EQ(c.field("M").toText().size(), static_cast<std::size_t>(i * 11));
        // G was never set, so it reads as null.
        EXPECT_TRUE(c.field("G").isNull());
    }
    EXPECT_EQ(i, 300);
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
}

TEST_F(CreateTable, FilledByBwstoolAndCheckedClean)
{
    // bwstool adds 500 rows in a separate process, and its own check must then exit with status 0.
    create(jetcreate::allTypesSpec());
    int status = -1;
    const std::string quoted = "'" + path + "'";
    // 2>&1 folds stderr into the captured output that is shown on failure.
    std::string out =
        korvex::test::runCommand(jetcreate::bwstool() + " fill " + quoted + " AllTypes 500 --no-sync 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    out = korvex::test::runCommand(jetcreate::bwstool() + " check " + quoted + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    jet::Database db = jet::Database::open(path);
    std::size_t rows = 0;
    for (jet::Cursor c = db.openCursor("AllTypes"); !c.atEnd(); c.moveNext())
        ++rows;
    EXPECT_EQ(rows, 500u);
    // 500 autonumbered rows leave the counter at 500.
    EXPECT_EQ(db.tableDef("AllTypes")->autoNumber(), 500u);
}

// One refused design: the case name for the trace, the expected error number, and the change
// applied to a fresh all-types design.
struct Refusal {
    const char* name;
    int error;
    std::function<void(jet::TableSpec&)> change;
};

TEST_F(CreateTable, RefusedDesignsLeaveTheFileAsItWas)
{
    // The Existing table gives the name-clash cases a table to clash with.
    create(jetcreate::allTypesSpec("Existing"));
    const Refusal cases[] = {
        {"same name in other case", jet::err::kTableExists, [](jet::TableSpec& t) { t.name = "EXISTING"; }},
        {"system table name", jet::err::kTableExists, [](jet::TableSpec& t) { t.name = "MSysObjects"; }},
        {"full stop in table name", jet::err::kBadName, [](jet::TableSpec& t) { t.name = "a.b"; }},
        {"bracket in field name", jet::err::kBadName, [](jet::TableSpec& t) { t.columns[2].name = "x[1]"; }},
        {"leading space", jet::err::kBadName, [](jet::TableSpec& t) { t.name = " T"; }},
        {"65 characters", jet::err::kBadName, [](jet::TableSpec& t) { t.name = std::string(65, 'x'); }},
        {"field twice", jet::err::kDuplicateField, [](jet::TableSpec& t) { t.columns[3].name = "b"; }},
        {"index twice", jet::err::kDuplicateField, [](jet::TableSpec& t) { t.indexes[2].name = "txtl"; }},
        {"no columns", jet::err::kBadTableDesign, [](jet::TableSpec& t) { t.columns.clear(), t.indexes.clear(); }},
        {"text of 256", jet::err::kBadTableDesign, [](jet::TableSpec& t) { t.columns[10].size = 256; }},
        {"autonumber on text", jet::err::kBadTableDesign, [](jet::TableSpec& t) { t.columns[10].autoNumber = true; }},
        {"two autonumbers", jet::err::kBadTableDesign, [](jet::TableSpec& t) { t.columns[4].autoNumber = true; }},
        {"two primary keys", jet::err::kBadTableDesign, [](jet::TableSpec& t) { t.indexes[2].primaryKey = true; }},
        {"index on memo", jet::err::kBadTableDesign, [](jet::TableSpec& t) { t.indexes[2].columns = {{"M"}}; }},
        {"index on OLE", jet::err::kBadTableDesign, [](jet::TableSpec& t) { t.indexes[2].columns = {{"Ole"}}; }},
        {"index on missing field", jet::err::kBadTableDesign,
         [](jet::TableSpec& t) { t.indexes[2].columns = {{"Nope"}}; }},
        {"11 index columns", jet::err::kBadTableDesign,
         [](jet::TableSpec& t) { t.indexes[2].columns = std::vector<jet::IndexColumnSpec>(11, {"D"}); }},
        {"fixed fields past a page", jet::err::kBadTableDesign,
         [](jet::TableSpec& t) {
             for (int i = 0; i < 235; ++i)  // 251 columns, 4067 bytes of fixed fields
                 t.columns.push_back({"Dec" + std::to_string(i), ColumnType::Decimal});
         }},
        {"unknown type", jet::err::kBadTableDesign,
         [](jet::TableSpec& t) { t.columns[2].type = ColumnType::Unknown0D; }},
        {"name outside the sort order", jet::err::kBadName,  // beyond the Basic Multilingual Plane
         [](jet::TableSpec& t) { t.name = "T\xF0\x9F\x98\x80"; }},
    };
    // Taken once, after Existing was created. Each case must leave the file byte for byte as it
    // was, so a refusal that wrote anything would also break each later case.
    const auto before = jetwrite::fileBytes(path);
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        // Each case changes its own copy of the design, so no change carries over to the next
        // case.
        jet::TableSpec design = jetcreate::allTypesSpec("Fresh");
        r.change(design);
        try {
            create(design);
            ADD_FAILURE() << "created";
        } catch (const jet::Error& e) {
            // The description is printed when the error number is wrong.
            EXPECT_EQ(e.number(), r.error) << e.description();
        }
        EXPECT_EQ(jetwrite::fileBytes(path), before);
    }
}

TEST_F(CreateTable, ManyTablesAndADefinitionOverSeveralPages)
{
    // Past page 512 the index and table maps can no longer start at page 0.
    for (int i = 0; i < 130; ++i) {
        // 130 tables with two indexes each make the catalog and the file grow.
        jet::TableSpec t;
        t.name = "Table " + std::to_string(i);
        t.columns = {{"ID", ColumnType::Long, 0, true}, {"Name", ColumnType::Text, 30}};
        t.indexes = {{"PrimaryKey", {{"ID"}}, true}, {"Name", {{"Name"}}}};
        create(t);
    }
    jet::TableSpec wide;
    wide.name = "Wide";
    for (int i = 0; i < 200; ++i)
        wide.columns.push_back({"A rather long column name number " + std::to_string(i),
                                i % 2 == 0 ? ColumnType::Long : ColumnType::Text, 20});
    // Indexes on the first and last columns reference both ends of the long definition.
    wide.indexes = {{"First", {{wide.columns[0].name}}}, {"Last", {{wide.columns[199].name}}}};
    create(wide);

    {
        jet::Connection db = jet::Connection::open(path);
        // The Wide definition takes more than two pages.
        ASSERT_GT(db.database().tableDef("Wide")->pages().size(), 2u);
        for (const char* table : {"Table 0", "Table 129", "Wide"}) {
            jet::Recordset rs = db.openRecordset(table);
            rs.addNew();
            // Column 1 is Name in the small tables and the first Text column in Wide, so a text
            // value fits each of them.
            rs.setField(rs.tableDef().columns()[1].name, Value::text("x"));
            rs.update();
        }
    }
    jet::Database db = jet::Database::open(path);
    // Confirms that the file has grown past page 512.
    EXPECT_GT(db.source().pageCount(), 520u);
    EXPECT_EQ(db.tableNames().size(), 131u);
    EXPECT_EQ(db.tableDef("Wide")->columns().size(), 200u);
    // The first row added to Table 129 got autonumber 1.
    EXPECT_EQ(db.openCursor("Table 129").field("ID"), Value::int32(1));
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST(CreateTableInExistingFile, TakesTheFilesOwnerAndIdentities)
{
    // The test works on a copy, so the source file stays unchanged.
    jetwrite::TempCopy copy("event-numeric.bws");
    jet::Value owner;
    std::vector<jet::Blob> containerSids;
    {
        jet::Database db = jet::Database::open(copy.path());
        std::int32_t tablesId = 0;
        // The owner comes from the MSysDb row, and the container id from the row named Tables with
        // Type 3.
        for (jet::Cursor c = db.openCursor("MSysObjects"); !c.atEnd(); c.moveNext()) {
            if (c.field("Name").toText() == "MSysDb")
                owner = c.field("Owner");
            if (c.field("Name").toText() == "Tables" && c.field("Type").toInt32() == 3)
                tablesId = c.field("Id").toInt32();
        }
        for (jet::Cursor c = db.openCursor("MSysACEs"); !c.atEnd(); c.moveNext())
            if (c.field("ObjectId").toInt32() == tablesId)
                containerSids.push_back(c.field("SID").asBinary());
        // Both values must be found, or the later comparisons would pass against nothing.
        ASSERT_FALSE(owner.isNull());
        ASSERT_FALSE(containerSids.empty());
        // Created through the same Database object that was just read, and visible in it at once.
        jet::createTable(db, jetcreate::allTypesSpec("Extra"));
        EXPECT_EQ(db.tableNames().back(), "Extra");
    }
    {
        jet::Connection db = jet::Connection::open(copy.path());
        jet::Recordset rs = db.openRecordset("Extra");
        // One row is added, so the autonumber can be checked after reopening.
        rs.addNew();
        rs.setField("Txt", jet::Value::text("one"));
        rs.update();
    }
    jet::Database db = jet::Database::open(copy.path());
    const std::int32_t tdef = static_cast<std::int32_t>(db.tableDef("Extra")->firstPage());
    for (jet::Cursor c = db.openCursor("MSysObjects"); !c.atEnd(); c.moveNext())
        if (c.field("Id").toInt32() == tdef) {
            // The owner must equal the one read from MSysDb.
            EXPECT_EQ(c.field("Owner"), owner);
        }
    std::vector<jet::Blob> sids;
    for (jet::Cursor c = db.openCursor("MSysACEs"); !c.atEnd(); c.moveNext())
        if (c.field("ObjectId").toInt32() == tdef)
            sids.push_back(c.field("SID").asBinary());
    // The same identities, in the same order as the container lists them.
    EXPECT_EQ(sids, containerSids);
    // The seven user tables of the copied file plus Extra.
    EXPECT_EQ(db.tableNames().size(), 8u);
    // The first row of the new table got autonumber 1.
    EXPECT_EQ(db.openCursor("Extra").field("ID"), jet::Value::int32(1));
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
}

}  // namespace
