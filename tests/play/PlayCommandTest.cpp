/*
 * Runs the bwstool program as a child process and checks what its play, peer, make-event and check
 * commands do to private copies of event files. Each test looks at the rows the command leaves in
 * the file, what it prints, and its exit code. Each test works on its own TempCopy, and table
 * contents are read back through tableRows. Some tests run two processes at once, polling the file
 * until enough rows appear before they act on the second process.
 */
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "support/TableRows.h"
#include "support/TempCopy.h"

namespace {

using korvex::test::Row;
using korvex::test::TempCopy;

// The full path to the program is fixed at build time from KORVEX_BIN_DIR.
const QString kBwstool = QStringLiteral(KORVEX_BIN_DIR "/bwstool");

// An exitCode of -1 stands for any end that was not a normal exit, such as a crash, so it never
// matches the 0, 1, 2 or 130 the tests expect.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Waits at most timeoutMs, 60 s by default. The result of the wait is not checked, so the output
// is whatever the process had written by then.
Outcome bwstool(const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(kBwstool, args);
    p.waitForFinished(timeoutMs);
    return Outcome{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
               p.readAllStandardError().toStdString()};
}

QString path(const TempCopy& copy)
{
    return QString::fromStdString(copy.path());
}

// The rows with the columns that do not depend on the clock.
std::vector<Row> withoutClock(std::vector<Row> rows)
{
    // Both clock columns are dropped from each row so that two runs made at different moments can
    // compare equal.
    for (Row& row : rows) {
        row.erase("DateLog");
        row.erase("TimeLog");
    }
    return rows;
}

// Runs play twice with seed 11, each time on a fresh copy. The first run's scores, seats and
// stdout are kept, and the second run must match all three exactly.
TEST(PlayCommand, TheSameSeedGivesTheSameRows)
{
    std::vector<Row> first;
    std::vector<Row> firstSeats;
    std::string firstLog;
    for (int run = 0; run < 2; ++run) {
        TempCopy copy("event-numeric.bws");
        const Outcome r = bwstool({QStringLiteral("play"), path(copy), QStringLiteral("--seed"), QStringLiteral("11"),
                               QStringLiteral("--random-numbers")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto rows = withoutClock(korvex::test::tableRows(copy.path(), "ReceivedData"));
        const auto seats = korvex::test::tableRows(copy.path(), "PlayerNumbers");
        // 96 rows is the whole event: 2 sections × 4 rounds × 4 tables × 3 boards, if the tables
        // are counted as in the tests below.
        ASSERT_EQ(rows.size(), 96u);
        if (run == 0) {
            first = rows;
            firstSeats = seats;
            firstLog = r.out;
        } else {
            EXPECT_EQ(rows, first);
            EXPECT_EQ(seats, firstSeats);
            EXPECT_EQ(r.out, firstLog);
        }
    }
    // The log is the window's: a blank line, a numbers line per four seats, a
    // blank line and a scores line per table.
    EXPECT_EQ(firstLog.rfind("\nNumbers - Section  A  Table 1    ", 0), 0u) << firstLog.substr(0, 80);
    // The scores line must follow a blank line, which comes after the numbers lines of the same
    // table.
    EXPECT_NE(firstLog.find("\n\nScores -  Round  1  Section  A  Table  1  Boards    1 - 3\n"), std::string::npos);
}

TEST(PlayCommand, RoundsAndSectionsNarrowTheScores)
{
    TempCopy copy("event-numeric.bws");
    const Outcome r = bwstool({QStringLiteral("play"), path(copy), QStringLiteral("--no-numbers"),
                           QStringLiteral("--rounds"), QStringLiteral("2-3"), QStringLiteral("--sections"),
                           QStringLiteral("B")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = korvex::test::tableRows(copy.path(), "ReceivedData");
    // 24 rows is the same count narrowed: 2 rounds × 4 tables × 3 boards in section B alone.
    ASSERT_EQ(rows.size(), 2u * 4u * 3u);
    for (const Row& row : rows) {
        // Section B is stored as "2" in ReceivedData.
        EXPECT_EQ(row.at("Section"), "2");
        EXPECT_TRUE(row.at("Round") == "2" || row.at("Round") == "3") << row.at("Round");
    }
    for (const Row& seat : korvex::test::tableRows(copy.path(), "PlayerNumbers"))
        EXPECT_EQ(seat.at("Number"), "") << "--no-numbers leaves the seats alone";
}

// Reads the file as a string so its bytes before and after each bad command can be compared.
std::string fileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every case runs against the same copy, and after each one the file must still match the first
// bytes read. A case that wrote anything would therefore fail its own check and every check after
// it.
TEST(PlayCommand, BadArgumentsGiveUsageAndExitCode2BeforeAnythingIsWritten)
{
    TempCopy copy("event-numeric.bws");
    const std::string before = fileBytes(copy.path());
    const QString file = path(copy);
    // The event has sections A and B of 4 rounds; player numbers would go in first.
    const std::vector<std::pair<QStringList, std::string>> cases{
        {{QStringLiteral("play")}, "no FILE given"},
        {{QStringLiteral("play"), file, QStringLiteral("--rounds"), QStringLiteral("3-2")}, "--rounds takes"},
        {{QStringLiteral("play"), file, QStringLiteral("--delay"), QStringLiteral("soon")}, "--delay takes"},
        {{QStringLiteral("play"), file, QStringLiteral("--seed"), QStringLiteral("-1")}, "--seed takes"},
        {{QStringLiteral("play"), file, QStringLiteral("--sections"), QStringLiteral("A"), QStringLiteral("--loud")},
         "unknown option --loud"},
        {{QStringLiteral("play"), file, QStringLiteral("--sections"), QStringLiteral("Z")},
         "--sections names Z, a section the event does not have (it has A, B)"},
        {{QStringLiteral("play"), file, QStringLiteral("--sections"), QStringLiteral("b,q")}, "--sections names q"},
        {{QStringLiteral("play"), file, QStringLiteral("--random-numbers"), QStringLiteral("--rounds"),
          QStringLiteral("3-5")},
         "--rounds goes past round 4, the event's last"},
        {{QStringLiteral("play"), file, QStringLiteral("--serve")}, "--serve needs a value"},
        {{QStringLiteral("peer"), file, QStringLiteral("--resend"), QStringLiteral("x")}, "--resend takes"},
        {{QStringLiteral("peer"), file}, "give --resend ROUND, --follow or both"},
        {{QStringLiteral("peer"), file, QStringLiteral("--resend")}, "--resend needs a round"},
    };
    for (const auto& [args, message] : cases) {
        const Outcome r = bwstool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: bwstool"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << args.join(' ').toStdString();
        EXPECT_TRUE(fileBytes(copy.path()) == before) << args.join(' ').toStdString() << ": the file changed";
    }
}

// BMPlayerDB.mdb is not an event file. Play must exit with 1 and put the window's style of error
// text on stderr.
TEST(PlayCommand, FailuresAreReportedAsTheWindowDoesWithExitCode1)
{
    TempCopy players("BMPlayerDB.mdb");
    const Outcome r = bwstool({QStringLiteral("play"), path(players)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(") in procedure ReadDatabase of Form frmKorvex"), std::string::npos) << r.err;
}

// play --serve 4 writes round 1, then waits for a peer. The loop polls for up to 100 × 50 ms, or 5
// s, until the 24 rows of round 1 (2 sections × 4 tables × 3 boards) are there, and only then
// posts the resend.
TEST(PlayCommand, ServeAnswersAResendPostedByThePeer)
{
    TempCopy copy("event-numeric.bws");
    QProcess play;
    play.start(kBwstool, {QStringLiteral("play"), path(copy), QStringLiteral("--no-numbers"),
                          QStringLiteral("--rounds"), QStringLiteral("1"), QStringLiteral("--serve"),
                          QStringLiteral("4")});
    ASSERT_TRUE(play.waitForStarted());
    // Round 1 is written at once; then the peer asks for everything from round 3.
    for (int i = 0; i < 100 && korvex::test::tableRows(copy.path(), "ReceivedData").size() < 24u; ++i)
        QThread::msleep(50);
    const Outcome peer = bwstool({QStringLiteral("peer"), path(copy), QStringLiteral("--resend"), QStringLiteral("3")});
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    ASSERT_TRUE(play.waitForFinished(20000));
    EXPECT_EQ(play.exitCode(), 0) << play.readAllStandardError().toStdString();

    const auto rows = korvex::test::tableRows(copy.path(), "ReceivedData");
    // Rounds 3 and 4 must come once each, 24 rows apiece, after round 1; round 2 is never written.
    ASSERT_EQ(rows.size(), 24u + 2u * 24u) << "round 1, then rounds 3 and 4 once";
    EXPECT_EQ(rows[24].at("Round"), "3");
    // Answering the resend leaves UpdateFromRound at "0" in the first Tables row.
    EXPECT_EQ(korvex::test::tableRows(copy.path(), "Tables").front().at("UpdateFromRound"), "0");
}

// With a 0.1 s delay the run is slow enough to interrupt. The test polls for up to 200 × 20 ms for
// 9 rows, sends SIGINT, and expects exit code 130, fewer than 96 rows, and a file that check
// accepts.
TEST(PlayCommand, AnInterruptedRunKeepsItsRowsAndACleanFile)
{
    TempCopy copy("event-numeric.bws");
    QProcess play;
    play.start(kBwstool, {QStringLiteral("play"), path(copy), QStringLiteral("--no-numbers"),
                          QStringLiteral("--delay"), QStringLiteral("0.1")});
    ASSERT_TRUE(play.waitForStarted());
    for (int i = 0; i < 200 && korvex::test::tableRows(copy.path(), "ReceivedData").size() < 9u; ++i)
        QThread::msleep(20);
    ::kill(static_cast<pid_t>(play.processId()), SIGINT);
    ASSERT_TRUE(play.waitForFinished(10000));
    EXPECT_EQ(play.exitCode(), 130);

    const size_t stored = korvex::test::tableRows(copy.path(), "ReceivedData").size();
    EXPECT_GE(stored, 9u);
    EXPECT_LT(stored, 96u);
    // Rows come three boards per table, so a count that is a multiple of 3 shows the run stopped
    // between tables.
    EXPECT_EQ(stored % 3, 0u) << "it stops between tables, each table's boards whole";
    const Outcome check = bwstool({QStringLiteral("check"), path(copy)});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

TEST(PeerCommand, FollowPrintsRowsWrittenByAnotherProcess)
{
    TempCopy copy("event-numeric.bws");
    QProcess follow;
    follow.start(kBwstool, {QStringLiteral("peer"), path(copy), QStringLiteral("--follow")});
    ASSERT_TRUE(follow.waitForStarted());
    // Waiting lets the follower take in the file's existing rows first, so that only the rows play
    // adds afterwards are printed.
    QThread::msleep(500);  // its first look takes what is there as seen

    const Outcome play = bwstool({QStringLiteral("play"), path(copy), QStringLiteral("--rounds"), QStringLiteral("1"),
                              QStringLiteral("--sections"), QStringLiteral("A")});
    ASSERT_EQ(play.exitCode, 0) << play.err;

    std::string seen;
    // Reads for up to 50 waits of 200 ms each, until 44 lines have arrived: 32 seat lines and 12
    // score lines.
    for (int i = 0; i < 50 && std::count(seen.begin(), seen.end(), '\n') < 32 + 12; ++i) {
        follow.waitForReadyRead(200);
        seen += follow.readAllStandardOutput().toStdString();
    }
    follow.terminate();
    ASSERT_TRUE(follow.waitForFinished(5000));
    EXPECT_EQ(follow.exitCode(), 0);
    size_t scores = 0;
    size_t seats = 0;
    // at is stepped past each match so the next find starts after it; each printed line is counted
    // by its table-name prefix.
    for (size_t at = 0; (at = seen.find("ReceivedData\t", at)) != std::string::npos; ++at)
        ++scores;
    for (size_t at = 0; (at = seen.find("PlayerNumbers\t", at)) != std::string::npos; ++at)
        ++seats;
    // 12 score rows come from round 1 of section A: 4 tables × 3 boards.
    EXPECT_EQ(scores, 12u);
    EXPECT_EQ(seats, 32u);
}

TEST(PlayCommand, AnEvenTableMitchellIsMadeAndPlayedToItsLastRound)
{
    // Two tables, two rounds: the skip Mitchell's second round is its revenge
    // round (each East-West pair back against its first opponents, on new boards).
    const TempCopy folder("event-numeric.bws");
    // The new event is written next to the copy in its folder, so it gets a file name of its own.
    const QString event = QString::fromStdString((folder.folder() / "even.bws").string());
    const Outcome made = bwstool({QStringLiteral("make-event"), event, QStringLiteral("--tables"), QStringLiteral("2"),
                                  QStringLiteral("--rounds"), QStringLiteral("2")});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    std::map<std::string, std::set<std::string>> boardsOfPair;  // section and pair -> boards
    for (const Row& row : korvex::test::tableRows(event.toStdString(), "RoundData")) {
        for (const char* pair : {"NSPair", "EWPair"}) {
            // Each board of a row is added to both the NS pair's set and the EW pair's set; insert
            // returning false means that pair already met the board in another round.
            for (int b = std::stoi(row.at("LowBoard")); b <= std::stoi(row.at("HighBoard")); ++b) {
                EXPECT_TRUE(boardsOfPair[row.at("Section") + "/" + row.at(pair)].insert(std::to_string(b)).second)
                    << "pair " << row.at(pair) << " plays board " << b << " twice";
            }
        }
        if (row.at("Round") == "2") {
            EXPECT_EQ(std::stoi(row.at("EWPair")), std::stoi(row.at("NSPair")) + 2) << "the revenge round";
        }
    }
    // Eight pairs in all, 4 in each of the 2 sections.
    EXPECT_EQ(boardsOfPair.size(), 2u * 4u);

    const Outcome r = bwstool({QStringLiteral("play"), event, QStringLiteral("--seed"), QStringLiteral("5")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 2 sections × 2 rounds × 2 tables × 3 boards = 24 rows once play has reached the last round.
    EXPECT_EQ(korvex::test::tableRows(event.toStdString(), "ReceivedData").size(), 2u * 2u * 2u * 3u);
    EXPECT_NE(r.out.find("Scores -  Round  2  Section  B  Table  2"), std::string::npos) << r.out;
    const Outcome check = bwstool({QStringLiteral("check"), event});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

}  // namespace
