/*
 * Gtest cases on the fixture's real main window check its log list, section and round boxes,
 * message boxes and event waiting. They drive the form through its own methods and a mouse click,
 * then read the results back from named child controls and the scripted prompter.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "FrmKorvexFixture.h"

namespace {

using korvex::test::FrmKorvexFixture;

TEST_F(FrmKorvexFixture, ClearResultsEmptiesTheLogAndKeepsTheCounters)
{
    form.appendLog("Scores -  Round  1");
    form.appendLog("");
    form.setResultsCount("3");
    form.setPlayerNumbersCount("12");

    QTest::mouseClick(control<QPushButton>("cmdClearResults"), Qt::LeftButton);

    auto* log = control<QListWidget>("lstResults");
    EXPECT_EQ(log->count(), 0);
    EXPECT_EQ(control<QLineEdit>("txtResults")->text(), QStringLiteral("3"));
    EXPECT_EQ(control<QLineEdit>("txtPlayerNumbers")->text(), QStringLiteral("12"));

    // Appending after the clear shows the list starts again from empty, with the new line at row
    // 0.
    form.appendLog("next");
    ASSERT_EQ(log->count(), 1);
    EXPECT_EQ(log->item(0)->text(), QStringLiteral("next"));
}

TEST_F(FrmKorvexFixture, LogKeepsItsNewestLineInView)
{
    auto* log = control<QListWidget>("lstResults");
    for (int i = 1; i <= 200; ++i)
        form.appendLog("line " + std::to_string(i));
    form.appendLog("");
    // Lets the list finish its layout and scrolling before item rectangles are compared with the
    // viewport.
    QCoreApplication::processEvents();

    ASSERT_EQ(log->count(), 201);
    EXPECT_EQ(log->item(200)->text(), QString()) << "an empty text gives a blank line";
    const QRect viewport = log->viewport()->rect();
    EXPECT_TRUE(viewport.contains(log->visualItemRect(log->item(200))));
    EXPECT_TRUE(viewport.contains(log->visualItemRect(log->item(199))));
    // With 201 lines, the first is too far up to be shown while the newest line is kept in view.
    EXPECT_FALSE(viewport.intersects(log->visualItemRect(log->item(0))));
}

TEST_F(FrmKorvexFixture, SettingTheSectionRunsTheSectionHandler)
{
    // A max_round of 3 is what gives the round box its entries "1" to "3" after "All".
    form.state().schedule.max_round = 3;
    form.clearSections();
    form.addSection("All");
    form.addSection("A");
    EXPECT_EQ(form.sectionIndex(), -1) << "adding selects nothing";

    form.setSectionIndex(0);
    auto* rounds = control<QComboBox>("cboRound");
    QStringList items;
    for (int i = 0; i < rounds->count(); ++i)
        items.append(rounds->itemText(i));
    EXPECT_EQ(items, QStringList({"All", "1", "2", "3"}));
    EXPECT_EQ(form.roundIndex(), 0);
    EXPECT_EQ(form.sectionText(), "All");

    // As a click on the same entry does, setting it again refills the rounds.
    form.clearRounds();
    form.setSectionIndex(0);
    EXPECT_EQ(rounds->count(), 4);
}

TEST_F(FrmKorvexFixture, MessagesAreTitledKorvex)
{
    form.showMessage("Please set Section/Round values");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].title, QStringLiteral("Korvex"));
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("Please set Section/Round values"));
    EXPECT_FALSE(prompter.boxes[0].question);
}

TEST_F(FrmKorvexFixture, PendingEventsRunAndTheWaitEndsWhenOneArrives)
{
    bool ran = false;
    // A 20 ms timer parented to the form stands in for an event; the loop allows up to ten waits
    // in case one returns before the timer fires.
    QTimer::singleShot(20, &form, [&ran] { ran = true; });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10 && !ran; ++i)
        form.handlePendingEvents(60000);
    EXPECT_TRUE(ran);
    EXPECT_LT(clock.elapsed(), 60000) << "returned on the event, not at the end of the wait";

    // With nothing to handle it still returns once the wait is over.
    form.handlePendingEvents(30);
    // A zero wait must also return rather than block.
    form.handlePendingEvents(0);
}

}  // namespace
