/*
 * Writes random scores into ReceivedData for a span of rounds and section positions. It walks
 * round, section, table and then the schedule rows that match all three. ScoreWriter keeps one
 * recordset open for the whole call and counts the rows it stores; every board gets its own
 * drawResult, which reseeds the shared RandomSource. Each row that is sent is followed by a log
 * line, the counter and the operator's pause, so the scoring program receives one table's boards
 * at a time.
 */
#include "sending/SendResults.h"

#include "eventdb/EventDatabase.h"
#include "eventdb/EventTables.h"
#include "eventdb/FailureReport.h"
#include "sending/LocalTime.h"
#include "sending/LogLines.h"
#include "sending/Pause.h"
#include "sending/ResultDraw.h"

namespace korvex {

namespace {

namespace rd = tables::receivedData;

// Round, table and board numbers go into the file as unsigned 8-bit values.
std::uint8_t byteNumber(int value, const char* what)
{
    // The range is checked before the cast, so a value such as 256 raises Overflow instead of
    // wrapping to 0.
    if (value < 0 || value > 255)
        throw jet::Error(jet::err::kOverflow,
                         std::string("Overflow: ") + what + " " + std::to_string(value) + " is outside 0 to 255");
    return static_cast<std::uint8_t>(value);
}

class ScoreWriter {
public:
    // Members are initialized in declaration order, so m_db is open before m_rows opens its
    // recordset on it.
    ScoreWriter(const std::string& db_name, RandomSource& random)
        : m_db(EventDatabase::open(db_name)), m_rows(m_db.openRecordset(rd::kTable)), m_random(random)
    {
    }

    void writeBoard(const SectionEntry& section, int table, int round, const RoundRow& row, int board)
    {
        const ResultDraw draw = drawResult(m_random);
        const LocalDateTime now = localNow();
        m_rows.addNew();
        m_rows.setField(rd::kSection, section.id);
        m_rows.setField(rd::kTableNumber, byteNumber(table, "table"));
        m_rows.setField(rd::kRound, byteNumber(round, "round"));
        m_rows.setField(rd::kBoard, byteNumber(board, "board"));
        m_rows.setField(rd::kPairNs, row.ns_pair);
        m_rows.setField(rd::kPairEw, row.ew_pair);
        m_rows.setField(rd::kDeclarer, row.ns_pair);
        m_rows.setField(rd::kDirection, draw.direction);
        m_rows.setField(rd::kContract, draw.contract);
        m_rows.setField(rd::kResult, draw.result);
        m_rows.setField(rd::kLeadCard, draw.lead);
        m_rows.setField(rd::kRemarks, draw.remarks);
        m_rows.setField(rd::kDateLog, now.date);
        m_rows.setField(rd::kTimeLog, now.time);
        for (const char* flag : rd::kFlags)
            m_rows.setField(flag, false);
        m_rows.update();
        // The check comes after update, so the row that would be number 32768 is stored before the
        // throw, and m_count never passes INT16_MAX.
        if (m_count == INT16_MAX)
            throw jet::Error(jet::err::kOverflow, "Overflow: more than 32767 score rows in one call");
        ++m_count;
    }

    std::int16_t count() const { return m_count; }

private:
    EventDatabase m_db;
    EventRecordset m_rows;
    RandomSource& m_random;
    std::int16_t m_count = 0;
};

}  // namespace

void SendResults(SendView& view, const EventSchedule& schedule, const std::string& db_name,
                 const SendResultsRange& range, RandomSource& random, const MonotonicClock& clock)
{
    // Negative indexes mean the selectors were never filled; the check comes before runReported,
    // so this shows a message and no failure report.
    if (view.sectionIndex() < 0 || view.roundIndex() < 0) {
        view.showMessage("Please set Section/Round values");
        return;
    }
    runReported(view, "SendResults of Form frmKorvex", [&] {
        ScoreWriter writer(db_name, random);
        view.appendLog("");
        view.setResultsCount("0");
        for (int round = range.firstRound; round <= range.lastRound; ++round) {
            // Checking each round once, before its sections, makes an out-of-range round throw
            // even when no row of it matches.
            byteNumber(round, "round");
            for (int position = range.firstSection; position <= range.lastSection; ++position) {
                // With sections 1 to 3 and onlySections {2}, only position 2 is sent; an empty set
                // sends the whole range.
                if (!range.onlySections.empty() && range.onlySections.count(position) == 0)
                    continue;
                const SectionEntry& section = schedule.section(position);
                for (int table = 1; table <= section.tables; ++table) {
                    byteNumber(table, "table");
                    for (const RoundRow& row : schedule.round_rows) {
                        if (row.section != section.id || row.table != table || row.round != round)
                            continue;
                        bool sendable = true;
                        // The sit-out test depends on the row alone, so its first board already
                        // stops the loop and nothing of such a row is written; a row with
                        // low_board above high_board writes nothing, yet still gets its log line
                        // and pause.
                        for (int board = row.low_board; board <= row.high_board && sendable; ++board) {
                            // A sit-out or an unplayed table has no scores: leave the row
                            // without a log line or a pause.
                            if (row.ns_pair == 0 || row.ew_pair == 0 || row.low_board == 0)
                                sendable = false;
                            else
                                writer.writeBoard(section, table, round, row, board);
                        }
                        if (!sendable)
                            continue;
                        // The counter shows the rows written so far in this call, not the rows of
                        // this table.
                        view.appendLog(scoresLogLine(round, section.letter, table, row.low_board, row.high_board));
                        view.setResultsCount(std::to_string(writer.count()));
                        pauseForOperatorDelay(view, clock);
                    }
                }
            }
        }
    });
}

}  // namespace korvex
