/*
 * Runs the play tool once against an event file and reports per-row costs. These are wall time,
 * processor share, processor and kernel time per row, and write calls per row. The rows that count
 * are those the run added to ReceivedData, found by counting the table before and after the run,
 * outside the timed span.
 */
#include <iostream>

#include "bench/BenchCommands.h"
#include "bench/ProcessStats.h"
#include "jet/Database.h"
#include "tools/play/Play.h"

namespace korvex::bench {

namespace {

// Opens its own Database each time, so the count after the run sees what runPlay stored.
std::int64_t countRows(const std::string& file, const std::string& table)
{
    jet::Database db = jet::Database::open(file);
    jet::Cursor cursor = db.openCursor(table);
    std::int64_t rows = 0;
    for (; !cursor.atEnd(); cursor.moveNext())
        ++rows;
    return rows;
}

}  // namespace

int scoresBench(const Args& args)
{
    if (args.size() != 1) {
        std::cerr << "usage: korvex_bench scores FILE\n";
        return 2;
    }
    play::PlayOptions options;
    options.file = args[0];
    options.numbers = false;
    options.seed = 1;

    const std::int64_t before = countRows(options.file, "ReceivedData");
    // A stream with no buffer discards everything written to it.
    std::ostream log(nullptr);  // the log lines are not what is measured
    play::ConsoleView view(log, std::cerr, false);
    // Write calls and kernel time are sampled before the stopwatch starts and subtracted
    // afterwards, so each covers only the run. Where /proc/self/io cannot be read, writes_per_row
    // comes out 0.
    const std::uint64_t writesBefore = writeCalls();
    const double systemBefore = systemSeconds();
    const Stopwatch watch;
    startCounting();
    const int rc = play::runPlay(options, view, ".");
    stopCounting();
    const double wall = watch.wallSeconds();
    const double cpu = watch.cpuSeconds();
    const double system = systemSeconds() - systemBefore;
    const std::uint64_t writes = writeCalls() - writesBefore;
    const std::int64_t rows = countRows(options.file, "ReceivedData") - before;
    // A run that added no rows is reported as a failure, which also keeps the per-row divisions
    // off zero.
    if (rc != play::kPlayOk || rows <= 0) {
        std::cerr << "korvex_bench scores: the run failed (status " << rc << ", " << rows << " rows)\n";
        return 1;
    }
    // With 1000 rows, 2 s wall and 1.5 s processor time, this prints cpu_share 0.75 and
    // cpu_us_per_row 1500.
    std::cout << "rows " << rows << " seconds " << wall << " rows_per_s " << rows / wall << " writes_per_row "
              << static_cast<double>(writes) / static_cast<double>(rows) << " cpu_share " << cpu / wall
              << " cpu_us_per_row " << cpu * 1e6 / static_cast<double>(rows) << " system_us_per_row "
              << system * 1e6 / static_cast<double>(rows) << "\n";
    return 0;
}

}  // namespace korvex::bench
