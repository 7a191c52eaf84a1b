/*
 * Drives the automatic run, the resend timer tick and the manual send against a temporary copy of
 * the numeric event, then checks the recording view, the timer fake and the rows in ReceivedData.
 * Each test builds an Event that seeds the generator and loads the copy through Initialise, with
 * section choices routed to cboSection_Click, and only then calls one handler. RecordingTimer
 * keeps the last interval and every enable call in order, so a test can see the timer switched off
 * for a resend and on again afterwards.
 */
#include <gtest/gtest.h>

#include "eventdb/EventDatabase.h"
#include "eventdb/ReadDatabase.h"
#include "eventdb/SectionSelection.h"
#include "sending/NormalRun.h"
#include "sending/RandomGenerator.h"
#include "support/RecordingView.h"
#include "support/TableRows.h"
#include "support/TempCopy.h"

namespace korvex {
namespace {

class RecordingTimer : public ResendTimer {
public:
    void setIntervalMs(int ms) override { intervalMs = ms; }
    // Appends each call, so {false, true} reads as switched off, then switched on.
    void setEnabled(bool on) override { changes.push_back(on); }
    int intervalMs = 0;
    std::vector<bool> changes;
};

struct Event {
    test::TempCopy copy{"event-numeric.bws"};
    test::RecordingView view;
    EventState state;
    RecordingTimer timer;
    RandomGenerator random;
    // Declared after random, so random is already constructed when services is built from it.
    RunServices services{random, steadyClock()};

    Event()
    {
        random.enterSeededMode(1);
        state.db_name = copy.path();
        state.programFolder = copy.folder();
        // Set before Initialise, so a section chosen while loading already fills state.schedule.
        view.onSectionChosen = [this] { cboSection_Click(view, state.schedule); };
        Initialise(view, state.db_name, state.schedule);
    }
    size_t scoreRows() const { return test::tableRows(copy.path(), "ReceivedData").size(); }
    void requestResend(std::int16_t round)
    {
        // Writes UpdateFromRound on the row the Tables recordset is on when opened; that is the
        // value a timer tick answers.
        EventDatabase db = EventDatabase::open(copy.path());
        EventRecordset rows = db.openRecordset("Tables");
        rows.edit();
        rows.setField("UpdateFromRound", round);
        rows.update();
    }
};

TEST(NormalRun, SendsNumbersThenEveryScoreThenStartsTheTimer)
{
    Event e;
    cmdAutoRun_Click(e.view, e.state, e.timer, e.services);
    ASSERT_TRUE(e.view.messages.empty()) << e.view.messages.front();
    EXPECT_EQ(e.view.playerNumbersCount, "32");
    // Two sections, four tables, four rounds and three boards give 2 * 4 * 4 * 3 = 96 rows, the
    // same count the view shows.
    EXPECT_EQ(e.scoreRows(), 2u * 4u * 4u * 3u);
    EXPECT_EQ(e.view.resultsCount, "96");
    EXPECT_EQ(e.timer.intervalMs, kResendIntervalMs);
    EXPECT_EQ(e.timer.changes, std::vector<bool>{true});
}

TEST(NormalRun, TheTimerStartsEvenWhenEveryStepFailed)
{
    Event e;
    // A path that does not exist, so every step the run takes fails.
    e.state.db_name = e.copy.path() + ".missing";
    cmdAutoRun_Click(e.view, e.state, e.timer, e.services);
    EXPECT_EQ(e.view.messages.size(), 3u);  // numbers, reload and scores each report their own
    EXPECT_EQ(e.timer.changes, std::vector<bool>{true});
}

TEST(ResendTick, AnswersARequestOnceFromThatRoundOnWithTheTimerOff)
{
    Event e;
    e.requestResend(3);
    BMTimer_Tick(e.view, e.state, e.timer, e.services);
    ASSERT_TRUE(e.view.messages.empty()) << e.view.messages.front();
    const auto rows = test::tableRows(e.copy.path(), "ReceivedData");
    // A request from round 3 covers rounds 3 and 4 only: 2 sections * 2 rounds * 4 tables * 3
    // boards = 48 rows.
    ASSERT_EQ(rows.size(), 2u * 2u * 4u * 3u);
    EXPECT_EQ(rows.front().at("Round"), "3");
    EXPECT_EQ(rows.back().at("Round"), "4");
    EXPECT_EQ(e.timer.changes, (std::vector<bool>{false, true}));

    BMTimer_Tick(e.view, e.state, e.timer, e.services);  // the request was cleared
    EXPECT_EQ(e.scoreRows(), rows.size());
    // There are no further enable calls: with the request cleared, the tick neither stops the
    // timer nor writes rows.
    EXPECT_EQ(e.timer.changes.size(), 2u);
}

TEST(ResendTick, ARequestBeyondTheLastRoundWritesNothing)
{
    Event e;
    e.requestResend(9);
    BMTimer_Tick(e.view, e.state, e.timer, e.services);
    EXPECT_TRUE(e.view.messages.empty());
    EXPECT_EQ(e.scoreRows(), 0u);
    // Nothing is sent, yet the log still ends with a blank line and the counter reads 0.
    EXPECT_EQ(e.view.log.back(), "");
    EXPECT_EQ(e.view.resultsCount, "0");
}

TEST(ManualSend, SendsTheSelectedSectionAndRound)
{
    Event e;
    // Index 2 selects section B, whose rows carry identifier 2; with round 3 this sends 4 tables *
    // 3 boards = 12 rows.
    e.view.setSectionIndex(2);  // B
    e.view.setRoundIndex(3);
    cmdSendResults_Click(e.view, e.state, e.services);
    const auto rows = test::tableRows(e.copy.path(), "ReceivedData");
    ASSERT_EQ(rows.size(), 4u * 3u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("Section"), "2");
        EXPECT_EQ(row.at("Round"), "3");
    }
}

}  // namespace
}  // namespace korvex
