/*
 * Runs the mdb-export command through the shell and turns its output into rows of text fields for
 * comparison tests. The availability probe asks the shell whether the command exists. The export
 * builds one command line with fixed forms for null, delimiter, dates and binary, and quotes both
 * names. It reads the whole pipe and splits lines into tab-separated fields only after the process
 * has exited successfully.
 */
#include "MdbExport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace jettest {

namespace {

// Wraps in single quotes for the shell; each embedded quote becomes '\'' (close, escaped quote,
// reopen), so O'Brien gives 'O'\''Brien'.
std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool mdbExportAvailable() { return std::system("command -v mdb-export >/dev/null 2>&1") == 0; }

std::optional<std::vector<std::vector<std::string>>> mdbExport(const std::string& file, const std::string& table)
{
    const std::string command = "mdb-export -Q -e -0 '\\N' -d '\\t' -T '%Y-%m-%d %H:%M:%S' -b hex " + quote(file) +
                                " " + quote(table) + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    std::array<char, 4096> buf{};
    std::size_t got = 0;
    while ((got = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
        output.append(buf.data(), got);
    // release hands the stream to pclose so it is closed once and its exit status can be checked;
    // any nonzero status yields nullopt.
    if (::pclose(pipe.release()) != 0)
        return std::nullopt;
    std::vector<std::vector<std::string>> rows;
    std::size_t pos = 0;
    // Raw newlines only end rows, since -e escapes those inside values; a trailing newline adds no
    // empty row, and empty output gives no rows.
    while (pos < output.size()) {
        std::size_t nl = output.find('\n', pos);
        if (nl == std::string::npos)
            nl = output.size();
        std::vector<std::string> fields;
        const std::string line = output.substr(pos, nl - pos);
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
        pos = nl + 1;
    }
    return rows;
}

}  // namespace jettest
