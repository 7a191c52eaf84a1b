/*
 * Builds event files and player databases from generated, seeded rows. makeEvent validates the
 * options, then derives the movement and a list of players from the seed. It hands buildFile a
 * callback that fills the tables one after another. buildFile creates the file, creates every
 * table through a Database handle, closes it, and reopens the file as a Connection for the
 * callback. TableWriter adds rows without syncing each update; one fsync at the end covers the
 * whole file. An exception during this work deletes the file and is rethrown. makePlayerDatabase
 * follows the same path with one table.
 */
#include "tools/eventmaker/EventMaker.h"

#include "tools/eventmaker/EventTables.h"
#include "tools/eventmaker/NamePool.h"

#include "jet/Connection.h"
#include "jet/CreateDatabase.h"
#include "jet/CreateTable.h"
#include "jet/Error.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace korvex::maker {

namespace {

using jet::Value;

// Seat order of the four PlayerNumbers rows written for each table.
const char* const kDirections[] = {"N", "E", "S", "W"};
// Seven clubs; a drawn number of 7 or more leaves Club null.
const char* const kClubs[] = {"Riverside BC", "Old Town Bridge", "Lakeview Club", "North End Duplicate",
                              "Castle Bridge Club", "Harbour BC", "Hilltop Players"};
const char* const kGrades[] = {"A", "B", "C", "M", "LM"};

// Both bounds are inclusive: requireRange(0, 1, 78, "sections") throws "sections must be from 1 to
// 78, not 0".
void requireRange(int value, int low, int high, const char* what)
{
    if (value < low || value > high)
        throw std::invalid_argument(std::string(what) + " must be from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not " + std::to_string(value));
}

// Rows go in through the ordinary recordset; the file is synced once at the end.
class TableWriter {
public:
    TableWriter(jet::Connection& db, const std::string& table) : m_rs(db.openRecordset(table))
    {
        // Rows are not flushed one by one; syncFile makes the file durable after every table is
        // filled.
        m_rs.setSyncEachUpdate(false);
    }
    // Each call adds exactly one row; this call sets no fields beyond those listed.
    void add(const std::vector<std::pair<const char*, Value>>& fields)
    {
        m_rs.addNew();
        for (const auto& [name, value] : fields)
            m_rs.setField(name, value);
        m_rs.update();
    }

private:
    jet::Recordset m_rs;
};

// Opens the path only to fsync it; the descriptor is closed whether or not the sync worked, and
// any failure throws jet::Error kIo.
void syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw jet::Error(jet::err::kIo, "cannot flush " + path + " to disk");
}

// Removes a half-made file, so that a failure leaves nothing that looks like an event.
template <typename Fill>
void buildFile(const std::string& path, const std::vector<jet::TableSpec>& tables, Fill fill)
{
    // Outside the try: if creation fails, for example because the file already exists, the catch
    // below never removes it.
    jet::createDatabase(path);
    try {
        {
            // This Database handle is closed at the end of its block before the Connection below
            // opens the same file.
            jet::Database db = jet::Database::open(path);
            for (const jet::TableSpec& t : tables)
                jet::createTable(db, t);
        }
        {
            jet::Connection db = jet::Connection::open(path);
            fill(db);
        }
        syncFile(path);
    } catch (...) {
        // The result of std::remove is ignored, and the original exception is rethrown.
        std::remove(path.c_str());
        throw;
    }
}

// Cuts the name to at most maxChars characters without splitting a UTF-8 sequence. For "Zoë" with
// maxChars 2, the lead byte of ë at i = 2 makes chars 3, so "Zo" is returned.
std::string truncated(std::string name, std::size_t maxChars)
{
    // Counting characters, not bytes: UTF-8 continuation bytes do not start one.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && ++chars > maxChars)
            return name.substr(0, i);
    return name;
}

// A, B, ... Z, then AA, AB, ... as scoring programs letter large events.
std::string sectionLetter(int s)
{
    // s = 3 gives "C". Past Z: s = 27 gives 'A' + 0 and 'A' + 0, which is "AA"; s = 53 gives "BA";
    // kMaxSections 78 gives "BZ", so two letters always suffice.
    if (s <= 26)
        return std::string(1, static_cast<char>('A' + s - 1));
    return std::string{static_cast<char>('A' + (s - 1) / 26 - 1), static_cast<char>('A' + (s - 1) % 26)};
}

}  // namespace

void checkEventOptions(const EventOptions& o)
{
    // Rounds are checked against kMaxBoard as well, because round numbers are sent as bytes.
    requireRange(o.sections, 1, kMaxSections, "sections");
    requireRange(o.tables, 1, kMaxTables, "tables");
    requireRange(o.rounds, 1, kMaxBoard, "rounds");
    requireRange(o.boardsPerRound, 1, kMaxBoard, "boards per round");
    // -1 means the default and skips the check.
    if (o.players != -1)
        requireRange(o.players, 0, kMaxPlayers, "players");
    // Builds a movement only to check its highest board; makeEvent builds it again.
    for (const Seating& s : makeMovement(o.movement, o.tables, o.rounds, o.boardsPerRound))
        if (s.highBoard > kMaxBoard)
            throw std::invalid_argument("boards would be numbered past " + std::to_string(kMaxBoard));
}

void makeEvent(const std::string& path, const EventOptions& o)
{
    checkEventOptions(o);
    const std::vector<Seating> movement = makeMovement(o.movement, o.tables, o.rounds, o.boardsPerRound);
    NamePool pool(o.seed);
    // The default is five names for each table: 2 sections of 7 tables give 70.
    const int playerCount = o.players == -1 ? 5 * o.tables * o.sections : o.players;
    // The upper ID bound grows with the count and never goes below 2000: 70 players give
    // 1001–2000, and 500 give 1001–6000.
    const std::vector<Player> players = pool.players(playerCount, 1001, 1000 + 10 * std::max(playerCount, 100));
    const bool text = o.textIdentifiers;
    // Section keys take the type of the chosen layout, Text or Long, since both Section and the
    // tables that refer to it use it.
    auto sectionId = [text](int s) { return text ? Value::text(std::to_string(s)) : Value::int32(s); };

    // Tables are filled in the order Section, Tables, RoundData, Settings, PlayerNames,
    // PlayerNumbers; ReceivedData gets no rows.
    buildFile(path, eventTables(text), [&](jet::Connection& db) {
        TableWriter section(db, "Section");
        for (int s = 1; s <= o.sections; ++s)
            section.add({{"ID", sectionId(s)},
                         {"Letter", Value::text(sectionLetter(s))},
                         {"Tables", Value::int16(static_cast<std::int16_t>(o.tables))},
                         {"MissingPair", Value::int16(0)}});

        TableWriter tables(db, "Tables");
        for (int s = 1; s <= o.sections; ++s)
            for (int t = 1; t <= o.tables; ++t)
                tables.add({{"Section", sectionId(s)},
                            {"Table", Value::int32(t)},
                            {"ComputerID", Value::int32(text ? s : 1)},
                            {"Status", Value::int16(0)},
                            {"LogOnOff", Value::int16(0)},
                            {"UpdateFromRound", Value::int16(0)},
                            {"CurrentRound", Value::int16(0)},
                            {"CurrentBoard", Value::int16(0)},
                            {"GroupID", Value::int32(1)}});

        // One row per section for each Seating of the movement; CustomBoards is null in the text
        // layout and an empty string in the numeric one.
        TableWriter rounds(db, "RoundData");
        for (int s = 1; s <= o.sections; ++s)
            for (const Seating& r : movement)
                rounds.add({{"Section", sectionId(s)},
                            {"Table", Value::int32(r.table)},
                            {"Round", Value::int32(r.round)},
                            {"NSPair", Value::int32(r.nsPair)},
                            {"EWPair", Value::int32(r.ewPair)},
                            {"LowBoard", Value::int32(r.lowBoard)},
                            {"HighBoard", Value::int32(r.highBoard)},
                            {"CustomBoards", text ? Value::null() : Value::text("")}});

        TableWriter settings(db, "Settings");
        settings.add({{"ShowResults", Value::boolean(true)},
                      {"ShowOwnResult", Value::boolean(true)},
                      {"LeadCard", Value::boolean(true)},
                      {"BM2NameSource", Value::int16(o.names == NameSource::Nbo ? 1 : 0)},
                      {"MemberNumbers", Value::boolean(false)}});

        TableWriter names(db, "PlayerNames");
        // Names are "First Last" cut to 18 characters, the width of the Name column; strID repeats
        // the ID as text.
        for (const Player& p : players)
            names.add({{"ID", Value::int32(p.id)},
                       {"Name", Value::text(truncated(p.first + " " + p.last, 18))},
                       {"strID", Value::text(std::to_string(p.id))}});

        // Four rows per table; Number is null in the text layout, where the column is Long, and
        // empty text in the numeric one.
        TableWriter seats(db, "PlayerNumbers");
        for (int s = 1; s <= o.sections; ++s)
            for (int t = 1; t <= o.tables; ++t)
                for (const char* d : kDirections)
                    seats.add({{"Section", sectionId(s)},
                               {"Table", Value::int32(t)},
                               {"Direction", Value::text(d)},
                               {"Number", text ? Value::null() : Value::text("")},
                               {"Name", Value::text("")},
                               {"Updated", Value::boolean(false)},
                               {"Processed", Value::boolean(true)},
                               {"Round", Value::int32(0)}});
    });
}

void makePlayerDatabase(const std::string& path, int players, std::uint32_t seed)
{
    // 100000 - 10000 = 90000, which is exactly how many IDs lie from 10000 to 99999, so distinct
    // IDs are possible.
    requireRange(players, 0, kMaxPlayers - 10000, "players");
    NamePool pool(seed);
    const std::vector<Player> list = pool.players(players, 10000, 99999);
    buildFile(path, {playerDatabaseTable()}, [&](jet::Connection& db) {
        TableWriter rows(db, "PlayerNameDatabase");
        for (const Player& p : list) {
            // The three draws per row happen in a fixed order after the player list, so one seed
            // reproduces every row.
            const std::uint32_t club = pool.below(8);  // 8: no club
            const std::uint32_t grade = pool.below(6);  // 6: no grade
            const double joined = 29000 + pool.below(16000);  // 1979 to 2023, a date without time
            rows.add({{"ID", Value::int32(p.id)},
                      {"Name", Value::text(p.last + ", " + p.first)},
                      {"Club", club < 7 ? Value::text(kClubs[club]) : Value::null()},
                      {"Grade", grade < 5 ? Value::text(kGrades[grade]) : Value::null()},
                      {"Joined", Value::dateTime(joined)}});
        }
    });
}

}  // namespace korvex::maker
