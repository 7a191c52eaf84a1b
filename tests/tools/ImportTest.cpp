// bwstool import: rows in the export format appended one Update each, the
// header naming any columns in any order; the first bad row stops it, named by
// its line, with the rows before it kept.

#include "../jetcreate/CreateFixture.h"
#include "ToolRun.h"
#include "jet/Connection.h"
#include "jet/CreateDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using korvex::test::ScratchFolder;
using korvex::test::shellQuote;
using korvex::test::ToolRun;
using testing::HasSubstr;

// Each test starts from a new database holding one Things table with the all-types design.
class Import : public testing::Test {
protected:
    void SetUp() override { makeFile(m_file); }
    // This is static so the bad-row cases can build one separate file each.
    static void makeFile(const std::filesystem::path& file)
    {
        jet::createDatabase(file.string());
        jet::Database db = jet::Database::open(file.string());
        jet::createTable(db, jetcreate::allTypesSpec("Things"));
    }
    // The input text becomes bwstool's standard input.
    ToolRun import(const std::string& input, const std::filesystem::path& file) const
    {
        return m_dir.bwstool("import " + shellQuote(file.string()) + " Things", input);
    }
    ToolRun import(const std::string& input) const { return import(input, m_file); }
    // The exported rows, header first.
    std::vector<std::string> rows(const std::filesystem::path& file) const
    {
        const ToolRun r = m_dir.bwstool("export " + shellQuote(file.string()) + " Things");
        EXPECT_EQ(r.exit, 0) << r.err;
        std::vector<std::string> lines;
        for (std::size_t from = 0; from < r.out.size();) {
            const std::size_t nl = r.out.find('\n', from);
            lines.push_back(r.out.substr(from, nl - from));
            from = nl + 1;
        }
        return lines;
    }
    std::vector<std::string> rows() const { return rows(m_file); }

    ScratchFolder m_dir;
    std::filesystem::path m_file = m_dir.file("things.mdb");
};

// These are the Things columns in the order export prints them.
constexpr const char* kHeader = "ID\tFlag\tB\tI\tL\tC\tS\tD\tT\tBin\tTxt\tPlain\tOle\tM\tG\tDec";

TEST_F(Import, HeaderNamesAnyColumnsInAnyOrderTheRestTakeTheirDefaults)
{
    // The header writes "txt" for Txt, so names match regardless of case. The escape \n in M comes
    // back as the same two characters in the export. \N stands for Null.
    const ToolRun r = import("M\ttxt\tL\tT\n"
                             "two\\nlines\tb\t2\t2024-03-15 19:05:06.843\n"
                             "\\N\ta\t1\t\\N\n");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "2 rows imported into Things\n");
    // ID numbered by the engine; Flag No; C 0, as its required index wants.
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          kHeader,
                          "1\t0\t\\N\t\\N\t2\t0\t\\N\t\\N\t2024-03-15 19:05:06.843\t\\N\tb\t\\N\t\\N\ttwo\\nlines\t\\N\t\\N",
                          "2\t0\t\\N\t\\N\t1\t0\t\\N\t\\N\t\\N\t\\N\ta\t\\N\t\\N\t\\N\t\\N\t\\N",
                      }));
}

TEST_F(Import, ReadsAFileOrStandardInputWithEitherLineEnd)
{
    // Here the input comes from a file named on the command line; the second import below comes
    // through the pipe.
    korvex::test::writeFile(m_dir.file("rows.tsv"), "L\tTxt\n1\tfrom a file\n");
    ToolRun r = m_dir.bwstool("import " + shellQuote(m_file.string()) + " Things " +
                              shellQuote(m_dir.file("rows.tsv").string()));
    EXPECT_EQ(r.exit, 0) << r.err;
    // The second import uses CRLF line ends, and its last line has no line end at all.
    r = import("L\tTxt\r\n2\tfrom a pipe\r\n3\tlast line unended");
    EXPECT_EQ(r.exit, 0) << r.err;
    const auto all = rows();
    // That is the header plus three imported rows.
    ASSERT_EQ(all.size(), 4u);
    // The substring starts at L: L is 1, C is 0, S through Bin are Null, and then comes Txt.
    EXPECT_THAT(all[1], HasSubstr("\t1\t0\t\\N\t\\N\t\\N\t\\N\tfrom a file\t"));
    EXPECT_THAT(all[2], HasSubstr("\t2\t0\t\\N\t\\N\t\\N\t\\N\tfrom a pipe\t"));
    EXPECT_THAT(all[3], HasSubstr("\tlast line unended\t"));
}

TEST_F(Import, TheFirstBadRowStopsItAndTheRowsBeforeStay)
{
    struct Case {
        std::string input;
        std::size_t kept;  // rows imported before the bad one
        std::string message;
    };
    // kept counts rows committed before the failing line. message is a prefix of the error, so the
    // G case checks only the line and the column.
    const Case cases[] = {
        {"", 0, "line 1: no header line"},
        {"L\tNope\n1\tx\n", 0, "line 1: no column \"Nope\" in table Things"},
        {"L\tl\n", 0, "line 1: column L is named twice"},
        {"L\tTxt\n1\ta\n2\n3\tc\n", 1, "line 3: 1 field, the header names 2"},
        {"L\tTxt\n1\ta\n2\tb\tc\n", 1, "line 3: 3 fields, the header names 2"},
        {"L\n1\nabc\n", 1, "line 3: column L: \"abc\" is not a whole number"},
        {"L\n1.5\n", 0, "line 2: column L: \"1.5\" is not a whole number"},
        {"B\n255\n256\n", 1, "line 3: error 6 (overflow"},
        {"Txt\n" + std::string(41, 'x') + "\n", 0, "line 2: error 3163"},
        {"Txt\tL\na\t1\nb\t1\na\t1\n", 2, "line 4: error 3022"},
        {"M\nok\nbad\\q\n", 1, "line 3: column M: \"bad\\q\" holds the escape \\q"},
        {"M\nends in \\\n", 0, "line 2: column M: \"ends in \\\" ends in a lone backslash"},
        {"Flag\n1\n\\N\n", 1, "line 3: error 94"},
        {"Flag\n-1\n", 0, "line 2: column Flag: \"-1\" is not 1 or 0"},
        {"G\n{33221100-5544-7766-8899-AABBCCDDEEF}\n", 0, "line 2: column G: "},
        {"Bin\nABC\n", 0, "line 2: column Bin: \"ABC\" is not hex digits in pairs"},
        {"Dec\n1.234\n", 0, "line 2: column Dec: \"1.234\" is not a decimal of at most 10 digits, 2 after the point"},
        {"C\n1.00001\n", 0, "line 2: column C: \"1.00001\" is not an amount with at most four decimals"},
        {"T\n2024-02-30 10:00:00\n", 0, "line 2: column T: \"2024-02-30 10:00:00\" is not a date"},
        {"T\n3000000\n", 0, "line 2: error 6 (overflow"},
    };
    // Each case gets its own new file, so kept is counted from an empty table.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::filesystem::path file = m_dir.file("case" + std::to_string(i) + ".mdb");
        makeFile(file);
        const ToolRun r = import(c.input, file);
        EXPECT_EQ(r.exit, 1) << c.input;
        EXPECT_THAT(r.err, HasSubstr("bwstool: " + c.message)) << c.input;
        // The word is singular only when exactly one row was kept.
        EXPECT_THAT(r.err, HasSubstr(std::to_string(c.kept) + (c.kept == 1 ? " row" : " rows") + " before it imported"));
        // rows() includes the header, hence kept + 1.
        EXPECT_EQ(rows(file).size(), c.kept + 1) << c.input;
        // Even when an import is stopped partway, the file must still pass check.
        const ToolRun check = m_dir.bwstool("check " + shellQuote(file.string()));
        EXPECT_EQ(check.exit, 0) << c.input << check.out;
    }
}

TEST_F(Import, BadUsageAndAMissingTableExitWithTwo)
{
    const std::string file = shellQuote(m_file.string());
    // Usage errors, an unknown table and an unreadable input file all exit with 2.
    const std::pair<std::string, std::string> cases[] = {
        {"import " + file, "usage: bwstool"},
        {"import " + file + " Things a.tsv b.tsv", "usage: bwstool"},
        {"import " + file + " Nope", "bwstool: no table Nope in "},
        {"import " + file + " Things /nonexistent/rows.tsv", "bwstool: cannot read /nonexistent/rows.tsv"},
    };
    for (const auto& [args, message] : cases) {
        const ToolRun r = m_dir.bwstool(args, "L\n1\n");
        EXPECT_EQ(r.exit, 2) << args;
        EXPECT_THAT(r.err, HasSubstr(message)) << args;
    }
    // No case imported anything, so only the header remains.
    EXPECT_EQ(rows().size(), 1u);
    // A database that does not exist exits with 1, not 2.
    const ToolRun missing = m_dir.bwstool("import " + shellQuote(m_dir.file("none.mdb").string()) + " Things", "L\n1\n");
    EXPECT_EQ(missing.exit, 1);
    EXPECT_THAT(missing.err, HasSubstr("error 3024"));
}

TEST_F(Import, ANamedAutoNumberKeepsTheNumberGiven)
{
    // Numbers from 1 up, as a table exported from its start holds them; \N is numbered by the engine.
    ToolRun r = import("ID\tL\n1\t10\n2\t11\n\\N\t12\n");
    EXPECT_EQ(r.exit, 0) << r.err;
    // An ID of 7 is kept even though it skips 4 to 6.
    r = import("ID\tL\n7\t13\n");
    EXPECT_EQ(r.exit, 0) << r.err;
    r = import("L\n14\n");  // numbered past the highest given
    EXPECT_EQ(r.exit, 0) << r.err;
    std::vector<std::string> ids;
    for (const std::string& row : rows())
        ids.push_back(row.substr(0, row.find('\t')));
    EXPECT_EQ(ids, (std::vector<std::string>{"ID", "1", "2", "3", "7", "8"}));
}

}  // namespace
