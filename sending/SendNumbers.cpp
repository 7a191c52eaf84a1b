/*
 * Fills in the player number of each PlayerNumbers row from a list of ids read in full beforehand.
 * The ids come from the player database in the program folder or from the event's PlayerNames, as
 * the name-source setting decides. Each seat is edited and updated on its own, followed by the
 * counter, a log line for every fourth seat and the operator's pause, so numbers arrive one by
 * one. With the box ticked the positions are drawn from the shared RandomSource, after a fixed
 * start at the beginning of the run.
 */
#include "sending/SendNumbers.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "eventdb/EventDatabase.h"
#include "eventdb/EventTables.h"
#include "eventdb/FailureReport.h"
#include "sending/LogLines.h"
#include "sending/Pause.h"
#include "sending/Rand.h"

namespace korvex {

namespace {

// std::tolower gets unsigned char values because a negative char argument is undefined behaviour;
// only ASCII letters change in the default locale.
std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Player numbers at positions 1..n; a position that was not read holds 0.
class PlayerList {
public:
    void add(std::int32_t number)
    {
        // The cap equals the highest position that at() accepts, so every number stored stays
        // reachable.
        if (m_numbers.size() >= kMaxPlayers)
            throw jet::Error(jet::err::kSubscript, "Subscript out of range: more than 60000 players in the source");
        m_numbers.push_back(number);
    }
    std::int32_t at(std::int64_t position) const
    {
        if (position < 1 || position > kMaxPlayers)
            throw jet::Error(jet::err::kSubscript,
                             "Subscript out of range: no player position " + std::to_string(position));
        // A position past the numbers read but within 1 to kMaxPlayers gives 0 instead of
        // throwing: with 10 players, seat 11 in source order is stored as 0.
        return position <= static_cast<std::int64_t>(m_numbers.size()) ? m_numbers[static_cast<size_t>(position - 1)]
                                                                       : 0;
    }
    std::int32_t size() const { return static_cast<std::int32_t>(m_numbers.size()); }

private:
    std::vector<std::int32_t> m_numbers;
};

PlayerList readPlayers(const std::string& path, const char* table, const char* idField)
{
    PlayerList players;
    EventDatabase db = EventDatabase::open(path);
    // Every row is read into memory, and the database closes when db leaves scope at return,
    // before PlayerNumbers is opened for writing.
    for (EventRecordset rows = db.openRecordset(table); !rows.atEnd(); rows.moveNext())
        players.add(rows.field(idField).toInt32());
    return players;
}

std::string letterOfSection(const EventSchedule& schedule, const jet::Value& section)
{
    for (const SectionEntry& s : schedule.sections) {
        // The section value is compared as number text with each entry's id; a section with no
        // entry gives an empty letter in the log line.
        if (section.equalsNumberText(s.id))
            return s.letter;
    }
    return std::string();
}

}  // namespace

std::filesystem::path findPlayerDatabase(const std::filesystem::path& folder)
{
    const std::string wanted = lowerAscii(tables::playerDatabase::kFileName);
    std::error_code ec;
    // The error_code overloads make a missing or unreadable folder yield no entries and so an
    // empty path, not an exception; is_regular_file is checked only for a name that matches.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (lowerAscii(entry.path().filename().string()) == wanted && entry.is_regular_file(ec))
            return entry.path();
    }
    return {};
}

void SendNumbers(SendView& view, const EventSchedule& schedule, const std::string& db_name,
                 const std::filesystem::path& programFolder, RandomSource& random, const MonotonicClock& clock)
{
    runReported(view, "SendNumbers of Form frmKorvex", [&] {
        // The fixed start comes once, before any draw, so a ticked run repeats its numbers for the
        // same list.
        if (view.randomNumbersTicked())
            random.fixedStart();

        bool fromPlayerDatabase = false;
        {
            // This database is opened in its own block so that it closes before the player source
            // and PlayerNumbers are opened.
            EventDatabase db = EventDatabase::open(db_name);
            EventRecordset settings = db.openRecordset(tables::settings::kTable);
            fromPlayerDatabase = settings.field(tables::settings::kNameSource).equalsNumberText("1");
        }
        PlayerList players;
        if (fromPlayerDatabase) {
            const std::filesystem::path source = findPlayerDatabase(programFolder);
            // Returning from the lambda ends the run normally: the message is shown, no seat is
            // written and no failure is reported.
            if (source.empty()) {
                view.showMessage(kNoPlayerDatabaseMessage);
                return;
            }
            players = readPlayers(source.string(), tables::playerDatabase::kTable, tables::playerDatabase::kId);
        } else {
            players = readPlayers(db_name, tables::playerNames::kTable, tables::playerNames::kId);
        }

        view.appendLog("");
        view.setPlayerNumbersCount("0");

        namespace pn = tables::playerNumbers;
        EventDatabase db = EventDatabase::open(db_name);
        std::int64_t count = 0;
        std::string pending;
        for (EventRecordset seats = db.openRecordset(pn::kTable); !seats.atEnd(); seats.moveNext()) {
            const jet::Value section = seats.field(pn::kSection);
            const jet::Value table = seats.field(pn::kTableNumber);
            seats.edit();
            ++count;
            // The box is read at every seat: ticking it during a run changes how
            // the remaining seats are filled.
            const std::int32_t number = view.randomNumbersTicked() ? players.at(Rand(random, 1, players.size()))
                                                                   : players.at(count);
            // Drawn positions run from 1 to size with equal odds, so one player can fill several
            // seats; with no players Rand(1, 0) gives 1 and at(1) gives 0 for every seat.
            seats.setField(pn::kNumber, number);
            seats.setField(pn::kProcessed, false);
            seats.update();

            pending += playerNumberPiece(number);
            // Every fourth seat closes a log line, which takes the section and table of that
            // fourth seat; seats left after the last group of four get no log line.
            if (count % 4 == 0) {
                view.appendLog(numbersLogLine(letterOfSection(schedule, section), table.toInt32(), pending));
                pending.clear();
            }
            view.setPlayerNumbersCount(std::to_string(count));
            pauseForOperatorDelay(view, clock);
        }
    });
}

}  // namespace korvex
