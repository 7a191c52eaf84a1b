// bwstool fill appends rows that fit every table of the event files, unique
// indexes included, and of tables with enforced relationships, and leaves
// files that check clean and mdb-export reads.

#include "support/TempFolder.h"
#include "WriteFixture.h"
#include "fixtures/Relationships.h"
#include "jet/CreateTable.h"
#include "support/MdbTools.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using jetwrite::TempCopy;
using korvex::test::TempFolder;
using korvex::test::shellQuote;

// The bwstool binary in the build's KORVEX_BIN_DIR.
std::string bwstool() { return std::string(KORVEX_BIN_DIR) + "/bwstool"; }

// Pairs a fixture file with the table that fill appends to.
struct FillCase {
    const char* file;
    const char* table;
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, AppendsRowsThatCheckClean)
{
    const FillCase& c = GetParam();
    TempCopy file(c.file);
    const std::string tool = std::string(KORVEX_BIN_DIR) + "/bwstool";
    int status = -1;
    // Appends 300 rows with a fixed seed and --no-sync. Stderr is merged into the output so a
    // failure prints the tool's messages.
    const std::string out = korvex::test::runCommand(
        tool + " fill '" + file.path() + "' " + c.table + " 300 --seed 3 --no-sync 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    // Fill must print its throughput and page-write figures.
    EXPECT_NE(out.find("rows per second"), std::string::npos) << out;
    EXPECT_NE(out.find("page writes per row"), std::string::npos) << out;
    // An exit status of 0 from check is taken as a clean file.
    const std::string check = korvex::test::runCommand(tool + " check '" + file.path() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";
    // mdb-count prints the count followed by a newline; it must equal the exported rows minus the
    // header.
    const std::string count = korvex::test::runCommand("mdb-count '" + file.path() + "' " + c.table);
    const auto rows = korvex::test::mdbExportAsStored(file.path(), c.table);
    EXPECT_EQ(std::to_string(rows.size() - 1) + "\n", count);
    // Header plus the 300 appended rows; any rows the fixture already held can only raise this.
    EXPECT_GE(rows.size(), 301u);
}

INSTANTIATE_TEST_SUITE_P(EventTables, Fill,
                         ::testing::Values(FillCase{"event-numeric.bws", "ReceivedData"},
                                           FillCase{"event-numeric.bws", "Tables"},
                                           FillCase{"event-numeric.bws", "PlayerNumbers"},
                                           FillCase{"event-text.bws", "PlayerNumbers"},
                                           FillCase{"event-text.bws", "Section"},
                                           FillCase{"event-text.bws", "RoundData"},
                                           FillCase{"BMPlayerDB.mdb", "PlayerNameDatabase"}));

// Every filled row of Scores names a player and a round that exist, though
// its columns draw nothing but the parents' keys; its Decimal column holds
// values of its precision and scale, read alike by the engine and mdb-export.
TEST(FillRelated, RowsReferToExistingParentsAndDecimalsReadBack)
{
    // Each run builds its own relationship fixture in a fresh folder.
    TempFolder folder;
    const std::string path = folder.file("rel.mdb");
    fixtures::makeRelationships(path);
    int status = -1;
    const std::string out =
        korvex::test::runCommand(bwstool() + " fill " + shellQuote(path) + " Scores 300 --seed 5 --no-sync 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string check = korvex::test::runCommand(bwstool() + " check " + shellQuote(path) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";

    // Header: ScoreID PlayerID Section Round ClubID Points.
    const korvex::test::MdbRows scores = korvex::test::mdbExport(path, "Scores");
    // The header, three rows the fixture already holds, and the 300 filled rows.
    ASSERT_EQ(scores.size(), 1u + 3u + 300u);
    std::set<std::string> players;
    for (const auto& row : korvex::test::mdbExport(path, "Players"))
        players.insert(row.at(0));
    std::set<std::pair<std::string, std::string>> rounds;
    // A round is identified by the pair of its first two columns, matched against Section and
    // Round of each score.
    for (const auto& row : korvex::test::mdbExport(path, "Rounds"))
        rounds.insert({row.at(0), row.at(1)});
    std::set<std::string> sections;
    // Starts at 4 to skip the header and the fixture's three rows, so only filled rows are
    // checked.
    for (std::size_t i = 4; i < scores.size(); ++i) {
        const auto& row = scores[i];
        EXPECT_TRUE(players.count(row.at(1))) << "row " << i << " names player " << row.at(1);
        EXPECT_TRUE(rounds.count({row.at(2), row.at(3)})) << "row " << i << " names round " << row.at(2) << row.at(3);
        EXPECT_EQ(row.at(4), "10") << "the only club";
        sections.insert(row.at(2));
    }
    EXPECT_EQ(sections.size(), 2u) << "keys drawn from every parent row, not one";

    // The engine's reading of every Points value against mdb-export's.
    const std::string exported = korvex::test::runChecked(bwstool() + " export " + shellQuote(path) + " Scores");
    std::vector<std::string> ours;
    std::istringstream lines(exported);
    for (std::string line; std::getline(lines, line);)
        ours.push_back(line.substr(line.rfind('\t') + 1));
    // The output must have one line per mdb-export row, header included, so the two can be
    // compared index by index.
    ASSERT_EQ(ours.size(), scores.size());
    std::size_t beyond32Bits = 0, negative = 0;
    // Starts at 1 and so also compares the fixture's own rows.
    for (std::size_t i = 1; i < scores.size(); ++i) {
        const std::string& points = scores[i].at(5);
        EXPECT_EQ(points, ours[i]) << "row " << i;
        const std::size_t dot = points.find('.');
        ASSERT_NE(dot, std::string::npos) << points;
        EXPECT_EQ(points.size() - dot - 1, 4u) << points;  // the scale
        // Counts digits by dropping the dot and any sign. For example, "-12345.6789" has 11
        // characters and gives 9 digits.
        const std::size_t digits = points.size() - 1 - (points[0] == '-' ? 1 : 0);
        EXPECT_LE(digits, 18u) << points;  // the precision
        beyond32Bits += digits > 10;       // 10^10 > 2^32: the magnitude's second word is used
        negative += points[0] == '-';
    }
    // Over 250 of the 303 data rows must use more than ten digits, and more than ten must be
    // negative.
    EXPECT_GT(beyond32Bits, 250u) << "values spread over the precision";
    EXPECT_GT(negative, 10u);
}

// A referenced table without rows leaves nothing to refer to: fill says so
// and writes nothing.
TEST(FillRelated, EmptyParentIsReportedAndNothingWritten)
{
    TempFolder folder;
    const std::string path = folder.file("rel.mdb");
    fixtures::makeRelationships(path);
    {
        jet::Database db = jet::Database::open(path);
        // Teams gets a unique primary key on TeamID, and no rows are added to it.
        jet::TableSpec teams{"Teams", {{"TeamID", jet::ColumnType::Long}}};
        teams.indexes.push_back({"PrimaryKey", {{"TeamID"}}, true});
        jet::createTable(db, teams);
        jet::createTable(db, {"Members", {{"Name", jet::ColumnType::Text, 20}, {"TeamID", jet::ColumnType::Long}}});
    }
    {
        jet::Connection db = jet::Connection::open(path);
        // Ties Members.TeamID to Teams.TeamID, so every Members row filled must name an existing
        // team.
        fixtures::addRelationship(db, "TeamsMembers", 0, "Members", {"TeamID"}, "Teams", {"TeamID"});
    }
    // Snapshot of the file before fill, to show that the refused run changed no byte.
    const std::vector<unsigned char> before = jetwrite::fileBytes(path);
    int status = -1;
    const std::string out =
        korvex::test::runCommand(bwstool() + " fill " + shellQuote(path) + " Members 5 2>&1", &status);
    // Exit status 1 together with both messages marks the refusal.
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("table Teams has no rows"), std::string::npos) << out;
    EXPECT_NE(out.find("nothing was written"), std::string::npos) << out;
    EXPECT_EQ(jetwrite::fileBytes(path), before);
}

}  // namespace
