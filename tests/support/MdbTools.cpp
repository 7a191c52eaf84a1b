/*
 * Runs shell commands through popen, keeping their stdout and exit status, and builds the mdbtools
 * helpers on top of that: a check for mdb-export on the PATH, a runner that turns a failing status
 * into a test failure, and two table exports. Both exports go through exportRows, which differ
 * only in the options it passes to mdb-export. The file path and table name reach the shell only
 * through shellQuote.
 */
#include "support/MdbTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace korvex::test {

namespace {

// Fields are tab-separated and dates use one fixed format, so the exported text can be compared
// field by field.
MdbRows exportRows(const std::string& options, const std::string& path, const std::string& table)
{
    // Its warnings go to stderr, which stays out of the rows; asked again for them when it fails.
    const std::string command = "mdb-export " + options + " -d '\\t' -T '%Y-%m-%d %H:%M:%S' " + shellQuote(path) +
                                " " + shellQuote(table);
    int status = -1;
    const std::string text = runCommand(command + " 2>/dev/null", &status);
    // On failure the command runs a second time with stderr sent into the pipe and stdout thrown
    // away, so the message holds only mdb-export's own words.
    if (status != 0)
        throw std::runtime_error("mdb-export failed on " + table + " of " + path + ": " +
                                 runCommand(command + " 2>&1 >/dev/null"));
    MdbRows rows;
    std::size_t pos = 0;
    // A final newline ends the loop without adding an empty row: for "h\nr\n" the position reaches
    // 4, the text's size, after two rows.
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(pos, nl - pos);
        std::vector<std::string> fields;
        // Every tab starts a new field, so "a\t\tb" gives "a", "", "b", and a line with no tab is
        // one field.
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        rows.push_back(std::move(fields));
        pos = nl + 1;
    }
    return rows;
}

}  // namespace

std::string runCommand(const std::string& command, int* status)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string out;
    char buf[4096];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, pipe.get())) > 0)
        out.append(buf, got);
    // The deleter closes the pipe only if reading throws first; here release hands it to pclose
    // once so that the status can be read.
    const int rc = ::pclose(pipe.release());
    if (status != nullptr)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::vector<std::string> nonEmptyLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool haveMdbTools()
{
    int status = -1;
    // Only the exit status matters; command -v exits nonzero when no such program is found.
    runCommand("command -v mdb-export >/dev/null 2>&1", &status);
    return status == 0;
}

std::string runChecked(const std::string& command)
{
    int status = -1;
    const std::string out = runCommand(command + " 2>&1", &status);
    if (status != 0)
        ADD_FAILURE() << command << " failed: " << out;
    return out;
}

MdbRows mdbExport(const std::string& path, const std::string& table)
{
    return exportRows("-Q -e -0 '\\N' -b hex", path, table);
}

MdbRows mdbExportAsStored(const std::string& path, const std::string& table)
{
    return exportRows("-q ''", path, table);
}

}  // namespace korvex::test
