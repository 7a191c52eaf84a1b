#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "bench/BenchCommands.h"
#include "jet/io/Journal.h"

namespace korvex::bench {

namespace {

// How many appends before the scratch file starts again from nothing, as the
// journal does at a checkpoint.
constexpr int kAppendsBeforeTruncate = 64;

}  // namespace

// The disk's own floors for a durable row, on a scratch file (never the event):
// one page rewritten in place and fdatasync, as every Update ended before the
// journal; with --append, a record the size of a 4-page Update appended and
// fdatasync, as every Update's journal flush did while the journal grew with
// each record (an append grows the file, so its flush also carries the file's
// new length); with --reuse, the same records written over a file already that
// long, as the journal does now that it keeps its length across checkpoints.
int syncBench(const Args& args)
{
    const bool reuse = args.size() == 3 && args[2] == "--reuse";
    const bool append = (args.size() == 3 && args[2] == "--append") || reuse;
    if (args.size() != 2 && !append) {
        std::cerr << "usage: korvex_bench sync SCRATCH_FILE N [--append | --reuse]\n";
        return 2;
    }
    const int runs = std::max(1, std::stoi(args[1]));
    const int fd = ::open(args[0].c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cerr << "korvex_bench sync: cannot open " << args[0] << "\n";
        return 1;
    }
    std::vector<char> block(append ? jet::journalRecordSize(4) : 4096, 'k');
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()) ||
        ::fsync(fd) != 0) {
        ::close(fd);
        return 1;
    }
    if (reuse) {
        for (int i = 1; i < kAppendsBeforeTruncate; ++i)
            if (::pwrite(fd, block.data(), block.size(), static_cast<off_t>(i * block.size())) !=
                static_cast<ssize_t>(block.size())) {
                ::close(fd);
                return 1;
            }
        if (::fsync(fd) != 0) {
            ::close(fd);
            return 1;
        }
    }
    off_t end = append ? static_cast<off_t>(block.size()) : 0;
    std::vector<double> micros;
    for (int i = 0; i < runs; ++i) {
        if (append && i % kAppendsBeforeTruncate == 0) {
            if (!reuse && ::ftruncate(fd, 0) != 0) {
                ::close(fd);
                return 1;
            }
            end = 0;
        }
        block[0] = static_cast<char>(i);
        const auto start = std::chrono::steady_clock::now();
        if (::pwrite(fd, block.data(), block.size(), end) != static_cast<ssize_t>(block.size()) ||
            ::fdatasync(fd) != 0) {
            ::close(fd);
            return 1;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (append)
            end += static_cast<off_t>(block.size());
    }
    ::close(fd);
    std::sort(micros.begin(), micros.end());
    std::cout << "syncs " << runs << " bytes " << block.size() << " median_us " << micros[micros.size() / 2] << "\n";
    return 0;
}

}  // namespace korvex::bench
