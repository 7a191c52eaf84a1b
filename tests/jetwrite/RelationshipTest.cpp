// Enforced relationships: an Update that would leave a row referring to no
// row of its referenced table, or a referenced key changed under rows that
// use it, is refused with Access's number and nothing is written.

#include "support/TempFolder.h"
#include "WriteFixture.h"
#include "fixtures/Relationships.h"

#include "jet/Connection.h"
#include "jet/table/Relationships.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using jet::Value;
using korvex::test::TempFolder;

// Moves a recordset to the first row whose `column` holds `value`.
void seek(jet::Recordset& rs, const std::string& column, const Value& value)
{
    // Starts from the current row; an ASSERT in this helper only returns from seek, so the caller
    // goes on at the end of the recordset.
    while (!rs.atEnd() && !(rs.field(column) == value))
        rs.moveNext();
    ASSERT_FALSE(rs.atEnd()) << "no row with " << column << " = " << value.toText();
}

// A nullopt argument leaves that column unset, which the cases use for null or partly null foreign
// keys; each call opens its own recordset.
void addScore(jet::Connection& db, std::optional<int> player, std::optional<std::string> section,
              std::optional<int> round, std::optional<int> club = std::nullopt)
{
    jet::Recordset rs = db.openRecordset("Scores");
    rs.addNew();
    if (player)
        rs.setField("PlayerID", Value::int32(*player));
    if (section)
        rs.setField("Section", Value::text(*section));
    if (round)
        rs.setField("Round", Value::int32(*round));
    if (club)
        rs.setField("ClubID", Value::int32(*club));
    rs.update();
}

// Edits the first row whose keyColumn equals key, changing only column.
void editField(jet::Connection& db, const std::string& table, const std::string& keyColumn, const Value& key,
               const std::string& column, const Value& value)
{
    jet::Recordset rs = db.openRecordset(table);
    seek(rs, keyColumn, key);
    rs.edit();
    rs.setField(column, value);
    rs.update();
}

// error 0 means the change must be accepted; otherwise change must throw with that number and a
// description holding messagePart.
struct Case {
    const char* name;
    std::function<void(jet::Connection&)> change;
    int error;                 // 0: accepted
    const char* messagePart;   // in the refusal's description
};

// gtest prints a failing parameter through PrintTo, so it appears by name instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Relationships : public ::testing::TestWithParam<Case> {};

TEST_P(Relationships, AcceptOrRefuseAsAccessDoes)
{
    const Case& c = GetParam();
    TempFolder folder;
    const std::string path = folder.file("rel.mdb");
    fixtures::makeRelationships(path);
    // Taken before any change, so an accepted change must alter the file and a refused one must
    // leave it byte-for-byte the same.
    const std::vector<unsigned char> before = jetwrite::fileBytes(path);
    {
        // The connection is destroyed at the closing brace, before the file is compared.
        jet::Connection db = jet::Connection::open(path);
        if (c.error == 0) {
            c.change(db);
        } else {
            try {
                c.change(db);
                ADD_FAILURE() << "the change was accepted";
            } catch (const jet::Error& e) {
                EXPECT_EQ(e.number(), c.error) << e.description();
                EXPECT_NE(e.description().find(c.messagePart), std::string::npos) << e.description();
            }
        }
    }
    if (c.error == 0)
        EXPECT_NE(jetwrite::fileBytes(path), before);
    else
        EXPECT_EQ(jetwrite::fileBytes(path), before) << "a refused change wrote to the file";
}

// The expected numbers and texts are those Access gives; TwoColumnKeyOtherCase and
// EditParentKeyToSameKeyInOtherCase show that text key values match without regard to case, and
// EditParentKeyCascadingUpdates shows that a cascading relationship is still refused with
// kRelatedRecordsExist.
const Case kCases[] = {
    {"ChildWithParents", [](jet::Connection& db) { addScore(db, 2, "A", 2); }, 0, ""},
    {"ChildWithoutParent", [](jet::Connection& db) { addScore(db, 9, "A", 2); }, jet::err::kRelatedRecordRequired,
     "You cannot add or change a record because a related record is required in table 'Players'."},
    // Each of B and 2 is in Rounds, but not as a pair.
    {"TwoColumnKeyWithoutParent", [](jet::Connection& db) { addScore(db, 1, "B", 2); },
     jet::err::kRelatedRecordRequired, "table 'Rounds'"},
    {"TwoColumnKeyOtherCase", [](jet::Connection& db) { addScore(db, 1, "b", 1); }, 0, ""},
    {"NullForeignKey", [](jet::Connection& db) { addScore(db, std::nullopt, "A", 1); }, 0, ""},
    {"PartlyNullTwoColumnKey", [](jet::Connection& db) { addScore(db, 3, std::nullopt, 99); }, 0, ""},
    {"NotEnforced", [](jet::Connection& db) { addScore(db, 1, "A", 1, 99); }, 0, ""},
    {"EditChildToMissingParent",
     [](jet::Connection& db) { editField(db, "Scores", "ScoreID", Value::int32(1), "PlayerID", Value::int32(7)); },
     jet::err::kRelatedRecordRequired, "table 'Players'"},
    {"EditChildToOtherParent",
     [](jet::Connection& db) { editField(db, "Scores", "ScoreID", Value::int32(1), "Round", Value::int32(2)); }, 0,
     ""},
    {"EditParentKeyWithChildren",
     [](jet::Connection& db) { editField(db, "Rounds", "Round", Value::int32(2), "Round", Value::int32(5)); },
     jet::err::kRelatedRecordsExist,
     "The record cannot be deleted or changed because table 'Scores' includes related records."},
    {"EditParentKeyCascadingUpdates",
     [](jet::Connection& db) { editField(db, "Players", "PlayerID", Value::int32(1), "PlayerID", Value::int32(10)); },
     jet::err::kRelatedRecordsExist, "cascades updates"},
    {"EditParentKeyToSameKeyInOtherCase",
     [](jet::Connection& db) { editField(db, "Rounds", "Section", Value::text("B"), "Section", Value::text("b")); }, 0,
     ""},
    {"EditParentOtherColumn",
     [](jet::Connection& db) { editField(db, "Players", "PlayerID", Value::int32(1), "Name", Value::text("Anne")); },
     0, ""},
};

INSTANTIATE_TEST_SUITE_P(Scores, Relationships, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The check runs under the Update's lock on what the file holds then: a
// parent, or a relationship, that another program added since this
// recordset last wrote counts at once.
TEST(RelationshipsChangingMeanwhile, AnotherProgramsRowsAndRelationshipsCount)
{
    TempFolder folder;
    const std::string path = folder.file("rel.mdb");
    fixtures::makeRelationships(path);
    jet::Connection mine = jet::Connection::open(path);
    jet::Recordset scores = mine.openRecordset("Scores");
    // A refused update leaves the recordset in add mode, which is why cancelUpdate follows the
    // expected throw.
    const auto add = [&](int player, int club) {
        scores.addNew();
        scores.setField("PlayerID", Value::int32(player));
        scores.setField("ClubID", Value::int32(club));
        scores.update();
    };
    add(1, 99);  // ClubsScores is not enforced yet
    // Player 4 does not exist yet, so this add is refused.
    EXPECT_THROW(add(4, 10), jet::Error);
    scores.cancelUpdate();

    // A second connection on the same file plays the other program; mine is left open throughout.
    jet::Connection other = jet::Connection::open(path);
    {
        jet::Recordset players = other.openRecordset("Players");
        players.addNew();
        players.setField("PlayerID", Value::int32(4));
        players.update();
        // Changes the grbit of the ClubsScores row; the refusal of club 98 below shows that mine
        // reads this change at its next update.
        jet::Recordset relationships = other.openRecordset("MSysRelationships");
        seek(relationships, "szRelationship", Value::text("ClubsScores"));
        relationships.edit();
        relationships.setField("grbit", Value::int32(0));
        relationships.update();
    }

    // Accepted now because the Players row added through other is counted.
    add(4, 10);  // the new player; Clubs has no index, so its rows are scanned
    try {
        add(4, 98);
        ADD_FAILURE() << "a club that does not exist was accepted";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kRelatedRecordRequired);
        EXPECT_NE(e.description().find("table 'Clubs'"), std::string::npos) << e.description();
    }
}

// MSysRelationships rows, one per column pair, into relationships; rows that
// cannot describe one relationship are damage, reported as such.
TEST(RelationshipRows, PairsInPlaceOrderAndDamageRefused)
{
    using Rows = std::vector<jet::RelationshipRow>;
    // Every row has the same flags and links Scores to Rounds; count is the number of column pairs
    // and index the pair's place.
    const auto row = [](const char* name, std::int64_t count, std::int64_t index, const char* column,
                        const char* referenced) {
        return jet::RelationshipRow{name, 0x100, count, index, "Scores", column, "Rounds", referenced};
    };
    // The two RoundsScores rows differ only in case and join into one relationship, ordered by
    // index, so Section comes before Round; Other is a second relationship on Rounds.
    const Rows good = {row("RoundsScores", 2, 1, "Round", "RoundNo"), row("Other", 1, 0, "X", "Y"),
                       row("roundsscores", 2, 0, "Section", "Sect")};
    // The referenced table name is also matched without regard to case.
    const std::vector<jet::Relationship> read = jet::relationshipsOf(good, "rounds");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "RoundsScores");
    EXPECT_EQ(read[0].columns, (std::vector<std::string>{"Section", "Round"}));
    EXPECT_EQ(read[0].referencedColumns, (std::vector<std::string>{"Sect", "RoundNo"}));
    EXPECT_TRUE(read[0].enforced());
    EXPECT_TRUE(read[0].cascadesUpdates());
    // No row names Players as the referenced table.
    EXPECT_TRUE(jet::relationshipsOf(good, "Players").empty());

    // Both rows claim the same two-pair relationship R, but the second names a different table.
    Rows otherTable = {row("R", 2, 0, "A", "A"), row("R", 2, 1, "B", "B")};
    otherTable[1].table = "Elsewhere";
    // The last two sets have an empty relationship name and an empty column name.
    const Rows damaged[] = {
        {row("R", 2, 0, "A", "A")},                           // a pair missing
        {row("R", 2, 0, "A", "A"), row("R", 2, 0, "B", "B")},  // one place twice
        {row("R", 1, 3, "A", "A")},                           // out of range
        {row("R", 2, 0, "A", "A"), row("R", 3, 1, "B", "B")},  // counts disagree
        otherTable,
        {row("", 1, 0, "A", "A")},
        {row("R", 1, 0, "", "A")},
    };
    // Each damaged set must be refused as kCorrupt; the first row's name identifies the set in the
    // failure message.
    for (const Rows& rows : damaged) {
        try {
            jet::relationshipsOf(rows, "Rounds");
            ADD_FAILURE() << "accepted damaged rows, the first named " << rows.front().name;
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kCorrupt) << e.description();
        }
    }
}

}  // namespace
