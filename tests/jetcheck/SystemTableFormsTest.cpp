// Forms Access leaves in its own tables are not damage: the check passes
// them, lists them as notes under --verbose, and mdbtools reads the file.

#include "fixtures/SystemTableForms.h"

#include "jet/Check.h"
#include "jet/Database.h"
#include "support/MdbTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace {

using korvex::test::runCommand;
using korvex::test::shellQuote;

// Each test builds a fresh forms.mdb in its own randomly named temp folder; teardown removes the
// folder with everything in it.
class SystemTableForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // Two random numbers in the name keep concurrent runs from sharing a folder.
        dir = std::filesystem::temp_directory_path() / ("korvex-forms-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        file = dir / "forms.mdb";
        fixtures::makeSystemTableForms(file);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs bwstool check on the file with the given options, folding stderr into the returned text
    // and storing the exit status in status.
    std::string check(const std::string& options, int& status) const
    {
        return runCommand(shellQuote(std::string(KORVEX_BIN_DIR) + "/bwstool") + " check " + shellQuote(file.string()) +
                              options + " 2>&1",
                          &status);
    }

    std::filesystem::path dir;
    std::filesystem::path file;
};

TEST_F(SystemTableForms, PassTheCheckAndAreListedAsNotesOnRequest)
{
    int status = -1;
    // Without --verbose the notes stay hidden and only the verdict prints.
    EXPECT_EQ(check("", status), "no problems found\n");
    EXPECT_EQ(status, 0);

    const std::string verbose = check(" --verbose", status);
    EXPECT_EQ(status, 0) << verbose;
    // Matched as substrings, because some notes go on past the wanted prefix.
    for (const char* wanted : {"note: table MSysAccessXML: column Value has no long-value usage map",
                               "note: table MSysNameMap: column Data has no long-value usage map",
                               "note: table MSysACEs: the definition counts",
                               "note: table MSysQueries: the definition counts 2 rows but 0 were found",
                               "note: table MSysNameMap: data page"})
        EXPECT_NE(verbose.find(wanted), std::string::npos) << wanted << " not in\n" << verbose;
    // Notes print before the verdict, which must still end the output.
    EXPECT_TRUE(verbose.ends_with("no problems found\n")) << verbose;
}

TEST_F(SystemTableForms, TheEngineReportsThemApartFromProblems)
{
    jet::Database db = jet::Database::open(file.string(), jet::OpenMode::ReadOnly);
    const jet::CheckReport report = jet::checkDatabaseReport(db);
    // Problems and notes are kept apart: there are five notes and no problems, and checkDatabase
    // stays empty despite the notes.
    EXPECT_EQ(report.problems, std::vector<std::string>{});
    EXPECT_EQ(report.notes.size(), 5u) << ::testing::PrintToString(report.notes);
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
}

TEST_F(SystemTableForms, MdbToolsReadTheTables)
{
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    const korvex::test::MdbRows xml = korvex::test::mdbExport(file.string(), "MSysAccessXML");
    // A header line plus three rows; index 3 is the last data row, and its third field holds the
    // XML text.
    ASSERT_EQ(xml.size(), 4u);
    EXPECT_EQ(xml[3][2], "<xml n=\"2\"/>");
    const korvex::test::MdbRows nameMap = korvex::test::mdbExport(file.string(), "MSysNameMap");
    jet::Database db = jet::Database::open(file.string(), jet::OpenMode::ReadOnly);
    // Subtracting the header row, mdb-export must list exactly the definition's row count, which
    // is fewer than the kNameMapRows the fixture was made with.
    EXPECT_EQ(nameMap.size() - 1, db.tableDef("MSysNameMap")->rowCount());
    EXPECT_LT(nameMap.size() - 1, static_cast<std::size_t>(fixtures::kNameMapRows));
}

TEST(CheckCommand, RefusesUnknownOptions)
{
    int status = -1;
    // --quiet is not an option of check, and exit status 2 marks the refusal.
    runCommand(shellQuote(std::string(KORVEX_BIN_DIR) + "/bwstool") + " check x.mdb --quiet 2>&1", &status);
    EXPECT_EQ(status, 2);
}

}  // namespace
