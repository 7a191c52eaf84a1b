// The operator's boxes, answered from a timer so that no test waits on them.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/MessageBoxPrompter.h"

namespace {

// Runs inspect on the first message box shown, then closes it with the
// button that inspect names.
void whenBoxShows(std::function<QMessageBox::StandardButton(QMessageBox&)> inspect)
{
    // The timer has no parent and deletes itself once it finds a box. It polls every 10 ms because
    // the prompter's box runs its own modal event loop, in which timers still fire.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // A box that is not yet shown is passed over until a later tick.
            if (box == nullptr || !box->isVisible())
                continue;
            // Stopping before the click keeps this poll from answering the same box, or the next
            // one, a second time.
            poll->stop();
            poll->deleteLater();
            // The click ends the box's modal loop, so the prompter's call returns with that
            // button's answer.
            box->button(inspect(*box))->click();
            return;
        }
    });
    poll->start();
}

TEST(MessageBoxPrompter, QuestionHasYesAndNoWithNoPreselected)
{
    korvex::MessageBoxPrompter prompter;
    whenBoxShows([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Quit"));
        EXPECT_EQ(box.text(), QStringLiteral("Confirm you wish to exit the program?"));
        EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
        // No is both the default and the escape button, so Enter or Escape alone both decline.
        EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::No));
        EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::No));
        return QMessageBox::Yes;
    });
    EXPECT_TRUE(prompter.askYesNo(QStringLiteral("Quit"), QStringLiteral("Confirm you wish to exit the program?")));

    // A second box on the same prompter, answered No, must give false.
    whenBoxShows([](QMessageBox&) { return QMessageBox::No; });
    EXPECT_FALSE(prompter.askYesNo(QStringLiteral("Quit"), QStringLiteral("Confirm you wish to exit the program?")));
}

TEST(MessageBoxPrompter, InformationHasOneOkButtonAndShowsLineBreaks)
{
    korvex::MessageBoxPrompter prompter;
    bool shown = false;
    whenBoxShows([&shown](QMessageBox& box) {
        shown = true;
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Korvex"));
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box.text(), QStringLiteral("first line\nsecond line"));
        return QMessageBox::Ok;
    });
    // The prompter shows \r\n as \n. information returns only after its box has closed, so shown
    // is already set when it is checked.
    prompter.information(QStringLiteral("Korvex"), QStringLiteral("first line\r\nsecond line"));
    EXPECT_TRUE(shown);
}

}  // namespace
