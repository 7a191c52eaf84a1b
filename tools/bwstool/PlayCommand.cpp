// bwstool play: an unattended normal run (see tools/play/Play.h).

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>

#include "Commands.h"
#include "StopSignal.h"
#include "tools/play/Play.h"

namespace bwstool {

namespace {

std::filesystem::path programFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace

int playCommand(const Args& args, std::ostream& out)
{
    std::string error;
    const auto options = korvex::play::parsePlayOptions(args, error);
    if (!options) {
        std::cerr << "bwstool play: " << error << "\n" << korvex::play::kPlayUsageText;
        return kExitUsage;
    }
    static std::atomic<bool> stop{false};
    onStopSignal(stop);
    // The routines notice the request at their next pause or log line.
    std::thread relay([] {
        while (!stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        korvex::play::requestInterrupt();
    });
    relay.detach();

    korvex::play::ConsoleView view(out, std::cerr, ::isatty(STDERR_FILENO) == 1);
    const int rc = korvex::play::runPlay(*options, view, programFolder());
    if (rc == korvex::play::kPlayUsage)
        std::cerr << "bwstool play: --sections names a section the event does not have\n";
    if (rc == korvex::play::kPlayInterrupted)
        std::cerr << "bwstool play: interrupted; the rows stored so far are kept\n";
    return rc;
}

}  // namespace bwstool
