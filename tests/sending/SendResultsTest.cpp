/*
 * Checks SendResults, which writes one generated score per board into ReceivedData, going through
 * each round, then section, then table in a range. It logs a blank line and then one line per
 * round row, and updates the view's results counter. The range is a SendResultsRange whose first
 * four values, as used here, are the first and last round and the first and last section. Tests
 * cover the full layout of the rows, skipped rows, an empty range, unset selectors, a delay text
 * that is not a number and a file without the table.
 */
#include <gtest/gtest.h>

#include "eventdb/ReadDatabase.h"
#include "eventdb/SectionSelection.h"
#include "sending/RandomGenerator.h"
#include "sending/SendResults.h"
#include "support/RecordingView.h"
#include "support/TableRows.h"
#include "support/TempCopy.h"

namespace korvex {
namespace {

// A copy of the numeric event (sections A and B with identifiers 1 and 2,
// four tables, four rounds of three boards), loaded as the window loads it.
struct Event {
    test::TempCopy copy{"event-numeric.bws"};
    test::RecordingView view;
    EventSchedule schedule;
    RandomGenerator random;

    Event()
    {
        // A fixed seed, so the drawn scores repeat between runs.
        random.enterSeededMode(42);
        view.onSectionChosen = [this] { cboSection_Click(view, schedule); };
        Initialise(view, copy.path(), schedule);
    }
    void send(SendResultsRange range) { SendResults(view, schedule, copy.path(), range, random); }
    std::vector<test::Row> received() const { return test::tableRows(copy.path(), "ReceivedData"); }
};

TEST(SendResults, WritesRoundBySectionByTableWithLogLinesAndCounter)
{
    Event e;
    ASSERT_TRUE(e.view.messages.empty());
    e.send({1, 2, 1, 2, {}});
    ASSERT_TRUE(e.view.messages.empty()) << e.view.messages.front();

    std::vector<std::string> expectedLog{""};
    std::vector<test::Row> expectedRows;
    int id = 0;
    for (int round = 1; round <= 2; ++round) {
        for (int section = 1; section <= 2; ++section) {
            for (int table = 1; table <= 4; ++table) {
                // The numeric event's movement: table t in round r plays board set (t + r - 2) %
                // 4. Round 2, table 4 gives set 0, boards 1 to 3, against East-West pair 5.
                const int set = (table + round - 2) % 4;
                const int low = set * 3 + 1;
                const int ew = 4 + set + 1;
                char line[80];
                std::snprintf(line, sizeof line, "Scores -  Round %2d  Section %2s  Table %2d  Boards %8s", round,
                              section == 1 ? "A" : "B", table,
                              (std::to_string(low) + " - " + std::to_string(low + 2)).c_str());
                expectedLog.push_back(line);
                for (int board = low; board <= low + 2; ++board) {
                    // IDs count from 1 across the whole send, in write order.
                    expectedRows.push_back({{"ID", std::to_string(++id)},
                                            {"Section", std::to_string(section)},
                                            {"Table", std::to_string(table)},
                                            {"Round", std::to_string(round)},
                                            {"Board", std::to_string(board)},
                                            {"PairNS", std::to_string(table)},
                                            {"PairEW", std::to_string(ew)},
                                            {"Declarer", std::to_string(table)}});
                }
            }
        }
    }
    EXPECT_EQ(e.view.log, expectedLog);
    // 2 rounds * 2 sections * 4 tables * 3 boards = 48.
    EXPECT_EQ(e.view.resultsCount, "48");

    const std::vector<test::Row> rows = e.received();
    ASSERT_EQ(rows.size(), expectedRows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        for (const auto& [field, value] : expectedRows[i])
            EXPECT_EQ(rows[i].at(field), value) << "row " << i << " field " << field;
        // Every status flag starts at 0.
        for (const char* flag : {"Processed", "Processed1", "Processed2", "Processed3", "Processed4", "Erased"})
            EXPECT_EQ(rows[i].at(flag), "0") << "row " << i << " " << flag;
        // DateLog must be filled.
        EXPECT_NE(rows[i].at("DateLog"), "NULL");
        EXPECT_EQ(rows[i].at("TimeLog").substr(0, 10), "1899-12-30") << "a time of day is stored on the zero date";
        // The draw's shape: an adjusted score has only remarks, a played one has a direction.
        if (rows[i].at("Remarks").empty() || rows[i].at("Remarks") == "NULL") {
            const std::string& direction = rows[i].at("NS/EW");
            EXPECT_TRUE(direction == "N" || direction == "E" || direction == "S" || direction == "W") << direction;
        }
    }
}

TEST(SendResults, SkipsRowsWithoutPairsOrBoardsAndLogsEmptyBoardRanges)
{
    Event e;
    EventSchedule s;
    s.sections = {{"1", "A", 2}, {"2", "B", 1}};
    s.max_round = 1;
    // Fields: section identifier, table, round, North-South pair, East-West pair, low board, high
    // board. A zero pair or a zero low board skips the row without a log line, and an identifier
    // outside the schedule is never sent.
    s.round_rows = {
        {"1", 1, 1, 0, 5, 1, 2},  // sit-out North-South: nothing, no log line
        {"1", 1, 1, 1, 0, 1, 2},  // sit-out East-West: nothing
        {"1", 2, 1, 2, 6, 0, 2},  // low board 0: nothing
        {"1", 2, 1, 2, 6, 4, 3},  // low above high: no rows, but a log line
        {"2", 1, 1, 3, 7, 9, 9},  // sent
        {"2", 1, 1, 3, 7, 10, 10},  // a second row for the same table: sent after it
        {"9", 1, 1, 4, 8, 1, 1},  // identifier of no section: never sent
    };
    // Round 1, sections 1 to 2.
    SendResults(e.view, s, e.copy.path(), {1, 1, 1, 2, {}}, e.random);
    ASSERT_TRUE(e.view.messages.empty()) << e.view.messages.front();
    // A low board above the high one still logs its line but writes no rows; the two rows for
    // table 1 of B are logged in their listed order.
    EXPECT_EQ(e.view.log, (std::vector<std::string>{
                              "",
                              "Scores -  Round  1  Section  A  Table  2  Boards    4 - 3",
                              "Scores -  Round  1  Section  B  Table  1  Boards    9 - 9",
                              "Scores -  Round  1  Section  B  Table  1  Boards  10 - 10",
                          }));
    const auto rows = e.received();
    // Only boards 9 and 10 are written.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("Board"), "9");
    EXPECT_EQ(rows[1].at("Board"), "10");
    EXPECT_EQ(e.view.resultsCount, "2");
}

TEST(SendResults, AnEmptyRangeWritesNothingButTheBlankLine)
{
    Event e;
    // First round 4 comes after last round 3.
    e.send({4, 3, 1, 2, {}});
    EXPECT_EQ(e.view.log, std::vector<std::string>{""});
    EXPECT_EQ(e.view.resultsCount, "0");
    EXPECT_TRUE(e.received().empty());
}

TEST(SendResults, UnfilledSelectorsStopItBeforeAnythingIsWritten)
{
    Event e;
    // An index of -1, with no section chosen, stops the send with the message below.
    e.view.sectionIdx = -1;
    e.send({1, 1, 1, 1, {}});
    EXPECT_EQ(e.view.messages, std::vector<std::string>{"Please set Section/Round values"});
    EXPECT_TRUE(e.view.log.empty());
    EXPECT_TRUE(e.received().empty());
}

TEST(SendResults, ADelayThatIsNotANumberFailsAtTheFirstPauseKeepingTheRowsStored)
{
    Event e;
    // The failure surfaces as one message naming the error number, the procedure and the form.
    e.view.delay = "abc";
    e.send({1, 1, 1, 1, {}});
    ASSERT_EQ(e.view.messages.size(), 1u);
    EXPECT_EQ(e.view.messages[0].rfind("Error 13 (", 0), 0u) << e.view.messages[0];
    EXPECT_NE(e.view.messages[0].find(") in procedure SendResults of Form frmKorvex"), std::string::npos);
    EXPECT_EQ(e.received().size(), 3u);  // table 1's boards were stored before the pause
    EXPECT_EQ(e.view.resultsCount, "3");
}

TEST(SendResults, AFileWithoutTheTableIsReported)
{
    Event e;
    // A database file with no ReceivedData table; the send fails with one numbered error before
    // any log line.
    SendResults(e.view, e.schedule, std::string(TEST_DATA_DIR) + "/BMPlayerDB.mdb", {1, 1, 1, 1, {}}, e.random);
    ASSERT_EQ(e.view.messages.size(), 1u);
    EXPECT_EQ(e.view.messages[0].rfind("Error 3078 (", 0), 0u) << e.view.messages[0];
    EXPECT_TRUE(e.view.log.empty());
}

}  // namespace
}  // namespace korvex
