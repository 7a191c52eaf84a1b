// bwstool check run again and again while two other processes append rows to
// the same file. Each row is one Update that writes several pages; a check
// that saw some of them and not the others would report damage on a sound
// file.

#include "support/Spawn.h"
#include "support/TempCopy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// bwstool with its standard output and error both in `output`.
pid_t startBwstool(const std::vector<std::string>& args, const std::string& output)
{
    std::vector<std::string> all{std::string(KORVEX_BIN_DIR) + "/bwstool"};
    all.insert(all.end(), args.begin(), args.end());
    return korvex::test::spawnProgram(std::move(all), output);
}

// The exit code, or -1 when it did not end normally.
int waitFor(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool stillRunning(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

TEST(CheckBesideWriters, ASoundFileNeverReadsAsDamaged)
{
    korvex::test::TempCopy copy("event-numeric.bws");
    const std::string dir = copy.folder().string();
    const auto startSize = std::filesystem::file_size(copy.path());

    // More rows than they can write while the checks run: they are stopped below.
    std::vector<pid_t> writers;
    for (const char* seed : {"1", "2"})
        writers.push_back(startBwstool({"fill", copy.path(), "ReceivedData", "10000000", "--seed", seed, "--no-sync"},
                                       dir + "/writer" + seed + ".txt"));
    for (pid_t w : writers)
        ASSERT_GT(w, 0);
    for (int i = 0; i < 500 && std::filesystem::file_size(copy.path()) == startSize; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    constexpr int kRuns = 30;
    int damaged = 0;
    std::string firstReport;
    for (int run = 0; run < kRuns; ++run) {
        const std::string output = dir + "/check.txt";
        const int exit = waitFor(startBwstool({"check", copy.path()}, output));
        const std::string report = slurp(output);
        if (exit != 0 || report != "no problems found\n") {
            ++damaged;
            if (firstReport.empty())
                firstReport = "exit " + std::to_string(exit) + ": " + report;
        }
    }

    // Both writers must have been writing all along, or the checks proved nothing.
    std::vector<bool> writing;
    for (pid_t w : writers)
        writing.push_back(stillRunning(w));
    for (pid_t w : writers) {
        ::kill(w, SIGKILL);
        waitFor(w);
    }
    EXPECT_EQ(writing, std::vector<bool>(2, true)) << slurp(dir + "/writer1.txt") << slurp(dir + "/writer2.txt");
    EXPECT_EQ(damaged, 0) << "of " << kRuns << " checks; the first said " << firstReport;
}

}  // namespace
