#pragma once
// bwstool run from a test: its exit status, standard output and standard
// error, with an optional file as its standard input; and a temporary folder
// for the files it works on.

#include "support/MdbTools.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace korvex::test {

struct ToolRun {
    int exit = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class ScratchFolder {
public:
    std::filesystem::path file(const std::string& name) const { return m_folder.path() / name; }

    // `args` is put on a shell command line as it is: quote paths with shellQuote.
    ToolRun bwstool(const std::string& args, const std::string& input = {}) const
    {
        const std::filesystem::path in = file("stdin");
        const std::filesystem::path err = file("stderr");
        writeFile(in, input);
        ToolRun r;
        r.out = runCommand(std::string(KORVEX_BIN_DIR) + "/bwstool " + args + " <" + shellQuote(in.string()) + " 2>" +
                               shellQuote(err.string()),
                           &r.exit);
        r.err = readFile(err);
        return r;
    }

private:
    korvex::test::TempFolder m_folder;
};

}  // namespace korvex::test
