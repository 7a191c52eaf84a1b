// bwstool's output against mdbtools for every table of every reference file.
// mdb-export prints an empty text as NULL, so \N in its output may stand for
// an empty field in ours; everything else must match byte for byte.

#include "FixturePatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

namespace {

std::string output(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buf{};
    std::size_t got = 0;
    while ((got = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), got);
    ::pclose(pipe);
    return out;
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, sep))
        out.push_back(item);
    if (!s.empty() && s.back() == sep && sep == '\t')
        out.emplace_back();
    return out;
}

TEST(BwstoolInterop, TablesAndExportsMatchMdbtools)
{
    if (std::system("command -v mdb-export >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mdbtools is not installed";
    const std::string tool = std::string(KORVEX_BIN_DIR) + "/bwstool";
    for (const char* name : {"event-numeric.bws", "event-text.bws", "BMPlayerDB.mdb"}) {
        const std::string file = jettest::fixturePath(name);
        const std::string tables = output(tool + " tables " + file);
        EXPECT_EQ(tables, output("mdb-tables -1 " + file)) << name;
        for (const std::string& table : split(tables, '\n')) {
            const auto ours = split(output(tool + " export " + file + " " + table), '\n');
            const auto theirs = split(output("mdb-export -Q -e -0 '\\N' -d '\\t' -T '%Y-%m-%d %H:%M:%S' -b hex " +
                                             file + " " + table),
                                      '\n');
            ASSERT_EQ(ours.size(), theirs.size()) << name << " " << table;
            for (std::size_t r = 0; r < ours.size(); ++r) {
                auto a = split(ours[r], '\t');
                const auto b = split(theirs[r], '\t');
                ASSERT_EQ(a.size(), b.size()) << table << " row " << r;
                for (std::size_t f = 0; f < a.size(); ++f)
                    if (a[f].empty() && b[f] == "\\N")
                        a[f] = "\\N";
                EXPECT_EQ(a, b) << name << " " << table << " row " << r;
            }
        }
    }
}

}  // namespace
