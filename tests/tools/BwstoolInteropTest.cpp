// bwstool's output against mdbtools for every table of every reference file.
// mdb-export prints an empty text as NULL, so \N in its output may stand for
// an empty field in ours; everything else must match byte for byte.

#include "FixturePatch.h"
#include "support/MdbTools.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using korvex::test::runCommand;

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
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    const std::string tool = std::string(KORVEX_BIN_DIR) + "/bwstool";
    for (const char* name : {"event-numeric.bws", "event-text.bws", "BMPlayerDB.mdb"}) {
        const std::string file = jettest::fixturePath(name);
        const std::string tables = runCommand(tool + " tables " + file);
        EXPECT_EQ(tables, korvex::test::runChecked("mdb-tables -1 " + file)) << name;
        for (const std::string& table : split(tables, '\n')) {
            const auto ours = split(runCommand(tool + " export " + file + " " + table), '\n');
            const korvex::test::MdbRows theirs = korvex::test::mdbExport(file, table);
            ASSERT_EQ(ours.size(), theirs.size()) << name << " " << table;
            for (std::size_t r = 0; r < ours.size(); ++r) {
                auto a = split(ours[r], '\t');
                const auto& b = theirs[r];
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
