// korvex_bench: the benchmarks behind bench/run.sh.

#include <iostream>

#include "bench/BenchCommands.h"
#include "jet/Error.h"

namespace {

const char kUsage[] =
    "usage: korvex_bench scores FILE\n"
    "       korvex_bench poll FILE N\n"
    "       korvex_bench idle FILE SECONDS\n"
    "       korvex_bench scan FILE TABLE\n"
    "       korvex_bench sync SCRATCH_FILE N [--append | --reuse]\n"
    "       korvex_bench restart-journal JOURNAL\n";

}  // namespace

int main(int argc, char** argv)
{
    using namespace korvex::bench;
    // Every command takes at least one argument after its name, so fewer than three words print
    // the usage and exit with status 2.
    if (argc < 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    // args holds only the command's own arguments, without the program name or the command name.
    const Args args(argv + 2, argv + argc);
    try {
        if (command == "scores")
            return scoresBench(args);
        if (command == "poll")
            return pollBench(args);
        if (command == "idle")
            return idleBench(args);
        if (command == "scan")
            return scanBench(args);
        if (command == "sync")
            return syncBench(args);
        if (command == "restart-journal")
            return restartJournal(args);
    } catch (const jet::Error& e) {
        // A database error from any benchmark ends with status 1 and shows the error's number and
        // description.
        std::cerr << "korvex_bench: error " << e.number() << " (" << e.description() << ")\n";
        return 1;
    }
    // An unknown command falls through to here: the usage again, and status 2.
    std::cerr << kUsage;
    return 2;
}
