// bwstool make-event and make-players: the files they make, read back with
// this engine; the movement's rows; the same rows for the same seed; a made
// event taking rows from bwstool fill; usage errors.

#include "CreateFixture.h"

#include "jet/Check.h"
#include "jet/Database.h"
#include "tools/eventmaker/Movement.h"

#include "../jetwrite/WriteFixture.h"
#include "support/MdbTools.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using jet::Value;
using korvex::maker::MovementKind;

// Runs bwstool through the shell with these arguments. The 2>&1 folds the tool's error output into
// the captured text, so a failing assertion can print the tool's own message. Returns the exit
// status; when out is given, it also receives the text.
int run(const std::string& args, std::string* out = nullptr)
{
    int status = -1;
    const std::string text = korvex::test::runCommand(jetcreate::bwstool() + " " + args + " 2>&1", &status);
    if (out != nullptr)
        *out = text;
    return status;
}

// Counts each table's rows by walking a cursor to its end. The std::map orders the tables by name,
// so comparing two results ignores the order tableNames gives.
std::map<std::string, std::size_t> rowCounts(jet::Database& db)
{
    std::map<std::string, std::size_t> counts;
    for (const std::string& t : db.tableNames()) {
        std::size_t n = 0;
        for (jet::Cursor c = db.openCursor(t); !c.atEnd(); c.moveNext())
            ++n;
        counts[t] = n;
    }
    return counts;
}

// RoundData as (section, table, round, ns, ew, low, high), in stored order.
std::vector<std::vector<std::string>> roundRows(jet::Database& db)
{
    std::vector<std::vector<std::string>> rows;
    for (jet::Cursor c = db.openCursor("RoundData"); !c.atEnd(); c.moveNext()) {
        std::vector<std::string> row;
        for (const char* f : {"Section", "Table", "Round", "NSPair", "EWPair", "LowBoard", "HighBoard"})
            row.push_back(c.field(f).toText());
        rows.push_back(row);
    }
    return rows;
}

// Builds the RoundData the tool is expected to write: makeMovement's seatings, repeated for each
// section from 1 to sections, section by section, in roundRows' field order. A plain vector
// comparison therefore checks both the values and the stored order. For example, 2 sections of a
// 7-table, 7-round Mitchell give 2 × 49 = 98 rows.
std::vector<std::vector<std::string>> expectedRoundRows(MovementKind kind, int sections, int tables, int rounds,
                                                        int boards)
{
    std::vector<std::vector<std::string>> rows;
    for (int s = 1; s <= sections; ++s)
        for (const korvex::maker::Seating& r : korvex::maker::makeMovement(kind, tables, rounds, boards))
            rows.push_back({std::to_string(s), std::to_string(r.table), std::to_string(r.round),
                            std::to_string(r.nsPair), std::to_string(r.ewPair), std::to_string(r.lowBoard),
                            std::to_string(r.highBoard)});
    return rows;
}

// Running make-event with no options must give 2 sections of 7 tables (14 Tables rows) and a
// Mitchell of 7 rounds with 3 boards per round. PlayerNumbers holds 14 tables × 4 seats = 56 rows,
// and ReceivedData starts empty.
TEST(MakeEvent, DefaultsGiveTwoMitchellSectionsOfSevenTables)
{
    jetcreate::TempFolder folder;
    const std::string path = folder.file("event.bws");
    // The path is wrapped in single quotes so the shell passes it as one argument.
    ASSERT_EQ(run("make-event '" + path + "'"), 0);
    {
        jet::Database db = jet::Database::open(path);
        // The tables are listed in the order this layout creates them; the Howell test shows that
        // the text layout uses another order.
        EXPECT_EQ(db.tableNames(), (std::vector<std::string>{"Section", "Tables", "RoundData", "Settings",
                                                              "PlayerNames", "PlayerNumbers", "ReceivedData"}));
        EXPECT_EQ(rowCounts(db), (std::map<std::string, std::size_t>{{"Section", 2},
                                                                      {"Tables", 14},
                                                                      {"RoundData", 98},
                                                                      {"Settings", 1},
                                                                      {"PlayerNames", 70},
                                                                      {"PlayerNumbers", 56},
                                                                      {"ReceivedData", 0}}));
        EXPECT_EQ(roundRows(db), expectedRoundRows(MovementKind::Mitchell, 2, 7, 7, 3));
        EXPECT_EQ(db.tableDef("Section")->findColumn("ID")->type, jet::ColumnType::Long);

        // openCursor already stands on the first row, as roundRows relies on. After one moveNext
        // this reads the second section: ID 2, letter B, 7 tables.
        jet::Cursor section = db.openCursor("Section");
        section.moveNext();
        EXPECT_EQ(section.field("ID"), Value::int32(2));
        EXPECT_EQ(section.field("Letter"), Value::text("B"));
        EXPECT_EQ(section.field("Tables"), Value::int16(7));
        // With the default names BM2NameSource is 0; the Howell test's --names nbo gives 1.
        EXPECT_EQ(db.openCursor("Settings").field("BM2NameSource"), Value::int16(0));
        EXPECT_EQ(db.openCursor("Tables").field("UpdateFromRound"), Value::int16(0));

        // The first eight directions show that each table's four seats are stored in N, E, S, W
        // order, here for the first two tables. Number is empty text here, but null in the Howell
        // case.
        std::string directions;
        for (jet::Cursor c = db.openCursor("PlayerNumbers"); !c.atEnd(); c.moveNext()) {
            directions += c.field("Direction").toText();
            EXPECT_EQ(c.field("Number"), Value::text(""));
            EXPECT_EQ(c.field("Processed"), Value::boolean(true));
        }
        EXPECT_EQ(directions.substr(0, 8), "NESWNESW");
        // All 70 PlayerNames IDs must be distinct, each strID must equal its ID as text, and no
        // name may be empty.
        std::set<std::int32_t> ids;
        for (jet::Cursor c = db.openCursor("PlayerNames"); !c.atEnd(); c.moveNext()) {
            ids.insert(c.field("ID").toInt32());
            EXPECT_EQ(c.field("strID").toText(), c.field("ID").toText());
            EXPECT_FALSE(c.field("Name").toText().empty());
        }
        EXPECT_EQ(ids.size(), 70u);
        // checkDatabase returns a list of problems, so an empty list means the file passed every
        // check.
        EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
    }

    // The scoring side's rows go in through the ordinary writer; autonumbers start at 1.
    std::string out;
    // fill adds 300 ReceivedData rows to the file make-event left behind, and check must still
    // pass afterwards. The first ID being 1 shows that the autonumber counter was left at its
    // start.
    ASSERT_EQ(run("fill '" + path + "' ReceivedData 300 --no-sync", &out), 0) << out;
    ASSERT_EQ(run("check '" + path + "'", &out), 0) << out;
    jet::Database db = jet::Database::open(path);
    EXPECT_EQ(db.openCursor("ReceivedData").field("ID"), Value::int32(1));
    EXPECT_EQ(db.tableDef("ReceivedData")->rowCount(), 300u);
}

// Three sections of 4 tables give 12 Tables rows and 12 × 4 = 48 PlayerNumbers rows; PlayerNames
// holds exactly the 12 players asked for.
TEST(MakeEvent, HowellWithTextIdentifiersAndNboNames)
{
    jetcreate::TempFolder folder;
    const std::string path = folder.file("howell.bws");
    std::string out;
    ASSERT_EQ(run("make-event '" + path +
                      "' --sections 3 --tables 4 --rounds 5 --boards 2 --movement howell --ids text --names nbo"
                      " --players 12 --seed 77",
                  &out),
              0)
        << out;
    jet::Database db = jet::Database::open(path);
    EXPECT_EQ(db.tableNames().front(), "Settings");  // the text layout creates its tables in another order
    // With --ids text, Section.ID is a Text column, and section 1 stores the text "1".
    EXPECT_EQ(db.tableDef("Section")->findColumn("ID")->type, jet::ColumnType::Text);
    EXPECT_FALSE(db.tableDef("PlayerNames")->findColumn("Name")->compressedUnicode());
    EXPECT_EQ(roundRows(db), expectedRoundRows(MovementKind::Howell, 3, 4, 5, 2));
    EXPECT_EQ(db.openCursor("Section").field("ID"), Value::text("1"));
    EXPECT_EQ(db.openCursor("Settings").field("BM2NameSource"), Value::int16(1));
    EXPECT_TRUE(db.openCursor("PlayerNumbers").field("Number").isNull());
    const auto counts = rowCounts(db);
    EXPECT_EQ(counts.at("PlayerNames"), 12u);
    EXPECT_EQ(counts.at("PlayerNumbers"), 48u);
    EXPECT_EQ(counts.at("Tables"), 12u);
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
}

// Two runs with the same seed and options must export every table identically. Only PlayerNames is
// required to differ between seed 5 and seed 6; the other tables are not compared across seeds.
TEST(MakeEvent, SameSeedSameRowsOtherSeedOtherPlayers)
{
    jetcreate::TempFolder folder;
    // The leading space is needed because these options are appended straight after the seed
    // value.
    const std::string options = " --sections 1 --tables 5 --rounds 5 --players 40";
    ASSERT_EQ(run("make-event '" + folder.file("a.bws") + "' --seed 5" + options), 0);
    ASSERT_EQ(run("make-event '" + folder.file("b.bws") + "' --seed 5" + options), 0);
    ASSERT_EQ(run("make-event '" + folder.file("c.bws") + "' --seed 6" + options), 0);
    for (const char* table :
         {"Section", "Tables", "RoundData", "Settings", "PlayerNames", "PlayerNumbers", "ReceivedData"}) {
        SCOPED_TRACE(table);
        std::string a, b, c;
        ASSERT_EQ(run("export '" + folder.file("a.bws") + "' " + table, &a), 0);
        ASSERT_EQ(run("export '" + folder.file("b.bws") + "' " + table, &b), 0);
        ASSERT_EQ(run("export '" + folder.file("c.bws") + "' " + table, &c), 0);
        EXPECT_EQ(a, b);
        if (std::string(table) == "PlayerNames") {
            EXPECT_NE(a, c);
        }
    }
}

// Each bad command must exit with its code: 2 for a usage error, 1 when the target file already
// exists. After every case, new.bws must not exist and taken.bws must keep exactly its bytes.
TEST(MakeEvent, BadUsageChangesNothing)
{
    jetcreate::TempFolder folder;
    const std::string taken = folder.file("taken.bws");
    // taken.bws is made by make-players, and its bytes are recorded so that any later write to it
    // shows.
    ASSERT_EQ(run("make-players '" + taken + "' --players 3"), 0);
    const auto before = jetwrite::fileBytes(taken);
    const std::pair<std::string, int> cases[] = {
        {"make-event", 2},
        {"make-event --tables 3", 2},
        {"make-event NEW --rounds 8", 2},  // a Mitchell of 7 tables has 7 rounds at most
        {"make-event NEW --movement swiss", 2},
        {"make-event NEW --tables x", 2},
        {"make-event NEW --sections 79", 2},
        {"make-event NEW --boards 40", 2},  // boards would pass 255
        {"make-event NEW --seed", 2},
        {"make-event NEW --colour red", 2},
        {"make-players NEW --players -1", 2},
        {"make-event TAKEN", 1},
        {"make-players TAKEN", 1},
    };
    // Structured binding by value copies each case, so replacing text in args leaves cases
    // unchanged.
    for (auto [args, code] : cases) {
        SCOPED_TRACE(args);
        // Only the first occurrence of NEW or TAKEN is replaced, and no case holds more than one
        // of them.
        for (auto [word, file] : {std::pair{"NEW", folder.file("new.bws")}, std::pair{"TAKEN", taken}})
            if (auto at = args.find(word); at != std::string::npos)
                args.replace(at, std::string(word).size(), "'" + file + "'");
        std::string out;
        EXPECT_EQ(run(args, &out), code) << out;
        EXPECT_FALSE(std::filesystem::exists(folder.file("new.bws")));
        EXPECT_EQ(jetwrite::fileBytes(taken), before);
    }
}

// make-players with 300 players must write one table, PlayerNameDatabase. Its IDs must be distinct
// five-digit numbers from 10000 to 99999, and every name must contain ", ".
TEST(MakePlayers, DistinctNumbersAndNames)
{
    jetcreate::TempFolder folder;
    const std::string path = folder.file("BMPlayerDB.mdb");
    ASSERT_EQ(run("make-players '" + path + "' --players 300 --seed 3"), 0);
    jet::Database db = jet::Database::open(path);
    EXPECT_EQ(db.tableNames(), std::vector<std::string>{"PlayerNameDatabase"});
    std::set<std::int32_t> ids;
    std::size_t rows = 0;
    for (jet::Cursor c = db.openCursor("PlayerNameDatabase"); !c.atEnd(); c.moveNext(), ++rows) {
        const std::int32_t id = c.field("ID").toInt32();
        EXPECT_GE(id, 10000);
        EXPECT_LE(id, 99999);
        ids.insert(id);
        EXPECT_NE(c.field("Name").toText().find(", "), std::string::npos);
    }
    EXPECT_EQ(rows, 300u);
    EXPECT_EQ(ids.size(), 300u);
    // The first real index must have ID as its first column and its unique flag set.
    const jet::RealIndex& id = db.tableDef("PlayerNameDatabase")->realIndexes().at(0);
    EXPECT_EQ(id.columns.at(0).columnName, "ID");
    EXPECT_NE(id.flags & jet::idxflag::kUnique, 0);
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
}

}  // namespace
