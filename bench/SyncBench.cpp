#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "bench/BenchCommands.h"

namespace korvex::bench {

// The disk's own floor for a durable row: one page rewritten in place and
// fdatasync, as every Update ends. Works on a scratch copy, never the event.
int syncBench(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: korvex_bench sync SCRATCH_FILE N\n";
        return 2;
    }
    const int runs = std::max(1, std::stoi(args[1]));
    const int fd = ::open(args[0].c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cerr << "korvex_bench sync: cannot open " << args[0] << "\n";
        return 1;
    }
    std::vector<char> page(4096, 'k');
    if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) || ::fsync(fd) != 0) {
        ::close(fd);
        return 1;
    }
    std::vector<double> micros;
    for (int i = 0; i < runs; ++i) {
        page[0] = static_cast<char>(i);
        const auto start = std::chrono::steady_clock::now();
        if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) || ::fdatasync(fd) != 0) {
            ::close(fd);
            return 1;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    ::close(fd);
    std::sort(micros.begin(), micros.end());
    std::cout << "syncs " << runs << " median_us " << micros[micros.size() / 2] << "\n";
    return 0;
}

}  // namespace korvex::bench
