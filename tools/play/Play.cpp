/*
 * Parses the console play command's options and runs the window's normal-run sequence against a
 * ConsoleView. The sequence loads the event, sends player numbers, reloads, sends results for the
 * chosen rounds and sections, and then may answer resend requests. Options are checked on their
 * own in parsePlayOptions and then against the loaded event in mismatchWithEvent, both before
 * anything is sent. Failures show up as messages counted by the view and an interrupt as
 * RunStopped thrown from the view, and runPlay maps these to exit codes.
 */
#include "tools/play/Play.h"

#include <charconv>
#include <chrono>
#include <cctype>
#include <set>

#include "eventdb/EventState.h"
#include "eventdb/ReadDatabase.h"
#include "eventdb/SectionSelection.h"
#include "jet/Error.h"
#include "sending/DelayText.h"
#include "sending/NormalRun.h"
#include "sending/RandomGenerator.h"
#include "sending/SendNumbers.h"
#include "sending/SendResults.h"

namespace korvex::play {

const char kPlayUsageText[] =
    "usage: bwstool play FILE [--delay SECONDS] [--random-numbers] [--no-numbers]\n"
    "                         [--rounds FIRST-LAST] [--sections LETTERS] [--seed N] [--serve SECONDS]\n"
    "  --delay SECONDS     pause after each table and seat (default 0)\n"
    "  --random-numbers    draw player numbers at random instead of in the source's order\n"
    "  --no-numbers        send no player numbers\n"
    "  --rounds FIRST-LAST send only these rounds (or one round: --rounds 3)\n"
    "  --sections LETTERS  send only these sections, e.g. AC or A,C\n"
    "  --seed N            repeat the whole run, score draws included, for the same N\n"
    "  --serve SECONDS     then answer resend requests this long (below 0: until interrupted)\n"
    "Every option is checked, --rounds and --sections against the event, before anything is\n"
    "written. An event that cannot be loaded is reported as the window reports it, and play\n"
    "ends there (the window carries on, with nothing to send).\n"
    "exit codes: 0 done, 1 a failure was reported, 2 bad usage, 130 interrupted\n";

namespace {

// The whole text must be consumed: "12" passes, while "12x", " 12", "+12", "" and values outside
// long long fail.
bool parseInt(const std::string& text, long long& value)
{
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), last, value);
    return ec == std::errc() && ptr == last && !text.empty();
}

// "3" gives rounds 3 to 3 and "2-5" gives 2 to 5. "-3" splits into an empty first part and fails,
// and "5-2" fails because last is below first.
bool parseRounds(const std::string& text, PlayOptions& o)
{
    const size_t dash = text.find('-');
    long long first = 0;
    long long last = 0;
    if (dash == std::string::npos) {
        if (!parseInt(text, first))
            return false;
        last = first;
    } else if (!parseInt(text.substr(0, dash), first) || !parseInt(text.substr(dash + 1), last)) {
        return false;
    }
    if (first < 1 || last < first || last > 255)
        return false;
    o.firstRound = static_cast<int>(first);
    o.lastRound = static_cast<int>(last);
    return true;
}

// Without a comma each character is a letter ("AC" gives A and C). With commas the parts between
// them are the letters and empty parts are dropped, so "A,,C," gives A and C, and "AB,C" gives AB
// and C.
std::vector<std::string> parseLetters(const std::string& text)
{
    std::vector<std::string> letters;
    if (text.find(',') == std::string::npos) {
        for (char c : text)
            letters.emplace_back(1, c);
        return letters;
    }
    size_t start = 0;
    // The <= lets the part after the last comma be read; min turns npos into the end of the text.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            letters.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return letters;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The console run has no timer to arm, because runPlay calls BMTimer_Tick itself after each pause,
// so both setters do nothing.
class ConsoleTimer : public ResendTimer {
public:
    void setIntervalMs(int) override {}
    void setEnabled(bool) override {}
};

// Rows the score call will write, for the progress bar.
std::int64_t expectedRows(const EventSchedule& schedule, const SendResultsRange& range)
{
    std::int64_t rows = 0;
    // Adds the boards of each round row the range covers. For example, table 3 of a 4-table
    // section with boards 5 to 8 adds 4. Rows with a table outside the section, an unset pair or
    // an empty board range add nothing.
    for (int position = range.firstSection; position <= range.lastSection; ++position) {
        if (!range.onlySections.empty() && range.onlySections.count(position) == 0)
            continue;
        const SectionEntry& section = schedule.section(position);
        for (const RoundRow& row : schedule.round_rows) {
            if (row.section == section.id && row.round >= range.firstRound && row.round <= range.lastRound &&
                row.table >= 1 && row.table <= section.tables && row.ns_pair != 0 && row.ew_pair != 0 &&
                row.low_board != 0 && row.low_board <= row.high_board)
                rows += row.high_board - row.low_board + 1;
        }
    }
    return rows;
}

// The positions of the sections the letters name, or the first letter that
// names none.
std::optional<std::string> sectionPositions(const std::vector<std::string>& letters, const EventSchedule& schedule,
                                            std::set<int>& positions)
{
    positions.clear();
    for (const std::string& letter : letters) {
        bool found = false;
        for (int p = 1; p <= schedule.num_sections(); ++p) {
            // Letters match regardless of case, and every section with that letter is taken, so a
            // letter shared by two sections selects both.
            if (upper(schedule.section(p).letter) == upper(letter)) {
                positions.insert(p);
                found = true;
            }
        }
        if (!found)
            return letter;
    }
    return std::nullopt;
}

// What the options ask of this event, checked before anything is written.
std::string mismatchWithEvent(const PlayOptions& options, const EventSchedule& schedule)
{
    std::set<int> positions;
    if (const auto missing = sectionPositions(options.sections, schedule, positions)) {
        std::string letters;
        for (const SectionEntry& s : schedule.sections)
            letters += (letters.empty() ? "" : ", ") + s.letter;
        return "--sections names " + *missing + ", a section the event does not have (it has " +
               (letters.empty() ? std::string("none") : letters) + ")";
    }
    // Only the last round needs a check: parseRounds already keeps first at or below last, and
    // lastRound 0, meaning not given, never exceeds max_round here.
    if (options.lastRound > schedule.max_round)
        return "--rounds goes past round " + std::to_string(schedule.max_round) + ", the event's last";
    return {};
}

}  // namespace

std::optional<PlayOptions> parsePlayOptions(const std::vector<std::string>& args, std::string& error)
{
    PlayOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Reads the next argument as the option's value and moves i past it; when none is left,
        // error names the option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        // Options may repeat, and a later value overwrites an earlier one.
        if (a == "--delay") {
            if (!value(v))
                return std::nullopt;
            try {
                // Called only to validate the text; the text itself is stored, since the view
                // takes the delay as text.
                delayFromText(v);
            } catch (const jet::Error&) {
                error = "--delay takes a number of seconds, not '" + v + "'";
                return std::nullopt;
            }
            o.delay = v;
        } else if (a == "--random-numbers") {
            o.randomNumbers = true;
        } else if (a == "--no-numbers") {
            o.numbers = false;
        } else if (a == "--rounds") {
            if (!value(v))
                return std::nullopt;
            if (!parseRounds(v, o)) {
                error = "--rounds takes FIRST-LAST (1 to 255, FIRST not above LAST) or one round, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--sections") {
            if (!value(v))
                return std::nullopt;
            o.sections = parseLetters(v);
            if (o.sections.empty()) {
                error = "--sections takes one or more section letters";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            long long seed = 0;
            if (!value(v))
                return std::nullopt;
            // Negative seeds are refused before the cast to unsigned; seed 0 is allowed and still
            // counts as given, because seed is an optional.
            if (!parseInt(v, seed) || seed < 0) {
                error = "--seed takes a whole number of 0 or more, not '" + v + "'";
                return std::nullopt;
            }
            o.seed = static_cast<std::uint64_t>(seed);
        } else if (a == "--serve") {
            if (!value(v))
                return std::nullopt;
            long long seconds = 0;
            if (!parseInt(v, seconds)) {
                error = "--serve takes a whole number of seconds, not '" + v + "'";
                return std::nullopt;
            }
            // Any whole number is accepted: 0 means no serving, and a negative number means serve
            // until interrupted.
            o.serveSeconds = static_cast<double>(seconds);
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            error = "only one FILE may be given";
            return std::nullopt;
        }
    }
    if (o.file.empty()) {
        error = "no FILE given";
        return std::nullopt;
    }
    return o;
}

int runPlay(const PlayOptions& options, ConsoleView& view, const std::filesystem::path& programFolder,
            std::string* usageError)
{
    RandomGenerator& random = processRandom();
    // The shared generator enters seeded mode before any draw, so for the same seed the numbers
    // and score draws repeat.
    if (options.seed)
        random.enterSeededMode(*options.seed);
    const RunServices services{random, steadyClock()};

    EventState state;
    state.db_name = options.file;
    state.programFolder = programFolder;
    view.setDelayText(options.delay);
    view.setRandomNumbers(options.randomNumbers);
    // Runs cboSection_Click whenever a routine sets the section index, as the window's click
    // handler would; view and state are captured by reference and outlive the calls.
    view.onSectionChosen([&view, &state] { cboSection_Click(view, state.schedule); });

    try {
        Initialise(view, state.db_name, state.schedule);
        // Initialise reports a failed load as a message, and any message here ends the play before
        // anything is sent.
        if (view.messagesShown() > 0)
            return kPlayFailed;
        if (std::string mismatch = mismatchWithEvent(options, state.schedule); !mismatch.empty()) {
            if (usageError)
                *usageError = std::move(mismatch);
            return kPlayUsage;
        }

        if (options.numbers)
            SendNumbers(view, state.schedule, state.db_name, state.programFolder, random, services.clock);
        ReadDatabase(view, state.db_name, state.schedule);

        // The range spans section positions 1 to num_sections, and lastRound 0 becomes the event's
        // last round.
        SendResultsRange range{options.firstRound,
                               options.lastRound == 0 ? state.schedule.max_round : options.lastRound, 1,
                               state.schedule.num_sections(), {}};
        // The reload may have moved the sections (the scoring program may
        // change the layout at any time): a section gone since is not sent.
        sectionPositions(options.sections, state.schedule, range.onlySections);
        // If --sections was given but none of its letters still name a section after the reload,
        // no results are sent; an empty onlySections otherwise means every section.
        if (options.sections.empty() || !range.onlySections.empty()) {
            view.expectRows(expectedRows(state.schedule, range));
            SendResults(view, state.schedule, state.db_name, range, random, services.clock);
            // Clears the bar so that the serve loop's log lines start on an empty line.
            view.finishProgress();
        }

        if (options.serveSeconds != 0) {
            ConsoleTimer timer;
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(std::max(0.0, options.serveSeconds)));
            while (options.serveSeconds < 0 || std::chrono::steady_clock::now() < until) {
                // Each pass sleeps for up to kResendIntervalMs, throwing if interrupted, and then
                // runs the resend tick that the window's timer would.
                view.handlePendingEvents(kResendIntervalMs);
                BMTimer_Tick(view, state, timer, services);
            }
        }
    } catch (const RunStopped&) {
        return kPlayInterrupted;
    }
    // A message shown at any step, sending included, makes the result kPlayFailed.
    return view.messagesShown() > 0 ? kPlayFailed : kPlayOk;
}

}  // namespace korvex::play
