/*
 * Table-driven tests for two command-line helpers. windowsCommandLine joins arguments into one
 * line, and parseParameters splits such a line into kinds with their texts under a Windows or
 * Posix path rule. Each case's name becomes its test name and is what PrintTo shows on failure.
 * describe turns both parameter lists into readable text when a comparison fails.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

using korvex::Parameter;
using korvex::PathRule;
using Kind = korvex::Parameter::Kind;

// Marker kinds carry empty text; only Database and Invalid carry the piece that was read.
Parameter reset() { return {Kind::ResetServer, {}}; }
Parameter retrieve() { return {Kind::StartRetrieve, {}}; }
Parameter database(const char* path) { return {Kind::Database, QString::fromUtf8(path)}; }
Parameter invalid(const char* piece) { return {Kind::Invalid, QString::fromUtf8(piece)}; }

std::string describe(const std::vector<Parameter>& parameters)
{
    std::string text;
    for (const Parameter& p : parameters) {
        // The array is indexed by the kind's integer value, so this order has to match the order
        // in which Kind is declared.
        const char* kinds[] = {"reset", "retrieve", "database", "invalid"};
        text += std::string(kinds[static_cast<int>(p.kind)]) + "[" + p.text.toStdString() + "] ";
    }
    return text;
}

struct ArgvCase {
    const char* name;
    QStringList arguments;
    const char* line;
};

// GoogleTest finds PrintTo through argument-dependent lookup, so a failing case prints its name
// instead of raw bytes.
void PrintTo(const ArgvCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowsCommandLine : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(WindowsCommandLine, JoinsArgumentsAsWindowsReadsThem)
{
    EXPECT_EQ(korvex::windowsCommandLine(GetParam().arguments).toStdString(), GetParam().line);
}

// An argument holding a space or a tab is wrapped whole in quotes, quotes already inside an
// argument are kept, and an empty argument still gets its separator, which gives two spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLine,
    ::testing::Values(
        ArgvCase{"None", {}, ""},
        ArgvCase{"ScoringProgramLaunch", {"/f:\"/data/My Event.bws\"", "/S", "/r"},
                 "/f:\"/data/My Event.bws\" /S /r"},
        ArgvCase{"SpaceWithoutQuotesIsWrapped", {"/f:/data/My Event.bws", "/s"}, "\"/f:/data/My Event.bws\" /s"},
        ArgvCase{"TabIsWrappedToo", {"a\tb"}, "\"a\tb\""},
        ArgvCase{"NoSpaceStaysBare", {"/f:\"/data/event.bws\"", "/r"}, "/f:\"/data/event.bws\" /r"},
        ArgvCase{"EmptyArgumentKeepsItsPlace", {"/s", "", "/r"}, "/s  /r"}),
    [](const auto& test) { return std::string(test.param.name); });

struct ParseCase {
    const char* name;
    PathRule rule;
    const char* line;
    std::vector<Parameter> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseParameters : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseParameters, GivesParametersInOrder)
{
    const ParseCase& c = GetParam();
    const auto parsed = korvex::parseParameters(QString::fromUtf8(c.line), c.rule);
    // The streamed text lists both sequences, since Parameter has no printer of its own.
    EXPECT_EQ(parsed, c.expected) << "got " << describe(parsed) << "\nwanted " << describe(c.expected);
}

constexpr PathRule kWin = PathRule::Windows;
constexpr PathRule kPosix = PathRule::Posix;

// Under the Windows rule the whole line is lowercased and a path ends at the next marker, so
// "c:/srv/e.bws" gives "c" and then a reset from "/srv". Under Posix a quoted path is taken whole,
// and an unquoted one loses its first and last characters. A "#" starts an Invalid piece, kept
// untrimmed, and lowercased under Windows ("#Word " gives "word ").
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseParameters,
    ::testing::Values(
        ParseCase{"Empty", kWin, "", {}},
        ParseCase{"BlanksOnly", kPosix, "   ", {}},
        ParseCase{"ScoringProgramLaunchIsLowerCasedOnWindows", kWin, "/F:\"C:\\Events\\Club.BWS\" /S /r",
                  {database("c:\\events\\club.bws"), reset(), retrieve()}},
        ParseCase{"PosixKeepsThePathsCase", kPosix, "/F:\"/Data/Club.BWS\" /S /R",
                  {database("/Data/Club.BWS"), reset(), retrieve()}},
        ParseCase{"ResetWithMoreLettersStillCounts", kWin, "/f:\"a.bws\" /server /Retrieve",
                  {database("a.bws"), reset(), retrieve()}},
        ParseCase{"RetrieveBeforeReset", kPosix, "/r /s", {retrieve(), reset()}},
        ParseCase{"TextBeforeTheFirstMarkerIsIgnored", kWin, "junk /s", {reset()}},
        ParseCase{"SeveralPathsEachInTurn", kPosix, "/f:\"/a/one.bws\" /f:\"/b/Two.bws\"",
                  {database("/a/one.bws"), database("/b/Two.bws")}},
        ParseCase{"HashStartsAnInvalidPiece", kWin, "/f:\"c:\\e.bws\" #Word /s",
                  {database("c:\\e.bws"), invalid("word "), reset()}},
        ParseCase{"InvalidPieceIsShownUntrimmed", kPosix, "/s #  x  ", {reset(), invalid("  x  ")}},
        ParseCase{"UnquotedPathLosesFirstAndLastCharacters", kPosix, "/f:/data/event.bws",
                  {database("data/event.bw")}},
        ParseCase{"ShortPathPieceGivesEmptyPath", kWin, "/f:\"", {database("")}},
        ParseCase{"PathWithSpaces", kPosix, "/f:\"/data/My Event.bws\" /s",
                  {database("/data/My Event.bws"), reset()}},
        // A Linux path is full of "/s" and "/r" folders and may hold "#".
        ParseCase{"PosixTakesTheQuotedPathWhole", kPosix, "/f:\"/srv/rounds/#1 Club.bws\" /r",
                  {database("/srv/rounds/#1 Club.bws"), retrieve()}},
        ParseCase{"WindowsCutsThePathAtMarkers", kWin, "/f:\"c:/srv/e.bws\"",
                  {database("c"), reset()}},
        ParseCase{"PosixUnclosedQuoteRunsToTheEnd", kPosix, "/f:\"/data/e.bws /s",
                  {database("/data/e.bws /")}},
        ParseCase{"PosixMarkersAfterAnUnquotedPathStillCut", kPosix, "/f:/srv/e.bws",
                  {database(""), reset()}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
