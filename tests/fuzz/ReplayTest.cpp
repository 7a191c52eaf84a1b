// Replays the fuzzers' seed corpus and every input they once failed on
// through the same routines (reading, then writing), with any compiler, as an
// ordinary test. The routines turn damage into jet::Error and deal with it
// themselves, so anything that comes out of them is a failure. A folder that
// holds no inputs fails too: the replay would prove nothing.

#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::filesystem::path> inputs(const char* folder)
{
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir = std::filesystem::path(FUZZ_DIR) / folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

void replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << file;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NO_THROW(jetfuzz::exerciseDatabase(bytes.data(), bytes.size())) << file;
    EXPECT_NO_THROW(jetfuzz::exerciseWrites(bytes.data(), bytes.size())) << file;
}

TEST(FuzzReplay, SeedCorpus)
{
    const auto files = inputs("corpus");
    EXPECT_GE(files.size(), 3u);
    for (const auto& f : files)
        replay(f);
}

TEST(FuzzReplay, Regressions)
{
    const auto files = inputs("regressions");
    ASSERT_FALSE(files.empty()) << "no saved inputs in " << FUZZ_DIR << "/regressions";
    for (const auto& f : files)
        replay(f);
}

}  // namespace
