/*
 * Checks SendNumbers, which writes player identifiers into the PlayerNumbers table of an event
 * copy. The identifiers come from the event's own names or from a player database in the program
 * folder, seat by seat in stored order or at random. It logs a blank line and then one line per
 * full group of four seats, and updates the view's player count. The Event fixture loads the copy
 * through Initialise and clears the log, so only the lines of the send remain. The other send
 * overload lets a test name the program folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "eventdb/ReadDatabase.h"
#include "eventdb/SectionSelection.h"
#include "sending/RandomGenerator.h"
#include "sending/SendNumbers.h"
#include "support/DeleteRows.h"
#include "support/RecordingView.h"
#include "support/TableRows.h"
#include "support/TempCopy.h"

namespace korvex {
namespace {

struct Event {
    test::TempCopy copy;
    test::RecordingView view;
    EventSchedule schedule;
    RandomGenerator random;

    explicit Event(const char* fixture) : copy(fixture)
    {
        view.onSectionChosen = [this] { cboSection_Click(view, schedule); };
        Initialise(view, copy.path(), schedule);
        // Drops the lines logged while loading.
        view.log.clear();
    }
    // The program's folder is the copy's folder unless a test says otherwise.
    void send() { send(copy.folder()); }
    void send(const std::filesystem::path& folder) { SendNumbers(view, schedule, copy.path(), folder, random); }
    std::vector<std::string> column(const std::string& table, const std::string& field) const
    {
        std::vector<std::string> values;
        for (const auto& row : test::tableRows(copy.path(), table))
            values.push_back(row.at(field));
        return values;
    }
};

// Builds an expected log line: the section letter right-aligned in two columns, the table
// left-aligned in three, and each number left-aligned in eight followed by a space.
std::string numbersLine(const char* letter, int table, const std::vector<std::string>& numbers)
{
    char head[64];
    std::snprintf(head, sizeof head, "Numbers - Section %2s  Table %-3d  ", letter, table);
    std::string line = head;
    for (const std::string& n : numbers) {
        char piece[32];
        std::snprintf(piece, sizeof piece, "%-8s ", n.c_str());
        line += piece;
    }
    return line;
}

TEST(SendNumbers, InOrderSeatKGetsTheKthPlayerWithALogLinePerFourSeats)
{
    Event e("event-numeric.bws");
    const std::vector<std::string> players = e.column("PlayerNames", "ID");  // shuffled, stored order
    e.send();
    ASSERT_TRUE(e.view.messages.empty()) << e.view.messages.front();

    const std::vector<std::string> numbers = e.column("PlayerNumbers", "Number");
    ASSERT_EQ(numbers.size(), 32u);
    for (size_t k = 0; k < numbers.size(); ++k)
        EXPECT_EQ(numbers[k], players[k]) << "seat " << k + 1;
    // Every row is written unprocessed.
    for (const std::string& processed : e.column("PlayerNumbers", "Processed"))
        EXPECT_EQ(processed, "0");

    // A blank line, then 32 seats / 4 = 8 lines.
    ASSERT_EQ(e.view.log.size(), 1u + 8u);
    EXPECT_EQ(e.view.log[0], "");
    EXPECT_EQ(e.view.log[1], numbersLine("A", 1, {players[0], players[1], players[2], players[3]}));
    // The last line holds seats 29 to 32 at section B, table 4.
    EXPECT_EQ(e.view.log[8], numbersLine("B", 4, {players[28], players[29], players[30], players[31]}));
    EXPECT_EQ(e.view.playerNumbersCount, "32");
}

TEST(SendNumbers, AtRandomRepeatsFromRunToRunFromTheSource)
{
    std::vector<std::string> firstRun;
    // Run 0 draws nothing beforehand and run 1 draws seven values, yet both must give the same
    // numbers.
    for (int run = 0; run < 2; ++run) {
        Event e("event-numeric.bws");
        e.view.randomNumbers = true;
        for (int i = 0; i < run * 7; ++i)
            e.random.next();  // a different state before the run: the fixed start undoes it
        e.send();
        ASSERT_TRUE(e.view.messages.empty()) << e.view.messages.front();
        const std::vector<std::string> numbers = e.column("PlayerNumbers", "Number");
        const std::vector<std::string> players = e.column("PlayerNames", "ID");
        const std::set<std::string> source(players.begin(), players.end());
        // Random mode may only pick identifiers that exist in the source.
        for (const std::string& n : numbers)
            EXPECT_TRUE(source.count(n)) << n << " is not a player of the source";
        if (run == 0)
            firstRun = numbers;
        else
            EXPECT_EQ(numbers, firstRun);
    }
}

TEST(SendNumbers, TakesThePlayerDatabaseFromTheProgramFolderWhateverTheCaseOfItsName)
{
    Event e("event-text.bws");  // its Settings name the player database
    test::TempCopy players("BMPlayerDB.mdb");
    // Renamed to a different letter case, so the lookup must ignore case to find it.
    std::filesystem::rename(players.path(), players.folder() / "bmplayerdb.MDB");
    e.send(players.folder());
    ASSERT_TRUE(e.view.messages.empty()) << e.view.messages.front();

    const std::vector<std::string> numbers = e.column("PlayerNumbers", "Number");
    std::vector<std::string> ids;
    for (const auto& row : test::tableRows((players.folder() / "bmplayerdb.MDB").string(), "PlayerNameDatabase"))
        ids.push_back(row.at("ID"));
    // This event seats 40 players, each taking the database's identifier in stored order.
    ASSERT_EQ(numbers.size(), 40u);
    for (size_t k = 0; k < numbers.size(); ++k)
        EXPECT_EQ(numbers[k], ids[k]) << "seat " << k + 1;
}

TEST(SendNumbers, WithoutThePlayerDatabaseOnlyTheMessageIsShown)
{
    Event e("event-text.bws");
    const std::vector<std::string> before = e.column("PlayerNumbers", "Number");
    e.view.playerNumbersCount = "7";
    // A folder that does not exist, so no player database is found.
    e.send(e.copy.folder() / "no-such-folder");
    EXPECT_EQ(e.view.messages, std::vector<std::string>{kNoPlayerDatabaseMessage});
    EXPECT_TRUE(e.view.log.empty());
    // The counter, the log and the table are left as they were.
    EXPECT_EQ(e.view.playerNumbersCount, "7");
    EXPECT_EQ(e.column("PlayerNumbers", "Number"), before);
}

TEST(SendNumbers, AnEmptySourceGivesZeroAndLeftOverSeatsStayOutOfTheLog)
{
    for (bool random : {false, true}) {
        Event e("event-numeric.bws");
        // Empties the source table.
        test::deleteRows(e.copy, "PlayerNames");
        test::deleteRows(e.copy, "PlayerNumbers", {31});  // 31 seats: the last three are never logged
        e.view.randomNumbers = random;
        e.send();
        ASSERT_TRUE(e.view.messages.empty()) << e.view.messages.front();
        const std::vector<std::string> numbers = e.column("PlayerNumbers", "Number");
        ASSERT_EQ(numbers.size(), 31u);
        for (const std::string& n : numbers)
            EXPECT_EQ(n, "0") << (random ? "random" : "in order");
        // Seven lines cover 28 seats, after the blank one.
        EXPECT_EQ(e.view.log.size(), 1u + 7u);
        EXPECT_EQ(e.view.playerNumbersCount, "31");
    }
}

}  // namespace
}  // namespace korvex
