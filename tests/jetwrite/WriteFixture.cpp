#include "WriteFixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace jetwrite {

std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string runCommand(const std::string& command, int* status)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string out;
    char buf[4096];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, got);
    const int rc = ::pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool haveMdbTools()
{
    int status = 0;
    runCommand("command -v mdb-export >/dev/null 2>&1", &status);
    return status == 0;
}

std::vector<std::vector<std::string>> mdbExport(const std::string& path, const std::string& table)
{
    int status = 0;
    const std::string text = runCommand("mdb-export -q '' -d '\t' -T '%Y-%m-%d %H:%M:%S' '" + path + "' '" + table +
                                            "' 2>&1",
                                        &status);
    if (status != 0)
        throw std::runtime_error("mdb-export failed: " + text);
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

}  // namespace jetwrite
