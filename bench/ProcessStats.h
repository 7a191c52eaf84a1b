#pragma once
// What a benchmark reads about its own process: processor time, write calls
// (each page the engine writes is one pwrite), peak memory, and a valgrind
// switch so callgrind counts only the measured loop.

#include <chrono>
#include <cstdint>

namespace korvex::bench {

double cpuSeconds();             // user + system time of this process
double systemSeconds();          // the kernel's part of it (fdatasync does its work there)
std::uint64_t writeCalls();      // syscw of /proc/self/io; 0 where it cannot be read
std::uint64_t peakRssKiB();      // ru_maxrss

// Counted by callgrind only between these (run it with --collect-atstart=no).
void startCounting();   // from zero
void stopCounting();
void resumeCounting();  // after a stop, adding to what was counted

class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()), m_cpuStart(bench::cpuSeconds()) {}
    double wallSeconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    double cpuSeconds() const { return bench::cpuSeconds() - m_cpuStart; }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_cpuStart;
};

}  // namespace korvex::bench
