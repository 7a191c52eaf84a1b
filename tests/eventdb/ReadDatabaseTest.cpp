/*
 * Loads event files through Initialise and ReadDatabase and checks both the EventSchedule they
 * fill and what they put on a RecordingView. Loaded keeps the view and schedule together so that
 * the view's section callback runs cboSection_Click against the schedule being loaded. Fixtures
 * are read in place, while a test that changes a file works on a TempCopy. Failures are reported
 * as messages on the view rather than thrown, and Initialise goes on to fill the lists from
 * whatever schedule it has.
 */
#include <gtest/gtest.h>

#include "eventdb/ReadDatabase.h"
#include "eventdb/SectionSelection.h"
#include "jet/Database.h"
#include "support/DeleteRows.h"
#include "support/RecordingView.h"
#include "support/TempCopy.h"

namespace korvex {
namespace {

// Joins the TEST_DATA_DIR macro and a file name; nothing checks that the file exists, which lets a
// case ask for one that does not.
std::string fixture(const char* name)
{
    return std::string(TEST_DATA_DIR) + "/" + name;
}

// The view and the schedule live in one object, whose address must stay fixed because the callback
// set in initialise captures it by reference.
struct Loaded {
    test::RecordingView view;
    EventSchedule schedule;
};

void initialise(Loaded& l, const std::string& path)
{
    // Set before Initialise runs, so any section choice made through the view reaches
    // cboSection_Click with the schedule being loaded.
    l.view.onSectionChosen = [&l] { cboSection_Click(l.view, l.schedule); };
    Initialise(l.view, path, l.schedule);
}

TEST(ReadDatabase, LoadsNumericIdentifiersInStoredOrder)
{
    Loaded l;
    initialise(l, fixture("event-numeric.bws"));
    // The streamed message is built only when the assertion fails, that is when messages is not
    // empty, so front() has an element.
    ASSERT_TRUE(l.view.messages.empty()) << l.view.messages.front();
    const EventSchedule& s = l.schedule;
    ASSERT_EQ(s.num_sections(), 2);
    EXPECT_EQ(s.section(1).id, "1");
    EXPECT_EQ(s.section(2).letter, "B");
    EXPECT_EQ(s.section(2).tables, 4);
    ASSERT_EQ(s.num_round_rows(), 32);
    EXPECT_EQ(s.max_round, 4);
    // Stored by section, round, table; the movement gives table 2 of round 1 pair 6 on boards 4-6.
    const RoundRow& r = s.round_rows[1];
    EXPECT_EQ(r.section, "1");
    EXPECT_EQ(r.round, 1);
    EXPECT_EQ(r.table, 2);
    EXPECT_EQ(r.ns_pair, 2);
    EXPECT_EQ(r.ew_pair, 6);
    EXPECT_EQ(r.low_board, 4);
    EXPECT_EQ(r.high_board, 6);

    // The view shows the path it was given and which name source the file uses: the table here,
    // Nbo for the text fixture.
    EXPECT_EQ(l.view.databaseText, fixture("event-numeric.bws"));
    EXPECT_EQ(l.view.nameSourceText, kNameSourceTable);
    EXPECT_EQ(l.view.sectionItems, (std::vector<std::string>{"All", "A", "B"}));
    EXPECT_EQ(l.view.sectionIdx, 0);
    EXPECT_EQ(l.view.roundItems, (std::vector<std::string>{"All", "1", "2", "3", "4"}));
    EXPECT_EQ(l.view.roundIdx, 0);
    EXPECT_TRUE(l.view.sendButtonsEnabled);
}

TEST(ReadDatabase, LoadsTextIdentifiersAndTheNboNameSource)
{
    Loaded l;
    initialise(l, fixture("event-text.bws"));
    ASSERT_TRUE(l.view.messages.empty()) << l.view.messages.front();
    const EventSchedule& s = l.schedule;
    ASSERT_EQ(s.num_sections(), 3);
    EXPECT_EQ(s.section(3).id, "3");
    EXPECT_EQ(s.section(3).letter, "C");
    EXPECT_EQ(s.section(2).tables, 5);
    EXPECT_EQ(s.num_round_rows(), 50);
    EXPECT_EQ(s.max_round, 5);
    EXPECT_EQ(s.section_max_round[3], 5);
    EXPECT_EQ(l.view.nameSourceText, kNameSourceNbo);
    EXPECT_EQ(l.view.sectionItems, (std::vector<std::string>{"All", "A", "B", "C"}));
}

TEST(ReadDatabase, FailuresAreReportedAndTheLoadGoesOn)
{
    // A file without a Section table gives 3078; a file that does not exist and an empty path both
    // give 3024.
    const struct {
        std::string path;
        std::string reportStart;
    } cases[] = {
        {fixture("BMPlayerDB.mdb"), "Error 3078 ("},  // no Section table
        {fixture("no-such-event.bws"), "Error 3024 ("},
        {"", "Error 3024 ("},
    };
    for (const auto& c : cases) {
        Loaded l;
        initialise(l, c.path);
        // Each failing load gives exactly one report on the view.
        ASSERT_EQ(l.view.messages.size(), 1u) << c.path;
        EXPECT_EQ(l.view.messages[0].rfind(c.reportStart, 0), 0u) << l.view.messages[0];
        EXPECT_NE(l.view.messages[0].find(") in procedure ReadDatabase of Form frmKorvex"), std::string::npos);
        // Initialise carries on with an empty schedule.
        EXPECT_EQ(l.view.sectionItems, (std::vector<std::string>{"All"}));
        // The empty schedule still offers round 1, because max_round is at least 1 even with
        // nothing loaded.
        EXPECT_EQ(l.view.roundItems, (std::vector<std::string>{"All", "1"}));
        EXPECT_TRUE(l.view.sendButtonsEnabled);
    }
}

TEST(ReadDatabase, AFailedReloadKeepsTheScheduleItHad)
{
    Loaded l;
    initialise(l, fixture("event-numeric.bws"));
    ASSERT_EQ(l.schedule.num_sections(), 2);
    // ReadDatabase returns false and leaves the schedule passed in as it was, so the two sections
    // and 32 rows of the first load remain.
    EXPECT_FALSE(ReadDatabase(l.view, fixture("BMPlayerDB.mdb"), l.schedule));
    EXPECT_EQ(l.schedule.num_sections(), 2);
    EXPECT_EQ(l.schedule.num_round_rows(), 32);
}

TEST(ReadDatabase, AnEmptySectionTableOffersAllAndRoundOne)
{
    test::TempCopy copy("event-numeric.bws");
    // Only the Section table is emptied; the round rows are kept.
    test::deleteRows(copy, "Section");
    Loaded l;
    initialise(l, copy.path());
    ASSERT_TRUE(l.view.messages.empty()) << l.view.messages.front();
    EXPECT_EQ(l.schedule.num_sections(), 0);
    // The round rows still load; they name sections that are not there.
    EXPECT_EQ(l.schedule.num_round_rows(), 32);
    EXPECT_EQ(l.view.sectionItems, (std::vector<std::string>{"All"}));
    // Round choices follow max_round over the round rows, which still reaches 4 with no sections
    // loaded.
    EXPECT_EQ(l.view.roundItems, (std::vector<std::string>{"All", "1", "2", "3", "4"}));
}

}  // namespace
}  // namespace korvex
