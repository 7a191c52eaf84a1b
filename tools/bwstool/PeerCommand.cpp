// bwstool peer: stands in for the scoring program on an event file.
//   --resend ROUND  asks for scores again from ROUND, as the scoring program
//                   does: ROUND goes into UpdateFromRound of the first row of
//                   Tables.
//   --follow        prints each new ReceivedData row and each changed
//                   PlayerNumbers row as it appears, until interrupted.
// Rows are printed as the table's name, a tab and the fields as `export`
// writes them.

#include <atomic>
#include <charconv>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "Commands.h"
#include "ExportFormat.h"
#include "StopSignal.h"
#include "jet/Connection.h"
#include "jet/Database.h"
#include "jet/ReadSnapshot.h"
#include "jet/Recordset.h"

namespace bwstool {

namespace {

std::vector<std::string> rowsAsText(jet::Database& db, const std::string& table)
{
    std::vector<std::string> rows;
    for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext()) {
        std::string line;
        for (const jet::Column& column : c.tableDef().columns()) {
            if (!line.empty())
                line += '\t';
            line += exportField(c.field(column));
        }
        rows.push_back(std::move(line));
    }
    return rows;
}

void postResend(const std::string& file, std::int32_t round)
{
    jet::Connection db = jet::Connection::open(file);
    jet::Recordset tables = db.openRecordset("Tables");
    tables.edit();
    tables.setField("UpdateFromRound", jet::Value::int32(round));
    tables.update();
}

// What the file held at the last look, to print only what changed since.
struct Seen {
    size_t scores = 0;
    std::vector<std::string> seats;
};

void look(const std::string& file, Seen& seen, std::ostream& out)
{
    jet::Database db = jet::Database::open(file, jet::OpenMode::ReadOnly);
    std::vector<std::string> scores;
    std::vector<std::string> seats;
    {
        // Both tables as of one moment, read under the lock and printed after
        // it, so a slow reader of the output never keeps a writer waiting.
        jet::ReadSnapshot snapshot(db);
        scores = rowsAsText(db, "ReceivedData");
        seats = rowsAsText(db, "PlayerNumbers");
    }
    for (size_t i = seen.scores; i < scores.size(); ++i)
        out << "ReceivedData\t" << scores[i] << '\n';
    seen.scores = std::max(seen.scores, scores.size());

    for (size_t i = 0; i < seats.size(); ++i) {
        if (i >= seen.seats.size() || seats[i] != seen.seats[i])
            out << "PlayerNumbers\t" << seats[i] << '\n';
    }
    seen.seats = seats;
    out.flush();
}

}  // namespace

int peerCommand(const Args& args, std::ostream& out)
{
    std::string file;
    std::optional<std::int32_t> resend;
    bool follow = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--follow") {
            follow = true;
        } else if (args[i] == "--resend" && i + 1 < args.size()) {
            const std::string& v = args[++i];
            std::int32_t round = 0;
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), round);
            if (ec != std::errc() || ptr != v.data() + v.size() || v.empty()) {
                std::cerr << "bwstool peer: --resend takes a round number, not '" << v << "'\n";
                return kExitUsage;
            }
            resend = round;
        } else if (!args[i].empty() && args[i][0] != '-' && file.empty()) {
            file = args[i];
        } else {
            std::cerr << "bwstool peer: "
                      << (args[i] == "--resend" ? "--resend needs a round"
                          : args[i].starts_with("-") ? "unknown option " + args[i]
                                                     : "only one FILE may be given")
                      << "\n";
            return kExitUsage;
        }
    }
    if (file.empty() || (!resend && !follow)) {
        std::cerr << "bwstool peer: " << (file.empty() ? "no FILE given" : "give --resend ROUND, --follow or both")
                  << "\n";
        return kExitUsage;
    }

    if (resend)
        postResend(file, *resend);
    if (!follow)
        return kExitOk;

    static std::atomic<bool> stop{false};
    onStopSignal(stop);
    // The rows already there count as seen: only what arrives is printed.
    Seen seen;
    {
        std::ostringstream ignore;
        look(file, seen, ignore);
    }
    while (!stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        try {
            look(file, seen, out);
        } catch (const jet::Error& e) {
            // A writer that kept the file past the wait (3260), or a file
            // that cannot be read: the next look tries again.
            std::cerr << "bwstool peer: error " << e.number() << " (" << e.description() << "), trying again\n";
        }
    }
    return kExitOk;
}

}  // namespace bwstool
