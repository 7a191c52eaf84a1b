#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>

#include "bench/BenchCommands.h"
#include "jet/io/Journal.h"

namespace korvex::bench {

// Rewrites the journal's header under another boot identifier, keeping its
// generation so that its records stay valid: the next writer then takes the
// journal as left before a restart and replays every record, applied or not.
int restartJournal(const Args& args)
{
    if (args.size() != 1) {
        std::cerr << "usage: korvex_bench restart-journal JOURNAL\n";
        return 2;
    }
    std::fstream file(args[0], std::ios::in | std::ios::out | std::ios::binary);
    char header[jet::kJournalHeaderSize] = {};
    if (!file.read(header, sizeof header) || std::memcmp(header, "KorvexJ1", 8) != 0) {
        std::cerr << "korvex_bench restart-journal: " << args[0] << " has no journal header\n";
        return 1;
    }
    std::uint64_t generation = 0;
    for (int i = 7; i >= 0; --i)
        generation = (generation << 8) | static_cast<std::uint8_t>(header[8 + i]);
    const std::vector<std::uint8_t> rewritten = jet::encodeJournalHeader(generation, "before-a-simulated-restart");
    file.seekp(0);
    if (!file.write(reinterpret_cast<const char*>(rewritten.data()), static_cast<std::streamsize>(rewritten.size())) ||
        !file.flush()) {
        std::cerr << "korvex_bench restart-journal: cannot write " << args[0] << "\n";
        return 1;
    }
    return 0;
}

}  // namespace korvex::bench
