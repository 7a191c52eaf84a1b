// bwstool fill appends rows that fit every table of the event files, unique
// indexes included, and leaves files that check clean and mdb-export reads.

#include "WriteFixture.h"
#include "support/MdbTools.h"

#include <gtest/gtest.h>

namespace {

using jetwrite::TempCopy;

struct FillCase {
    const char* file;
    const char* table;
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, AppendsRowsThatCheckClean)
{
    const FillCase& c = GetParam();
    TempCopy file(c.file);
    const std::string tool = std::string(KORVEX_BIN_DIR) + "/bwstool";
    int status = -1;
    const std::string out = korvex::test::runCommand(
        tool + " fill '" + file.path() + "' " + c.table + " 300 --seed 3 --no-sync 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("rows per second"), std::string::npos) << out;
    EXPECT_NE(out.find("page writes per row"), std::string::npos) << out;
    const std::string check = korvex::test::runCommand(tool + " check '" + file.path() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";
    const std::string count = korvex::test::runCommand("mdb-count '" + file.path() + "' " + c.table);
    const auto rows = korvex::test::mdbExportAsStored(file.path(), c.table);
    EXPECT_EQ(std::to_string(rows.size() - 1) + "\n", count);
    EXPECT_GE(rows.size(), 301u);
}

INSTANTIATE_TEST_SUITE_P(EventTables, Fill,
                         ::testing::Values(FillCase{"event-numeric.bws", "ReceivedData"},
                                           FillCase{"event-numeric.bws", "Tables"},
                                           FillCase{"event-numeric.bws", "PlayerNumbers"},
                                           FillCase{"event-text.bws", "PlayerNumbers"},
                                           FillCase{"event-text.bws", "Section"},
                                           FillCase{"event-text.bws", "RoundData"},
                                           FillCase{"BMPlayerDB.mdb", "PlayerNameDatabase"}));

}  // namespace
