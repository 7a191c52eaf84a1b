// bwstool play: an unattended normal run (see tools/play/Play.h).

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>

#include "Commands.h"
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
        std::cerr << "bwstool play: " << error << "\n";
        return kExitUsage;
    }
    // The handler raises the routines' own interrupt request: they notice it
    // at their next pause (which the signal cuts short) or log line.
    const auto interrupt = [](int) { korvex::play::requestInterrupt(); };
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);

    korvex::play::ConsoleView view(out, std::cerr, ::isatty(STDERR_FILENO) == 1);
    std::string usageError;
    const int rc = korvex::play::runPlay(*options, view, programFolder(), &usageError);
    if (rc == korvex::play::kPlayUsage)
        std::cerr << "bwstool play: " << usageError << "\n";
    if (rc == korvex::play::kPlayInterrupted)
        std::cerr << "bwstool play: interrupted; the rows stored so far are kept\n";
    return rc;
}

}  // namespace bwstool
