/*
 * Checks how ScheduleBuilder collects sections and round rows into an EventSchedule, and how
 * cboSection_Click fills a view's round list from that schedule. Sections and rows are added to a
 * builder, then take() hands over the schedule, whose counts, per-section highest round and
 * overall highest round the tests read. Failures surface as jet::Error, and errorNumber turns a
 * call into its error number so that ranges and capacities can be tabulated. Section choice is
 * driven through a RecordingView, whose item lists, indexes and messages stand in for the form's
 * controls.
 */
#include <gtest/gtest.h>

#include "eventdb/EventSchedule.h"
#include "eventdb/SectionSelection.h"
#include "jet/Error.h"
#include "support/RecordingView.h"

namespace korvex {
namespace {

// Builds a round row for a section, table and round; the last four values are the same in every
// row, so only section, table and round differ.
RoundRow row(const std::string& section, int16_t table, int16_t round)
{
    return RoundRow{section, table, round, 1, 2, 1, 3};
}

// Runs f and returns the number of the jet::Error it throws, or 0 when it returns normally; any
// other exception passes on to the test.
int errorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const jet::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(ScheduleBuilder, TracksHighestRoundPerSectionAndOverall)
{
    ScheduleBuilder b;
    b.addSection({"1", "A", 4});
    b.addSection({"2", "B", 3});
    b.addRoundRow(row("1", 1, 1));
    b.addRoundRow(row("2", 1, 5));
    b.addRoundRow(row("1", 2, 3));
    b.addRoundRow(row("9", 1, 7));  // no such section: still loaded and counted
    EventSchedule s = b.take();
    EXPECT_EQ(s.num_sections(), 2);
    EXPECT_EQ(s.num_round_rows(), 4);
    // section_max_round is indexed by the identifier's number, so "1" lands at 1; the row for
    // round 3 raises section 1's highest round from 1 to 3.
    EXPECT_EQ(s.section_max_round[1], 3);
    EXPECT_EQ(s.section_max_round[2], 5);
    EXPECT_EQ(s.section_max_round[9], 7);
    // The overall highest round counts every row, including the one whose section was never added.
    EXPECT_EQ(s.max_round, 7);
    EXPECT_EQ(s.section(2).letter, "B");
}

TEST(ScheduleBuilder, EmptyLoadStillOffersOneRound)
{
    // With nothing loaded, max_round is still 1, and section(1) throws a subscript error because
    // there is no section to index.
    EventSchedule s = ScheduleBuilder().take();
    EXPECT_EQ(s.num_sections(), 0);
    EXPECT_EQ(s.max_round, 1);
    EXPECT_EQ(errorNumber([&] { s.section(1); }), jet::err::kSubscript);
}

TEST(ScheduleBuilder, CapacitiesAndRangesFailWithTheirNumbers)
{
    ScheduleBuilder full;
    // Fills the sections up to kMaxSections; one more must fail with a subscript error rather than
    // grow the schedule.
    for (int i = 1; i <= EventSchedule::kMaxSections; ++i)
        full.addSection({std::to_string(i), "A", 1});
    EXPECT_EQ(errorNumber([&] { full.addSection({"79", "Z", 1}); }), jet::err::kSubscript);

    ScheduleBuilder rows;
    // Fills the round rows up to kMaxRoundRows, so the next row is one past the capacity.
    for (int i = 0; i < EventSchedule::kMaxRoundRows; ++i)
        rows.addRoundRow(row("1", 1, 1));
    EXPECT_EQ(errorNumber([&] { rows.addRoundRow(row("1", 1, 1)); }), jet::err::kSubscript);

    // Identifiers up to 78, 0 and one with surrounding spaces are accepted; 79, a negative one and
    // one too large for any integer give a subscript error; a letter or an empty string gives a
    // type mismatch; round 255 is taken but 256 overflows.
    const struct {
        const char* id;
        int16_t round;
        int expected;
    } cases[] = {
        {"78", 1, 0}, {"0", 1, 0}, {" 3 ", 1, 0},
        {"79", 1, jet::err::kSubscript}, {"-1", 1, jet::err::kSubscript},
        {"99999999999999999999", 1, jet::err::kSubscript},
        {"A", 1, jet::err::kTypeMismatch}, {"", 1, jet::err::kTypeMismatch},
        {"1", 255, 0}, {"1", 256, jet::err::kOverflow},
    };
    for (const auto& c : cases) {
        // A fresh builder for each case, so no earlier row affects the error that is seen.
        ScheduleBuilder b;
        EXPECT_EQ(errorNumber([&] { b.addRoundRow(row(c.id, 1, c.round)); }), c.expected)
            << "identifier '" << c.id << "' round " << c.round;
    }
}

TEST(SectionSelection, OffersRoundsOfTheChosenSection)
{
    ScheduleBuilder b;
    b.addSection({"1", "A", 4});
    b.addSection({"2", "B", 3});
    b.addRoundRow(row("1", 1, 2));
    b.addRoundRow(row("2", 1, 4));
    EventSchedule s = b.take();

    test::RecordingView view;
    // The list as the form shows it: "All" first, then letters; "Q" matches no section.
    view.sectionItems = {"All", "A", "B", "Q"};
    // Index 0 ("All") offers rounds up to the overall highest, 4; index 1 (A, identifier 1) up to
    // its highest, 2; index 2 (B) up to 4.
    const struct {
        int index;
        std::vector<std::string> rounds;
    } cases[] = {
        {0, {"All", "1", "2", "3", "4"}},
        {1, {"All", "1", "2"}},
        {2, {"All", "1", "2", "3", "4"}},
        {3, {"All", "1", "2"}},  // no section has letter Q: identifier 1's rounds
    };
    for (const auto& c : cases) {
        view.sectionIdx = c.index;
        cboSection_Click(view, s);
        EXPECT_EQ(view.roundItems, c.rounds) << "section index " << c.index;
        // Each selection resets the round choice to its first item, "All".
        EXPECT_EQ(view.roundIdx, 0);
    }
    // None of these selections reports a message.
    EXPECT_TRUE(view.messages.empty());
}

TEST(SectionSelection, ReportsAnIdentifierThatIsNotANumber)
{
    ScheduleBuilder b;
    // A non-numeric identifier passes addSection; the failure appears only when cboSection_Click
    // converts it.
    b.addSection({"X", "A", 1});
    EventSchedule s = b.take();
    test::RecordingView view;
    view.sectionItems = {"All", "A"};
    view.sectionIdx = 1;
    cboSection_Click(view, s);
    ASSERT_EQ(view.messages.size(), 1u);
    // The report starts with error number 13 and ends with the procedure and form, in the layout
    // failureText produces.
    EXPECT_EQ(view.messages[0].rfind("Error 13 (", 0), 0u);
    EXPECT_NE(view.messages[0].find(") in procedure cboSection_Click of Form frmKorvex"), std::string::npos);
}

}  // namespace
}  // namespace korvex
