#include "Commands.h"

#include "jet/Database.h"

#include <algorithm>
#include <chrono>

namespace bwstool {

// Median time of open + reading every field of a table's first row: the
// round-update poll does this twice a second for as long as the program runs.
int benchCommand(const Args& args, std::ostream& out)
{
    if (args.size() < 2 || args.size() > 3)
        return kExitUsage;
    const int runs = args.size() == 3 ? std::max(1, std::stoi(args[2])) : 1000;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(runs));
    std::size_t sink = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        jet::Database db = jet::Database::open(args[0]);
        jet::Cursor cursor = db.openCursor(args[1]);
        if (!cursor.atEnd())
            for (const jet::Column& c : cursor.tableDef().columns())
                sink += cursor.field(c).toText().size();
        const auto stop = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }
    std::sort(micros.begin(), micros.end());
    out << "runs " << runs << " median_us " << micros[micros.size() / 2] << " min_us " << micros.front()
        << " max_us " << micros.back() << " (" << sink << " chars read)\n";
    return kExitOk;
}

}  // namespace bwstool
