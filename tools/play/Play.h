#pragma once
// `bwstool play`: what "Do a Normal  Run" does, without a window: player
// numbers, then the scores of every round and section, paced by the delay,
// through the same routines as the window; then, when asked, answers the
// scoring program's resend requests for a while.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/play/ConsoleView.h"

namespace korvex::play {

struct PlayOptions {
    std::string file;
    std::string delay = "0";  // seconds, as the window's delay text
    bool randomNumbers = false;
    bool numbers = true;
    int firstRound = 1;
    int lastRound = 0;                 // 0: the event's last round
    std::vector<std::string> sections;  // letters; empty: every section
    std::optional<std::uint64_t> seed;
    double serveSeconds = 0;  // 0: no resends; below 0: until interrupted
};

inline constexpr int kPlayOk = 0;
inline constexpr int kPlayFailed = 1;
inline constexpr int kPlayUsage = 2;
inline constexpr int kPlayInterrupted = 130;

extern const char kPlayUsageText[];

// The options after "play"; nullopt with `error` set on bad usage.
std::optional<PlayOptions> parsePlayOptions(const std::vector<std::string>& args, std::string& error);

// Runs the whole play. Returns kPlayFailed when any routine reported a
// failure or a message (a failed load ends the play there, where the window
// would carry on with nothing to send), kPlayInterrupted after an interrupt,
// and kPlayUsage, with the reason in usageError and nothing written, when
// --sections or --rounds ask for what the event does not have.
int runPlay(const PlayOptions& options, ConsoleView& view, const std::filesystem::path& programFolder,
            std::string* usageError = nullptr);

}  // namespace korvex::play
