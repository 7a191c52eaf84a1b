/*
 * Reads this process's own counters and switches callgrind's counting on and off. Processor time
 * and peak memory come from getrusage, and write calls come from /proc/self/io. The three counting
 * calls only flip callgrind's collection, so they must run in start, stop, resume order.
 */
#include "bench/ProcessStats.h"

#include <sys/resource.h>
#include <valgrind/callgrind.h>

#include <fstream>
#include <string>

namespace korvex::bench {

namespace {

double seconds(const timeval& t)
{
    // Joins the seconds and microseconds fields, so 2 s and 500000 µs give 2.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double systemSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_stime);
}

std::uint64_t writeCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Reads the file as alternating key and number tokens until "syscw:" appears; a file that
    // cannot be opened fails the first read and gives 0.
    while (io >> key >> value)
        if (key == "syscw:")
            return value;
    return 0;
}

std::uint64_t peakRssKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss);
}

void startCounting()
{
    // Stats are zeroed before collection is turned on, so the count covers only what follows.
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
}

void stopCounting()
{
    CALLGRIND_TOGGLE_COLLECT;
}

void resumeCounting()
{
    CALLGRIND_TOGGLE_COLLECT;
}

}  // namespace korvex::bench
