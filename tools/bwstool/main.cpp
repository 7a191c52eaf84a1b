// bwstool: a command-line companion for Access (Jet 4) event files.

#include "Commands.h"

#include "jet/Error.h"
#include "jet/Notice.h"
#include "jet/OpenObjects.h"
#include "tools/play/Play.h"

#include <algorithm>
#include <iostream>

namespace {

// Goes to stdout on help, and to stderr when no command is given or a command returns the usage
// code; bench-open is listed in kCommands but not here.
const char kUsage[] =
    "usage: bwstool COMMAND FILE [ARGS]\n"
    "  tables FILE          user table names, one a line, in catalog order\n"
    "  schema FILE [TABLE]  columns (name, type, size, flags) and indexes (name, columns, flags)\n"
    "  export FILE TABLE    rows as tab-separated text with a header line\n"
    "  import FILE TABLE [FILE.tsv]  append rows given as export writes them (any columns, any\n"
    "                       order) from FILE.tsv or standard input; stops at the first bad row\n"
    "  check FILE [--verbose]  walk every reachable page and row; exit 1 if anything is wrong;\n"
    "                       --verbose also lists notes (forms Access leaves in sound files)\n"
    "  fill FILE TABLE N [--seed S] [--no-sync]  append N generated rows (related columns take\n"
    "                       keys the referenced tables hold); print rows per second\n"
    "  make-event OUT [--sections N] [--tables N] [--rounds N] [--boards N]\n"
    "             [--movement mitchell|howell] [--ids numeric|text] [--names table|nbo]\n"
    "             [--players N] [--seed S]\n"
    "                       a new event file (default 2 sections of 7 tables, 7 rounds of 3 boards, Mitchell)\n"
    "  make-players OUT [--players N] [--seed S]  a new player database (PlayerNameDatabase, default 500)\n"
    "  play FILE [--delay SECONDS] [--random-numbers] [--no-numbers] [--rounds FIRST-LAST]\n"
    "            [--sections LETTERS] [--seed N] [--serve SECONDS]  a normal run without a window\n"
    "  peer FILE [--resend ROUND] [--follow]  act as the scoring program: ask for a resend,\n"
    "            print new scores and changed seats until interrupted\n"
    "  --help, -h           this text, also after a COMMAND (play lists its options)\n"
    "exit codes: 0 success, 1 a problem in the file, 2 bad usage (play: 130 interrupted)\n";

// A dispatch entry: run gets the arguments after the command and the stream for normal output, and
// returns the exit code.
struct Command {
    const char* name;
    int (*run)(const bwstool::Args&, std::ostream&);
};

// run compares the command against each name in order and calls the first match.
const Command kCommands[] = {
    {"tables", bwstool::tablesCommand},
    {"schema", bwstool::schemaCommand},
    {"export", bwstool::exportCommand},
    {"import", bwstool::importCommand},
    {"check", bwstool::checkCommand},
    {"fill", bwstool::fillCommand},
    {"make-event", bwstool::makeEventCommand},
    {"make-players", bwstool::makePlayersCommand},
    {"play", bwstool::playCommand},
    {"peer", bwstool::peerCommand},
    {"bench-open", bwstool::benchCommand},  // hidden: timing of open + first row
};

// play has its own option text; every other command shows the general usage.
const char* usageOf(const std::string& command)
{
    return command == "play" ? korvex::play::kPlayUsageText : kUsage;
}

bool asksForHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

}  // namespace

namespace bwstool {

int run(const std::string& command, const Args& args)
{
    // "help", "--help" or "-h" in the command position prints the general text and succeeds
    // without reading a file.
    if (asksForHelp(command) || command == "help") {
        std::cout << kUsage;
        return kExitOk;
    }
    for (const Command& c : kCommands) {
        if (command != c.name)
            continue;
        // Asking for help anywhere on the line: no file is read as "--help".
        if (std::any_of(args.begin(), args.end(), asksForHelp)) {
            std::cout << usageOf(command);
            return kExitOk;
        }
        // Normal output always goes to std::cout; messages and errors go to std::cerr.
        return c.run(args, std::cout);
    }
    // A command missing from kCommands is bad usage, and main then adds the general text.
    std::cerr << "bwstool: unknown command " << command << "\n";
    return kExitUsage;
}

}  // namespace bwstool

int main(int argc, char** argv)
{
    using namespace bwstool;
    // With no command at all there is nothing to run: the usage goes to stderr with the usage
    // code.
    if (argc < 2) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    // Detaches the C++ streams from C stdio, so they may buffer independently.
    std::ios::sync_with_stdio(false);
    // Jet notices go to stderr with the program prefix, which keeps stdout for command data.
    jet::setNoticeHandler([](const std::string& text) { std::cerr << "bwstool: " << text << "\n"; });
    // Starts at kExitProblem, so a jet::Error caught below leaves exit code 1.
    int rc = kExitProblem;
    try {
        // argv[1] is the command, and the arguments are argv[2] onward.
        rc = run(argv[1], Args(argv + 2, argv + argc));
        // Any message the command printed is followed by the usage text for that command.
        if (rc == kExitUsage)
            std::cerr << usageOf(argv[1]);
    } catch (const UsageError& e) {
        std::cerr << "bwstool: " << e.what() << "\n";
        rc = kExitUsage;
    } catch (const jet::Error& e) {
        // Rows written before the failure reach stdout before the error line reaches stderr.
        std::cout.flush();
        std::cerr << "bwstool: error " << e.number() << " (" << e.description() << ")\n";
    }
    // Runs after a normal return and after either caught exception.
    jet::finishJournals();
    return rc;
}
