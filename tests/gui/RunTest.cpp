/*
 * Drives the main window through whole runs on copies of reference event files and checks what
 * lands in the database. The tests cover the score and player-number rows, resend handling, a
 * close in mid-run, loading another file, and agreement with a console run for one seed. The
 * fixture's prompter records the boxes shown and gives scripted answers and chosen files. The
 * bwstool helper runs as a separate process to build events, play them, ask for resends and check
 * a file afterwards. Each test works on its own temporary copy, so writes never reach the
 * reference files.
 */
#include <QComboBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <regex>
#include <set>

#include "FrmKorvexFixture.h"
#include "eventdb/EventDatabase.h"
#include "eventdb/ReadDatabase.h"
#include "sending/RandomGenerator.h"
#include "support/MdbTools.h"
#include "support/TableRows.h"
#include "support/TempCopy.h"

namespace {

using korvex::test::FrmKorvexFixture;

// The window on a copy of the numeric reference event: two sections of four
// tables, four rounds of three boards, 32 seats.
class RunTest : public FrmKorvexFixture {
protected:
    // The name is set before Initialise, which reads it back from the form's state. The reference
    // file must raise no box, and a delay of 0 leaves the runs unpaced.
    void SetUp() override
    {
        FrmKorvexFixture::SetUp();
        form.setDbName(copy.path());
        korvex::Initialise(form, form.state().db_name, form.state().schedule);
        ASSERT_TRUE(prompter.boxes.empty());
        control<QComboBox>("cboDelay")->setEditText(QStringLiteral("0"));
    }

    // Counts ReceivedData rows by reading the copy's file itself, so it sees only what the form
    // has written to disk.
    size_t scoreRows() const { return korvex::test::tableRows(copy.path(), "ReceivedData").size(); }

    // As the scoring program asks, from another process.
    void requestResend(int round)
    {
        // The peer edits the same file from another process, as the scoring program would. A
        // non-zero exit prints the tool's error output.
        QProcess peer;
        peer.start(QStringLiteral(KORVEX_BIN_DIR "/bwstool"), {QStringLiteral("peer"), QString::fromStdString(copy.path()),
                                                            QStringLiteral("--resend"), QString::number(round)});
        ASSERT_TRUE(peer.waitForFinished(30000));
        ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    }

    // Waits in the event loop, as the running program would, until the check holds.
    bool waitFor(const std::function<bool()>& check, int ms)
    {
        // Polls every 50 ms and checks once more after the time is up. With 5000 ms that is up to
        // 100 waits, each running the event loop so the form's timer can fire.
        for (int waited = 0; waited < ms; waited += 50) {
            if (check())
                return true;
            QTest::qWait(50);
        }
        return check();
    }

    int bwstoolCheck() { return bwstoolCheck(copy.path()); }
    int bwstoolCheck(const std::string& file)
    {
        QProcess check;
        check.start(QStringLiteral(KORVEX_BIN_DIR "/bwstool"), {QStringLiteral("check"), QString::fromStdString(file)});
        // The tool's exit code is returned as it stands. The tests expect 0 after each run.
        check.waitForFinished(60000);
        return check.exitCode();
    }

    // Each test gets a fresh copy of the numeric reference event. The copy is built before SetUp
    // runs, since members are constructed first.
    korvex::test::TempCopy copy{"event-numeric.bws"};
};

TEST_F(RunTest, NormalRunWritesTheWholeEventAndStartsAnsweringResends)
{
    // A made event (2 sections of 7 tables, 7 rounds of 3 boards: 56 seats, 294 boards).
    const std::string made = (copy.folder() / "Made Event.bws").string();
    QProcess make;
    // make-event writes the larger event into the copy's folder under a name with a space in it.
    make.start(QStringLiteral(KORVEX_BIN_DIR "/bwstool"), {QStringLiteral("make-event"), QString::fromStdString(made)});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    form.setDbName(made);
    korvex::Initialise(form, form.state().db_name, form.state().schedule);
    // The streamed text is evaluated only on failure, when boxes has an entry to print.
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();

    control<QPushButton>("cmdAutoRun")->click();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    // 56 seats is 2 sections × 7 tables × 4 seats. 294 score rows is 2 sections × 7 tables × 7
    // rounds × 3 boards.
    EXPECT_EQ(control<QLineEdit>("txtPlayerNumbers")->text(), QStringLiteral("56"));
    EXPECT_EQ(control<QLineEdit>("txtResults")->text(), QStringLiteral("294"));
    auto* timer = form.findChild<QTimer*>(QStringLiteral("BMTimer"));
    ASSERT_NE(timer, nullptr);
    // After a normal run the timer keeps running at 500 ms to answer resend requests.
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);

    // The rest reads the file through mdb-export as an independent reader, and is skipped where
    // that tool is absent.
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";
    const korvex::test::MdbRows exported = korvex::test::mdbExport(made, "ReceivedData");
    ASSERT_FALSE(exported.empty());
    const std::vector<std::string>& header = exported.front();
    // Finds a column's index in the header row by name.
    auto column = [&](const char* name) {
        return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    // One header row plus 294 data rows.
    ASSERT_EQ(exported.size(), 1u + 294u);
    // Each field must be a legal value or the text \N. Contracts look like 3 NT x or PASS. Results
    // are =, -1 to -7 or +1 to +6. Leads are a suit letter followed by a rank.
    const std::regex contract(R"(^([1-7] (C|D|H|S|NT) (|x|xx)|PASS|\\N)$)");
    const std::regex result(R"(^(=|-[1-7]|\+[1-6]|\\N)$)");
    const std::regex lead(R"(^([CDHS]([2-9]|10|[JQKA])|\\N)$)");
    const std::set<std::string> directions{"N", "E", "S", "W", "\\N"};
    for (size_t i = 1; i < exported.size(); ++i) {
        const std::vector<std::string>& row = exported[i];
        EXPECT_EQ(row[column("ID")], std::to_string(i));
        EXPECT_TRUE(directions.count(row[column("NS/EW")])) << row[column("NS/EW")];
        EXPECT_TRUE(std::regex_match(row[column("Contract")], contract)) << row[column("Contract")];
        EXPECT_TRUE(std::regex_match(row[column("Result")], result)) << row[column("Result")];
        EXPECT_TRUE(std::regex_match(row[column("LeadCard")], lead)) << row[column("LeadCard")];
        // Rows come 42 to a round (2 sections × 7 tables × 3 boards) and 21 to a section within a
        // round. So row 43 is round 2 section 1, and row 22 is round 1 section 2.
        EXPECT_EQ(row[column("Round")], std::to_string(1 + (i - 1) / 42));
        EXPECT_EQ(row[column("Section")], std::to_string(1 + (i - 1) % 42 / 21));
    }
    EXPECT_EQ(bwstoolCheck(made), 0);
}

TEST_F(RunTest, AResendRequestIsAnsweredOnceFromThatRound)
{
    control<QPushButton>("cmdAutoRun")->click();
    // The reference event's whole run is 2 sections × 4 tables × 4 rounds × 3 boards = 96 rows.
    ASSERT_EQ(scoreRows(), 96u);
    requestResend(3);
    // A resend from round 3 writes rounds 3 and 4 again: 2 × 4 × 2 × 3 = 48 rows.
    EXPECT_TRUE(waitFor([&] { return scoreRows() == 96u + 48u; }, 5000));
    QTest::qWait(1500);  // three more ticks: the request was taken once
    const auto rows = korvex::test::tableRows(copy.path(), "ReceivedData");
    ASSERT_EQ(rows.size(), 96u + 48u);
    // rows[96] is the first resent row, so it must come from round 3.
    EXPECT_EQ(rows[96].at("Round"), "3");
    // UpdateFromRound reading back as 0 shows the request was cleared once it was answered.
    EXPECT_EQ(korvex::test::tableRows(copy.path(), "Tables").front().at("UpdateFromRound"), "0");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(RunTest, ACloseConfirmedDuringAPacedRunEndsItThereKeepingTheRows)
{
    // A 0.2 s delay paces the run so it is still going when the close arrives a second in. The
    // single scripted answer confirms the close box.
    control<QComboBox>("cboDelay")->setEditText(QStringLiteral("0.2"));
    prompter.answers = {true};
    QTimer::singleShot(1000, &form, [this] {
        QCloseEvent request;
        // The close event goes to the window handle, as a window-manager close would, not to the
        // widget directly.
        QCoreApplication::sendEvent(form.windowHandle(), &request);
    });
    control<QPushButton>("cmdAutoRun")->click();

    // The fixture must have recorded one ending, with code 0, and one call to close everything.
    EXPECT_EQ(endings, std::vector<int>{0});
    EXPECT_EQ(closeEverythingCalls, 1);
    const auto seats = korvex::test::tableRows(copy.path(), "PlayerNumbers");
    size_t numbered = 0;
    for (const auto& seat : seats)
        numbered += seat.at("Number").empty() ? 0 : 1;
    EXPECT_GT(numbered, 0u);
    EXPECT_LT(numbered, seats.size()) << "the run ended at the close, not at its end";
    // No score rows yet shows the close came while seats were still being numbered. bwstool check
    // must still exit 0 on the file.
    EXPECT_EQ(scoreRows(), 0u);
    EXPECT_EQ(bwstoolCheck(), 0);
}

TEST_F(RunTest, ReadDatabaseLoadsTheChosenFileAndACancelChangesNothing)
{
    korvex::test::TempCopy other("event-text.bws");
    // The first file dialog is answered with an empty name, taken as a cancel. The second is
    // answered with the text event's copy.
    prompter.chosenFiles = {QString(), QString::fromStdString(other.path())};

    control<QPushButton>("cmdReadDatabase")->click();  // cancelled
    EXPECT_EQ(form.dbName(), copy.path());
    // The dialog is recorded as a box whose text is its filter string.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("BWS Files (*.bws);;All Files (*)"));

    control<QPushButton>("cmdReadDatabase")->click();
    EXPECT_EQ(form.dbName(), other.path());
    EXPECT_EQ(control<QLineEdit>("txtDatabase")->text(), QString::fromStdString(other.path()));
    // The name source shown comes from the newly loaded file.
    EXPECT_EQ(control<QLineEdit>("txtnameSource")->text(), QStringLiteral("(NBO Database) BMPlayerDb.mdb"));
    EXPECT_EQ(control<QComboBox>("cboSection")->count(), 4) << "All and sections A, B, C";
    EXPECT_EQ(prompter.boxes.size(), 2u) << "no failure reported";
}

TEST_F(RunTest, TheWindowAndTheConsoleRunWriteTheSameRowsForOneSeed)
{
    // Only here is the window's generator seeded: it stands for a console run's --seed.
    korvex::processRandom().enterSeededMode(29);
    control<QPushButton>("cmdAutoRun")->click();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();

    korvex::test::TempCopy console("event-numeric.bws");
    QProcess play;
    play.start(QStringLiteral(KORVEX_BIN_DIR "/bwstool"),
               {QStringLiteral("play"), QString::fromStdString(console.path()), QStringLiteral("--seed"),
                QStringLiteral("29")});
    ASSERT_TRUE(play.waitForFinished(60000));
    ASSERT_EQ(play.exitCode(), 0) << play.readAllStandardError().toStdString();

    // DateLog and TimeLog hold when each row was written, so they are dropped before comparing.
    // Every other field must match row for row.
    auto withoutClock = [](std::vector<korvex::test::Row> rows) {
        for (auto& row : rows) {
            row.erase("DateLog");
            row.erase("TimeLog");
        }
        return rows;
    };
    EXPECT_EQ(withoutClock(korvex::test::tableRows(copy.path(), "ReceivedData")),
              withoutClock(korvex::test::tableRows(console.path(), "ReceivedData")));
    // Player numbers carry no clock fields and are compared whole.
    EXPECT_EQ(korvex::test::tableRows(copy.path(), "PlayerNumbers"),
              korvex::test::tableRows(console.path(), "PlayerNumbers"));
}

}  // namespace
