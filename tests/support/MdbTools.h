#pragma once
// Running commands from tests, mdbtools above all: the independent reader the
// engine's files are checked against. Every test that shells out or asks
// mdbtools goes through here.

#include <string>
#include <vector>

namespace korvex::test {

using MdbRows = std::vector<std::vector<std::string>>;

// What a shell command prints on stdout, and its exit status (-1 when it did
// not exit normally).
std::string runCommand(const std::string& command, int* status = nullptr);
// The lines of a command's output, empty ones left out.
std::vector<std::string> nonEmptyLines(const std::string& text);
// `s` in single quotes, safe as one word of a shell command.
std::string shellQuote(const std::string& s);

// Whether mdbtools is installed (mdb-export on the PATH).
bool haveMdbTools();
// Runs a command line (an mdbtools program, bwstool) and gives what it
// printed, stderr included; a failing status is a test failure.
std::string runChecked(const std::string& command);

// A table as mdb-export prints it, header first, one vector of fields a row,
// dates as YYYY-MM-DD HH:MM:SS. Throws std::runtime_error, with mdb-export's
// message, when it fails.
//   mdbExport: unquoted, NULL as \N, text with \\ \t \r \n escapes, binary as
//     hex, so that any row is one line and NULL differs from an empty text;
//   mdbExportAsStored: fields as stored and NULL empty, for tables without
//     tabs or line breaks in their texts.
MdbRows mdbExport(const std::string& path, const std::string& table);
MdbRows mdbExportAsStored(const std::string& path, const std::string& table);

}  // namespace korvex::test
