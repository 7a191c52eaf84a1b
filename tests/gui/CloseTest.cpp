/*
 * Close tests on the fixture's window cover a close request sent to its window handle, as the
 * operator's close button would send it. They also cover a close from code, endSession with and
 * without an unload mode, and a scripted or console prompter answering the quit question. Each
 * test checks what the prompter showed, whether the window stays visible, how often
 * closeEverything ran, the statuses passed to endProcess and the position stored in settings.
 */
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "FrmKorvexFixture.h"
#include "app/ConsolePrompter.h"

namespace {

using korvex::test::FrmKorvexFixture;

class CloseTest : public FrmKorvexFixture {
protected:
    // What the window system sends when the operator uses the close button.
    void operatorCloses()
    {
        // Sent to the QWindow rather than the widget, as a close request from the platform
        // arrives.
        QCloseEvent request;
        QCoreApplication::sendEvent(form.windowHandle(), &request);
    }

    void expectPositionStored()
    {
        // SetUp moves the window to (150, 75) pixels; at 15 twips a pixel these are 2250 and 1125.
        EXPECT_EQ(settings.read("FormPosition", "Left", "unset"), QStringLiteral("2250"));
        EXPECT_EQ(settings.read("FormPosition", "Top", "unset"), QStringLiteral("1125"));
    }

    void SetUp() override
    {
        FrmKorvexFixture::SetUp();
        form.move(150, 75);
    }
};

TEST_F(CloseTest, OperatorAnsweringNoKeepsTheWindowAndStoresThePosition)
{
    // A single false answers the quit question No.
    prompter.answers = {false};
    operatorCloses();

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].title, QStringLiteral("Quit"));
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("Confirm you wish to exit the program?"));
    EXPECT_TRUE(prompter.boxes[0].question);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(closeEverythingCalls, 0);
    expectPositionStored();
}

TEST_F(CloseTest, OperatorAnsweringYesClosesAndReleasesTheDatabase)
{
    prompter.answers = {true};
    operatorCloses();

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closeEverythingCalls, 1);
    expectPositionStored();
}

TEST_F(CloseTest, FailureWhileReleasingIsIgnored)
{
    // The hook counts the call, then throws jet::Error, so closing must carry on past it and
    // report nothing.
    closeEverythingFails = true;
    prompter.answers = {true};
    operatorCloses();

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closeEverythingCalls, 1);
    EXPECT_EQ(prompter.boxes.size(), 1u) << "no failure report";
}

TEST_F(CloseTest, CloseFromCodeOrSessionIsNotQuestioned)
{
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(prompter.boxes.empty());
    expectPositionStored();

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.endSession();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(prompter.boxes.empty());
}

// A task manager, a shutdown or the session's end: nobody is asked, nothing
// stays open, and the event file is released.
TEST_F(CloseTest, SystemCloseStoresThePlaceClosesEverythingAndHappensOnce)
{
    QWidget leftOpen;
    leftOpen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&leftOpen));

    form.endSession(korvex::UnloadMode::AppTaskManager);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(leftOpen.isVisible()) << "a box left open is closed";
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(closeEverythingCalls, 1);
    expectPositionStored();

    // The quit that follows asks again; the window is gone by then.
    form.endSession(korvex::UnloadMode::AppWindows);
    // The count stays at 1: closeEverything is not run again for the second ending.
    EXPECT_EQ(closeEverythingCalls, 1);
}

TEST_F(CloseTest, SystemCloseWhileARoutineWaitsEndsTheProgramThere)
{
    // A zero-delay timer fires inside handlePendingEvents, so the ending happens while a routine
    // waits and comes out of the wait as korvex::RunStopped.
    QTimer::singleShot(0, &form, [this] { form.endSession(korvex::UnloadMode::AppTaskManager); });
    EXPECT_THROW(form.handlePendingEvents(1000), korvex::RunStopped);

    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(closeEverythingCalls, 1);
    // endings records each status passed to endProcess: here the process was ended once, with
    // status 0.
    EXPECT_EQ(endings, std::vector<int>{0});
    expectPositionStored();
}

// Unattended, the question is a line on standard error under the box's title.
TEST_F(CloseTest, UnattendedCloseQuestionIsPrintedUnderItsTitle)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The console prompter replaces the scripted one, so this window is built here instead of
    // using the fixture's form.
    korvex::ConsolePrompter console(out);
    korvex::FrmKorvex unattended(console, settings, watchedServices());
    unattended.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&unattended));

    QCloseEvent request;
    QCoreApplication::sendEvent(unattended.windowHandle(), &request);

    std::rewind(out);
    char text[256] = {};
    // At most 255 bytes are read, and got bounds the compared string.
    const std::size_t got = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, got), "Quit: Confirm you wish to exit the program?\n[answered No]\n");
    EXPECT_TRUE(unattended.isVisible()) << "answered No";
}

TEST_F(CloseTest, CloseConfirmedWhileARoutineWaitsEndsTheProgramThere)
{
    prompter.answers = {true};
    QTimer::singleShot(0, &form, [this] { operatorCloses(); });
    EXPECT_THROW(form.handlePendingEvents(1000), korvex::RunStopped) << "the waiting routine is stopped there";

    EXPECT_EQ(closeEverythingCalls, 1);
    EXPECT_EQ(endings, std::vector<int>{0});
    expectPositionStored();
}

TEST_F(CloseTest, CloseRefusedWhileARoutineWaitsLetsItGoOn)
{
    prompter.answers = {false};
    QTimer::singleShot(0, &form, [this] { operatorCloses(); });
    // With the quit refused, the wait returns without throwing.
    form.handlePendingEvents(1000);

    EXPECT_TRUE(endings.empty());
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
