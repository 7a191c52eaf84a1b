// Created files as mdbtools (an independent reader) sees them: table lists,
// mdb-schema's types, sizes and index columns, and mdb-export's rows.

#include "CreateFixture.h"

#include "jet/Connection.h"
#include "jet/CreateDatabase.h"
#include "tools/eventmaker/Movement.h"

#include "support/MdbTools.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using jet::ColumnType;
using jet::Value;
using korvex::test::runChecked;
using Rows = korvex::test::MdbRows;


// Each piece is searched for as a substring on its own, so the order of the pieces and the text
// around them don't matter. Each missing piece is reported together with the whole text.
void expectContains(const std::string& text, const std::vector<std::string>& pieces)
{
    for (const std::string& p : pieces)
        EXPECT_NE(text.find(p), std::string::npos) << "missing: " << p << "\nin:\n" << text;
}

// Each test here runs mdbtools commands against a file that this engine wrote.
class CreateInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp means machines without mdbtools report these tests as skipped rather
        // than failed.
        if (!korvex::test::haveMdbTools())
            GTEST_SKIP() << "mdbtools is not installed";
    }
    // Each test gets its own folder, which is removed with the fixture.
    jetcreate::TempFolder folder;
};

TEST_F(CreateInterop, TableOfEveryTypeThroughMdbSchemaAndMdbExport)
{
    const std::string path = folder.file("types.mdb");
    jet::createDatabase(path);
    {
        // The inner scope closes the database before mdbtools reads the file.
        jet::Database db = jet::Database::open(path);
        jet::createTable(db, jetcreate::allTypesSpec());
    }
    // -S adds the system tables to the list. The new table must come after the four catalog tables
    // that the new database already holds.
    EXPECT_EQ(korvex::test::nonEmptyLines(runChecked("mdb-tables -1 -S '" + path + "'")),
              (std::vector<std::string>{"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships", "AllTypes"}));
    EXPECT_EQ(korvex::test::mdbExportAsStored(path, "AllTypes").size(), 1u);  // the header line: an empty table

    {
        // Rows go in through the recordset, again in a scope of their own, so it is closed before
        // the export.
        jet::Connection db = jet::Connection::open(path);
        jet::Recordset rs = db.openRecordset("AllTypes");
        // The two rows differ in Flag, L and Txt, so the second row can be told from the first.
        for (int i = 1; i <= 2; ++i) {
            rs.addNew();
            rs.setField("Flag", Value::boolean(i == 1));
            rs.setField("B", Value::byte(200));
            rs.setField("I", Value::int16(-1234));
            rs.setField("L", Value::int32(i * 100000));
            // Currency counts ten-thousandths: 123450 / 10000 = 12.345, the value checked after
            // the export.
            rs.setField("C", Value::currency(123450));
            rs.setField("S", Value::single(0.25f));
            rs.setField("D", Value::dbl(-2.5));
            // The .75 is 18 hours into the day, which the export must print as the time of day.
            rs.setField("T", Value::dateTime(45366.75));
            rs.setField("Bin", Value::binary({0xCA, 0xFE}));
            rs.setField("Txt", Value::text(i == 1 ? "Zoë Müller" : "Ørsted"));
            rs.setField("Plain", Value::text("plain"));
            // The memo holds 5000 characters, and the export must return all of them unchanged.
            rs.setField("M", Value::text(std::string(5000, 'm')));
            // An unscaled 1234 with scale 2 is 12.34, the value checked after the export.
            rs.setField("Dec", Value::decimal(jet::Decimal{false, {0, 0, 0, 1234}, 2}));
            rs.update();
        }
    }

    // The postgres backend gives the type names and index syntax that the expected lines use. Each
    // expected line has three tabs between the quoted name and its type.
    const std::string schema = runChecked("mdb-schema -T AllTypes '" + path + "' postgres");
    expectContains(schema, {
                               "\"id\"\t\t\tSERIAL",
                               "\"flag\"\t\t\tBOOLEAN NOT NULL",
                               "\"b\"\t\t\tSMALLINT",
                               "\"i\"\t\t\tINTEGER",
                               "\"c\"\t\t\tNUMERIC(15,2)",
                               "\"s\"\t\t\tREAL",
                               "\"d\"\t\t\tDOUBLE PRECISION",
                               "\"t\"\t\t\tTIMESTAMP WITHOUT TIME ZONE",
                               "\"bin\"\t\t\tBYTEA",
                               "\"txt\"\t\t\tVARCHAR (40)",
                               "\"plain\"\t\t\tVARCHAR (10)",
                               "\"ole\"\t\t\tBYTEA",
                               "\"m\"\t\t\tTEXT",
                               "\"g\"\t\t\tUUID",
                               "\"dec\"\t\t\tNUMERIC (10, 2)",
                               "PRIMARY KEY (\"id\")",
                               "CREATE UNIQUE INDEX \"alltypes_txtl_idx\" ON \"alltypes\" (\"txt\", \"l\" DESC)",
                               "CREATE INDEX \"alltypes_d_idx\" ON \"alltypes\" (\"d\")",
                               "CREATE INDEX \"alltypes_flagt_idx\" ON \"alltypes\" (\"flag\", \"t\" DESC)",
                               "CREATE INDEX \"alltypes_c_idx\" ON \"alltypes\" (\"c\")",
                           });

    // The export holds the header line plus the two added rows.
    const Rows rows = korvex::test::mdbExportAsStored(path, "AllTypes");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"ID", "Flag", "B", "I", "L", "C", "S", "D", "T", "Bin", "Txt",
                                                  "Plain", "Ole", "M", "G", "Dec"}));
    // Bin (9), Ole (12) and G (14) are not checked here. Ole and G were never set.
    const std::vector<std::string>& r = rows[1];
    ASSERT_EQ(r.size(), 16u);
    // ID was never set, so 1 comes from the autonumber.
    EXPECT_EQ(r[0], "1");
    // Booleans export as 1 and 0.
    EXPECT_EQ(r[1], "1");
    EXPECT_EQ(r[2], "200");
    EXPECT_EQ(r[3], "-1234");
    EXPECT_EQ(r[4], "100000");
    // Numbers are compared after parsing, so mdb-export's choice of digits doesn't matter.
    EXPECT_EQ(std::stod(r[5]), 12.345);
    EXPECT_EQ(std::stod(r[6]), 0.25);
    EXPECT_EQ(std::stod(r[7]), -2.5);
    EXPECT_EQ(r[8], "2024-03-15 18:00:00");
    EXPECT_EQ(r[10], "Zoë Müller");
    EXPECT_EQ(r[11], "plain");
    EXPECT_EQ(r[13], std::string(5000, 'm'));
    EXPECT_EQ(std::stod(r[15]), 12.34);
    EXPECT_EQ(rows[2][0], "2");
    EXPECT_EQ(rows[2][1], "0");
    EXPECT_EQ(rows[2][10], "Ørsted");
}

// Creates 130 small tables and one table of 200 columns, then reads back the table list and the
// wide table's schema through mdbtools.
TEST_F(CreateInterop, ManyTablesAndAWideTable)
{
    const std::string path = folder.file("many.mdb");
    jet::createDatabase(path);
    std::vector<std::string> names;
    {
        jet::Database db = jet::Database::open(path);
        for (int i = 0; i < 130; ++i) {
            names.push_back("Table " + std::to_string(i));
            jet::createTable(db, {names.back(),
                                  {{"ID", ColumnType::Long, 0, true}, {"Name", ColumnType::Text, 30}},
                                  {{"PrimaryKey", {{"ID"}}, true}, {"Name", {{"Name"}}}}});
        }
        // Columns alternate: even numbers are Long, odd numbers are Text(20). The size is given to
        // both, yet the Long columns must still show as INTEGER.
        jet::TableSpec wide{"Wide", {}, {}};
        for (int i = 0; i < 200; ++i)
            wide.columns.push_back({"A rather long column name number " + std::to_string(i),
                                    i % 2 == 0 ? ColumnType::Long : ColumnType::Text, 20});
        // Column 199 is odd, so the index is on a Text column at the far end of the definition.
        wide.indexes = {{"Last", {{wide.columns[199].name}}}};
        jet::createTable(db, wide);
        names.push_back("Wide");
    }
    // Without -S only user tables are listed, and they must come in the order they were created.
    EXPECT_EQ(korvex::test::nonEmptyLines(runChecked("mdb-tables -1 '" + path + "'")), names);
    const std::string schema = runChecked("mdb-schema -T Wide '" + path + "' postgres");
    std::size_t texts = 0;
    std::size_t longs = 0;
    // Counting the lines checks that each of the 200 columns came out with its own type: 100 of
    // each.
    for (const std::string& line : korvex::test::nonEmptyLines(schema)) {
        texts += line.find("VARCHAR (20)") != std::string::npos ? 1 : 0;
        longs += line.find("\tINTEGER") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(texts, 100u);
    EXPECT_EQ(longs, 100u);
    // The index line names the last column, so mdbtools has read the index past all 200 column
    // entries.
    expectContains(schema, {"(\"a rather long column name number 199\")"});
}

TEST_F(CreateInterop, MadeEventAgreesWithMdbExport)
{
    // The empty variant makes the default event. The second variant switches to text ids and a
    // Howell movement of 3 tables, 5 rounds and 3 sections.
    for (const char* variant : {"", " --ids text --movement howell --tables 3 --rounds 5 --sections 3"}) {
        SCOPED_TRACE(variant);
        // The -n or -t suffix keeps the two files apart.
        const std::string path = folder.file(std::string("event") + (*variant ? "-t" : "-n") + ".bws");
        // The tool's output must begin with "made".
        ASSERT_EQ(runChecked(jetcreate::bwstool() + " make-event '" + path + "'" + variant).find("made"), 0u);
        const bool howell = *variant != '\0';
        // The default is 2 sections of 7 tables, and the Howell variant gives 3 sections of 3
        // tables.
        const int sections = howell ? 3 : 2;
        const int tables = howell ? 3 : 7;
        // Expected rows: one per section, one per table across all sections, five player names and
        // four player numbers per table, and no received data. The export adds a header line,
        // hence count + 1.
        const std::map<std::string, std::size_t> counts = {
            {"Section", sections},          {"Tables", sections * tables}, {"Settings", 1},
            {"PlayerNames", 5 * sections * tables}, {"PlayerNumbers", 4 * sections * tables}, {"ReceivedData", 0}};
        for (const auto& [table, count] : counts)
            EXPECT_EQ(korvex::test::mdbExportAsStored(path, table).size(), count + 1) << table;

        Rows expected;
        // The expected movement is rebuilt with the same generator for each section, with 5 rounds
        // for Howell and 7 for Mitchell.
        const auto kind = howell ? korvex::maker::MovementKind::Howell : korvex::maker::MovementKind::Mitchell;
        for (int s = 1; s <= sections; ++s)
            for (const auto& m : korvex::maker::makeMovement(kind, tables, howell ? 5 : 7, 3))
                expected.push_back({std::to_string(s), std::to_string(m.table), std::to_string(m.round),
                                    std::to_string(m.nsPair), std::to_string(m.ewPair), std::to_string(m.lowBoard),
                                    std::to_string(m.highBoard)});
        const Rows exported = korvex::test::mdbExportAsStored(path, "RoundData");
        ASSERT_EQ(exported.size(), expected.size() + 1);
        // Header names are mapped to positions, so the comparison doesn't depend on the column
        // order mdb-export uses.
        std::map<std::string, std::size_t> at;
        for (std::size_t i = 0; i < exported[0].size(); ++i)
            at[exported[0][i]] = i;
        // Rows must come out in the order they were built: section by section, and within a
        // section in the movement's order.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::vector<std::string> got;
            for (const char* f : {"Section", "Table", "Round", "NSPair", "EWPair", "LowBoard", "HighBoard"})
                got.push_back(exported[i + 1].at(at.at(f)));
            EXPECT_EQ(got, expected[i]) << "row " << i;
        }

        // The type of the id column follows --ids: text ids give VARCHAR (4), and the default
        // gives INTEGER.
        expectContains(runChecked("mdb-schema '" + path + "' postgres"),
                       {"CREATE UNIQUE INDEX \"tables_sectiontable_idx\" ON \"tables\" (\"section\", \"table\")",
                        "PRIMARY KEY (\"section\", \"table\", \"direction\")",
                        "CREATE INDEX \"receiveddata_sectiontableroundboard_idx\" ON \"receiveddata\" (\"section\", "
                        "\"table\", \"round\", \"board\")",
                        std::string("\"id\"\t\t\t") + (howell ? "VARCHAR (4)" : "INTEGER")});
    }
}

TEST_F(CreateInterop, PlayerDatabaseThroughMdbExport)
{
    const std::string path = folder.file("BMPlayerDB.mdb");
    // 250 players must export as 250 rows under the listed header, with distinct IDs.
    runChecked(jetcreate::bwstool() + " make-players '" + path + "' --players 250");
    const Rows rows = korvex::test::mdbExportAsStored(path, "PlayerNameDatabase");
    ASSERT_EQ(rows.size(), 251u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"ID", "Name", "Club", "Grade", "Joined"}));
    // A set collapses repeats, so a size of 250 means no ID occurs twice.
    std::set<std::string> ids;
    for (std::size_t i = 1; i < rows.size(); ++i)
        ids.insert(rows[i][0]);
    EXPECT_EQ(ids.size(), 250u);
}

}  // namespace
