/*
 * Times a full scan of one table. It opens the file, walks every row in stored order, reads each
 * column's value, and prints the row count, the seconds taken and rows per second.
 */
#include <iostream>

#include "bench/BenchCommands.h"
#include "bench/ProcessStats.h"
#include "jet/Database.h"

namespace korvex::bench {

int scanBench(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: korvex_bench scan FILE TABLE\n";
        return 2;
    }
    // The stopwatch starts before the open, so opening the file and table counts toward the time.
    const Stopwatch watch;
    startCounting();
    jet::Database db = jet::Database::open(args[0]);
    jet::Cursor cursor = db.openCursor(args[1]);
    std::int64_t rows = 0;
    std::size_t nonNull = 0;  // keeps every decoded value in use
    for (; !cursor.atEnd(); cursor.moveNext(), ++rows)
        for (const jet::Column& c : cursor.tableDef().columns())
            nonNull += cursor.field(c).isNull() ? 0 : 1;
    stopCounting();
    const double wall = watch.wallSeconds();
    std::cout << "rows " << rows << " seconds " << wall << " rows_per_s " << rows / wall << " values " << nonNull
              << "\n";
    return 0;
}

}  // namespace korvex::bench
