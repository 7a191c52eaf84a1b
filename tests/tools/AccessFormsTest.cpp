// Every test file, whether another engine wrote it or the engine built it in
// one of the forms Access leaves, through the real bwstool: it checks clean,
// every user table takes generated rows and stays sound for check and for
// mdb-export.

#include "fixtures/FractionalDates.h"
#include "fixtures/GuidKey.h"
#include "fixtures/NonAsciiKeys.h"
#include "fixtures/ReferenceGlobalMap.h"
#include "fixtures/Relationships.h"
#include "fixtures/SystemTableForms.h"
#include "support/MdbTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using korvex::test::runCommand;
using korvex::test::shellQuote;

// The name is the test's suffix and what PrintTo shows in failure messages; make writes the file
// at the given path.
struct Fixture {
    std::string name;
    std::function<void(const fs::path&)> make;
    friend void PrintTo(const Fixture& f, std::ostream* out) { *out << f.name; }
};

std::function<void(const fs::path&)> copyOf(const std::string& file)
{
    return [file](const fs::path& to) {
        // The reference files may be read-only, and the tests write into the copy.
        fs::copy_file(fs::path(TEST_DATA_DIR) / file, to);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    };
}

std::vector<Fixture> everyFixture()
{
    // gtest allows only letters, digits and underscores in these names, which is why they use
    // underscores.
    return {
        {"event_numeric", copyOf("event-numeric.bws")},
        {"event_text", copyOf("event-text.bws")},
        {"player_database", copyOf("BMPlayerDB.mdb")},
        {"system_table_forms", fixtures::makeSystemTableForms},
        {"reference_global_map", fixtures::makeReferenceGlobalMap},
        {"guid_key", fixtures::makeGuidKey},
        {"non_ascii_keys", fixtures::makeNonAsciiKeys},
        {"relationships", fixtures::makeRelationships},
        {"fractional_dates", fixtures::makeFractionalDates},
    };
}

std::string bwstool(const std::string& args, int* status)
{
    return runCommand(std::string(KORVEX_BIN_DIR) + "/bwstool " + args + " 2>&1", status);
}


class AccessFormsTest : public ::testing::TestWithParam<Fixture> {
protected:
    // m_file is declared after m_dir, so by the time SetUp runs it already names a path in the new
    // folder.
    void SetUp() override { GetParam().make(m_file); }

    korvex::test::TempFolder m_dir;
    std::string m_file = m_dir.file("fixture.mdb");
};

TEST_P(AccessFormsTest, ChecksCleanAndEveryTableTakesRows)
{
    int status = -1;
    std::string out = bwstool("check " + shellQuote(m_file), &status);
    ASSERT_EQ(status, 0) << out;

    const std::vector<std::string> tables = korvex::test::nonEmptyLines(bwstool("tables " + shellQuote(m_file), &status));
    ASSERT_EQ(status, 0);
    for (const std::string& table : tables) {
        // The count includes mdb-export's header row on both sides, so the difference is exactly
        // the number of rows added; without mdbtools the count stays 0 and is never compared.
        const std::size_t before = korvex::test::haveMdbTools() ? korvex::test::mdbExport(m_file, table).size() : 0;
        // A fixed seed makes the generated rows the same on every run.
        out = bwstool("fill " + shellQuote(m_file) + " " + shellQuote(table) + " 150 --seed 7 --no-sync", &status);
        ASSERT_EQ(status, 0) << table << ": " << out;
        // Checking after each table means a failure names the first table whose filling broke the
        // file.
        out = bwstool("check " + shellQuote(m_file), &status);
        ASSERT_EQ(status, 0) << "after filling " << table << ":\n" << out;
        if (korvex::test::haveMdbTools()) {
            EXPECT_EQ(korvex::test::mdbExport(m_file, table).size(), before + 150) << table;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFixture, AccessFormsTest, ::testing::ValuesIn(everyFixture()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
