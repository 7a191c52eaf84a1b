// bwstool run as a program: its output for the reference files and patched
// copies, its exit codes and its error messages.

#include "FixturePatch.h"
#include "support/MdbTools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using testing::HasSubstr;

struct ToolRun {
    int exit = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened yields an empty string, so a missing stderr file reads as no error
// output.
std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Bwstool : public testing::Test {
protected:
    // mkdtemp replaces the trailing XXXXXX of the writable array in place, so each test gets its
    // own directory for stderr, patched copies and made files.
    void SetUp() override
    {
        char tmpl[] = "/tmp/bwstool-test-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
    }
    // remove_all deletes the directory and everything the test wrote into it.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The arguments are spliced into the shell line as they stand, so each space separates
    // arguments; stderr goes to a file in the test directory.
    ToolRun run(const std::string& args)
    {
        const std::string err = m_dir + "/stderr";
        const std::string command = std::string(KORVEX_BIN_DIR) + "/bwstool " + args + " 2>" + err;
        ToolRun r;
        // runCommand's return becomes out, and it fills the exit code through the pointer; stderr
        // is read back only afterwards.
        r.out = korvex::test::runCommand(command, &r.exit);
        r.err = slurp(err);
        return r;
    }
    std::string fixture(const char* name) { return jettest::fixturePath(name); }
    // Every save writes the same path, so a later save replaces the earlier patched file, as the
    // second export below relies on.
    std::string save(const jettest::FixturePatch& patch)
    {
        const std::string path = m_dir + "/patched.bws";
        patch.save(path);
        return path;
    }
    std::string m_dir;
};

// Names come in the order the catalog holds them, not sorted.
TEST_F(Bwstool, TablesInCatalogOrder)
{
    const ToolRun r = run("tables " + fixture("event-text.bws"));
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "Settings\nReceivedData\nPlayerNumbers\nPlayerNames\nRoundData\nTables\nSection\n");
}

// Export prints a header line of column names, then one tab-separated line per row.
TEST_F(Bwstool, ExportWritesTabSeparatedRows)
{
    ToolRun r = run("export " + fixture("event-numeric.bws") + " settings");
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "ShowResults\tShowOwnResult\tLeadCard\tBM2NameSource\tMemberNumbers\n1\t1\t1\t0\t0\n");

    // Empty text stays empty; Null is \N; dates in full.
    r = run("export " + fixture("event-text.bws") + " PlayerNumbers");
    EXPECT_THAT(r.out, testing::StartsWith("Direction\tTable\tSection\tRound\tNumber\tName\tProcessed\tTimeLog\tUpdated\n"
                                           "N\t1\t1\t0\t\\N\t\t1\t2024-03-15 19:00:00\t0\n"));
    r = run("export " + fixture("event-numeric.bws") + " PlayerNumbers");
    EXPECT_THAT(r.out, HasSubstr("\n1\t1\tN\t\t\t0\t\\N\t1\t0\n"));
    // 33 newlines are the header plus 32 rows.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 33);
}

TEST_F(Bwstool, ExportEscapesTextAndWritesBinaryAsHex)
{
    jettest::FixturePatch patch("event-numeric.bws");
    // The stored long value is the header followed by the text in compressed form; switching the
    // column's type code decides how export reads the same bytes.
    auto stored = jettest::longValueHeader(8, 0x80, 0);
    for (std::uint8_t b : jettest::compressedText(u"a\tb\\\r\n"))
        stored.push_back(b);
    patch.setColumnType("RoundData", "CustomBoards", 0x0C);
    patch.replaceVarColumn("RoundData", 0, "CustomBoards", stored);
    ToolRun r = run("export " + save(patch) + " RoundData");
    // Tab, backslash, CR and LF come out as the two-character escapes \t, \\, \r and \n, so each
    // row stays on one line.
    EXPECT_THAT(r.out, HasSubstr("\t1\t3\ta\\tb\\\\\\r\\n\n"));

    patch.setColumnType("RoundData", "CustomBoards", 0x0B);
    r = run("export " + save(patch) + " RoundData");
    // Read as binary, the same stored bytes print as uppercase hex with no separators.
    EXPECT_THAT(r.out, HasSubstr("\t1\t3\tFFFE6109625C0D0A\n"));
}

TEST_F(Bwstool, SchemaListsColumnsAndIndexes)
{
    const ToolRun r = run("schema " + fixture("event-numeric.bws") + " ReceivedData");
    EXPECT_EQ(r.exit, 0);
    EXPECT_THAT(r.out, testing::StartsWith("TABLE ReceivedData\n  COLUMN ID\tLong\t4\tfixed,autonumber\n"));
    EXPECT_THAT(r.out, HasSubstr("  COLUMN Remarks\tText\t255\tvariable,compressed-unicode\n"));
    EXPECT_THAT(r.out, HasSubstr("  COLUMN Erased\tYes/No\t1\tfixed\n"));
    EXPECT_THAT(r.out, HasSubstr("  INDEX PrimaryKey\tID ASC\tprimary-key,unique,required\n"));
    EXPECT_THAT(r.out, HasSubstr("  INDEX SectionTableRoundBoard\tSection ASC, Table ASC, Round ASC, Board ASC\t-\n"));
    // For ReceivedData: one TABLE line, 21 COLUMN lines and 2 INDEX lines.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 21 + 2);

    const ToolRun all = run("schema " + fixture("event-numeric.bws"));
    // The whole file gives 7 TABLE lines plus each table's column and index lines; for
    // ReceivedData that is the 21 + 2 of the check above.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'),
              7 + (4 + 1) + (9 + 1) + (8 + 1) + 5 + (3 + 1) + (9 + 1) + (21 + 2));
}

TEST_F(Bwstool, CheckPassesReferenceFilesAndReportsDamage)
{
    // Each reference file must check clean with exit 0.
    for (const char* f : {"event-numeric.bws", "event-text.bws", "BMPlayerDB.mdb"}) {
        const ToolRun r = run("check " + fixture(f));
        EXPECT_EQ(r.exit, 0) << f << r.out;
        EXPECT_EQ(r.out, "no problems found\n");
    }

    jettest::FixturePatch patch("event-numeric.bws");
    // Per the expected message, 59 of the 60 rows the definition counts are found once this slot's
    // flags are set.
    patch.setSlotFlags(patch.rowLocation("PlayerNames", 3), 0xC000);   // the row count is now wrong
    const jet::RowId section = patch.rowLocation("Section", 1);
    // Flipping one bit in byte 2 of the page that holds Section's row puts that page's free-space
    // figure out of step with its contents; pages are 4096 bytes.
    patch.bytes()[std::size_t(section.page) * 4096 + 2] ^= 0x10;       // and a free-space figure
    // The global map (page 1, row 0: 00, u32 start page, bitmap) marks a used page free.
    auto& b = patch.bytes();
    // Page 1 starts at byte 4096; the little-endian 16-bit value at its bytes 14 and 15 gives row
    // 0's offset within the page.
    const std::size_t map = 4096 + (b[4096 + 14] | (b[4096 + 15] << 8));
    ASSERT_EQ(b[map], 0);
    // Only the low 16 bits of the start page are read; for example, start page 2 and section page
    // 9 give bit 7, so byte map+5 is ORed with 0x80.
    const std::size_t bit = section.page - (b[map + 1] | (b[map + 2] << 8));
    b[map + 5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    // One check run reports all three problems and exits 1.
    const ToolRun r = run("check " + save(patch));
    EXPECT_EQ(r.exit, 1);
    EXPECT_THAT(r.out, HasSubstr("table PlayerNames: the definition counts 60 rows but 59 were found"));
    EXPECT_THAT(r.out, HasSubstr("free bytes"));
    EXPECT_THAT(r.out, HasSubstr("global usage map: page " + std::to_string(section.page) +
                                 " is used by table Section (its rows) but marked free"));
}

TEST_F(Bwstool, ExitCodesAndErrors)
{
    struct Case {
        std::string args;
        int exit;
        const char* err;
    };
    // A zero-length file must be refused with its own error, not read as a database.
    std::ofstream(m_dir + "/empty.bws").close();
    // Usage mistakes exit 2; failures to open or read the file exit 1 with a numbered error.
    const Case cases[] = {
        {"", 2, "usage: bwstool"},
        {"frobnicate x", 2, "unknown command frobnicate"},
        {"tables", 2, "usage: bwstool"},
        {"export " + fixture("event-numeric.bws"), 2, "usage: bwstool"},
        {"tables " + m_dir + "/missing.bws", 1, "bwstool: error 3024 (file not found"},
        {"tables " + m_dir + "/empty.bws", 1, "bwstool: error 3901 (the database file is empty)"},
        {"export " + fixture("event-numeric.bws") + " Nothing", 1, "bwstool: error 3078 ("},
        {"schema " + fixture("event-numeric.bws") + " Nothing", 1, "bwstool: error 3078 ("},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args;
        EXPECT_THAT(r.err, HasSubstr(c.err)) << c.args;
    }
}

TEST_F(Bwstool, HelpPrintsTheUsageAndReadsNothing)
{
    // After a command, --help and -h are never taken for a file or an option value.
    const std::pair<std::string, const char*> cases[] = {
        {"--help", "usage: bwstool COMMAND"},
        {"-h", "usage: bwstool COMMAND"},
        {"help", "usage: bwstool COMMAND"},
        {"tables --help", "usage: bwstool COMMAND"},
        {"export " + fixture("event-numeric.bws") + " -h", "usage: bwstool COMMAND"},
        {"make-event " + m_dir + "/new.bws --tables --help", "usage: bwstool COMMAND"},
        {"make-players " + m_dir + "/new.bws -h", "usage: bwstool COMMAND"},
        {"peer --help", "usage: bwstool COMMAND"},
        {"play --help", "usage: bwstool play FILE"},
        {"play " + fixture("event-numeric.bws") + " --sections -h", "usage: bwstool play FILE"},
    };
    // Each help form exits 0, prints the usage on stdout ending in a newline, and writes nothing
    // to stderr.
    for (const auto& [args, start] : cases) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.exit, 0) << args;
        EXPECT_THAT(r.out, testing::StartsWith(start)) << args;
        EXPECT_THAT(r.out, testing::EndsWith("\n")) << args;
        EXPECT_EQ(r.err, "") << args;
    }
    // Neither make-event nor make-players may create its file when help is asked for.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/new.bws"));
    EXPECT_THAT(run("play -h").out, HasSubstr("--serve SECONDS"));

    // Bad usage shows the same text on standard error, the command's own for play.
    const ToolRun bad = run("play");
    EXPECT_EQ(bad.exit, 2);
    EXPECT_THAT(bad.err, HasSubstr("\nusage: bwstool play FILE"));
    EXPECT_THAT(bad.err, testing::EndsWith("\n"));
    // The usage printed for --help equals the one written to stderr when no command is given.
    EXPECT_EQ(run("--help").out, run("").err);
    // An unknown command stays a usage error even when --help follows it.
    EXPECT_EQ(run("frobnicate --help").exit, 2);
}

TEST_F(Bwstool, MessagesCountOneInTheSingular)
{
    const std::string made = m_dir + "/one.bws";
    ToolRun r = run("make-event " + made + " --sections 1 --tables 1 --rounds 1 --boards 1");
    EXPECT_EQ(r.exit, 0) << r.err;
    // With every count at 1, each noun is singular.
    EXPECT_EQ(r.out, "made " + made + ": 1 section of 1 table, 1 round of 1 board\n");
    r = run("make-event " + m_dir + "/two.bws --sections 2 --tables 3 --rounds 2 --boards 4");
    EXPECT_THAT(r.out, testing::EndsWith(": 2 sections of 3 tables, 2 rounds of 4 boards\n"));

    // One table allows at most one round, so asking for two is a usage error with exit 2.
    r = run("make-event " + m_dir + "/refused.bws --tables 1 --rounds 2");
    EXPECT_EQ(r.exit, 2);
    EXPECT_THAT(r.err, HasSubstr("a Mitchell of 1 table has at most 1 round\n"));

    r = run("make-players " + m_dir + "/players.mdb --players 1");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_THAT(r.out, testing::EndsWith(": 1 player\n"));
}

}  // namespace
