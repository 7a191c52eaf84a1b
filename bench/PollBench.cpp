/*
 * Times the event database's round-update poll. pollBench runs UpdateRound N times in a row. With
 * --requests it first posts a request, so that each poll has one to answer. It prints the median,
 * 99th percentile and maximum times, and the write calls per poll. idleBench polls once every
 * resend interval for a given number of seconds and prints the processor share. A poll that shows
 * any message ends the benchmark with status 1.
 */
#include <algorithm>
#include <iostream>
#include <thread>

#include "bench/BenchCommands.h"
#include "bench/ProcessStats.h"
#include "eventdb/EventDatabase.h"
#include "eventdb/EventTables.h"
#include "eventdb/UpdateRound.h"
#include "sending/NormalRun.h"
#include "tools/play/ConsoleView.h"

namespace korvex::bench {

namespace {

// A poll that reports a failure would measure the failure path; stop instead.
bool pollOnce(play::ConsoleView& view, const std::string& file)
{
    UpdateRound(view, file);
    return view.messagesShown() == 0;
}

// What the scoring program does to ask for scores again from `round`.
void postRequest(const std::string& file, std::int16_t round)
{
    EventDatabase db = EventDatabase::open(file);
    EventRecordset rows = db.openRecordset(tables::tablesTable::kTable);
    rows.edit();
    rows.setField(tables::tablesTable::kUpdateFromRound, round);
    rows.update();
}

}  // namespace

int pollBench(const Args& args)
{
    // --requests is accepted only as the third argument; with two arguments the polls are plain.
    const bool requests = args.size() == 3 && args[2] == "--requests";
    if (args.size() != 2 && !requests) {
        std::cerr << "usage: korvex_bench poll FILE N [--requests]\n";
        return 2;
    }
    // At least one run is made, so micros is never empty when at() and back() read it.
    const int runs = std::max(1, std::stoi(args[1]));
    // A stream with no buffer takes the view's log output and discards it.
    std::ostream log(nullptr);
    play::ConsoleView view(log, std::cerr, false);
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(runs));
    std::uint64_t postingWrites = 0;
    const std::uint64_t writesBefore = writeCalls();
    startCounting();
    for (int i = 0; i < runs; ++i) {
        // With --requests every poll finds one to answer and clears it; the
        // posting is the scoring program's work, neither timed nor counted.
        if (requests) {
            stopCounting();
            const std::uint64_t before = writeCalls();
            // The requested rounds cycle from 1 to 13: poll 0 asks from round 1, poll 12 from
            // round 13, and poll 13 from round 1 again. The check after the poll expects the same
            // value back.
            postRequest(args[0], static_cast<std::int16_t>(1 + i % 13));
            postingWrites += writeCalls() - before;
            resumeCounting();
        }
        const auto start = std::chrono::steady_clock::now();
        const std::uint8_t round = UpdateRound(view, args[0]);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (view.messagesShown() != 0 || (requests && round != 1 + i % 13)) {
            std::cerr << "korvex_bench poll: poll " << i + 1 << " failed or answered round " << int{round} << "\n";
            return 1;
        }
    }
    stopCounting();
    // The write calls made while posting requests are subtracted, leaving only those of the polls.
    const std::uint64_t writes = writeCalls() - writesBefore - postingWrites;
    std::sort(micros.begin(), micros.end());
    // The index is q times the count, capped at the last element. For example, with 200 polls,
    // 0.99 picks index 198 and 0.5 picks index 100.
    const auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))]; };
    std::cout << "polls " << runs << " median_us " << at(0.5) << " p99_us " << at(0.99) << " max_us " << micros.back()
              << " writes_per_poll " << static_cast<double>(writes) / runs << "\n";
    return 0;
}

int idleBench(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: korvex_bench idle FILE SECONDS\n";
        return 2;
    }
    const double seconds = std::stod(args[1]);
    std::ostream log(nullptr);
    play::ConsoleView view(log, std::cerr, false);
    const Stopwatch watch;
    auto next = std::chrono::steady_clock::now();
    int polls = 0;
    while (watch.wallSeconds() < seconds) {
        // next advances by a fixed step from the start, so the time spent polling does not push
        // later polls back.
        next += std::chrono::milliseconds(kResendIntervalMs);
        std::this_thread::sleep_until(next);
        if (!pollOnce(view, args[0]))
            return 1;
        ++polls;
    }
    const double wall = watch.wallSeconds();
    std::cout << "polls " << polls << " seconds " << wall << " cpu_s " << watch.cpuSeconds() << " cpu_share "
              << watch.cpuSeconds() / wall << "\n";
    return 0;
}

}  // namespace korvex::bench
