#pragma once
// bwstool run from a test: its exit status, standard output and standard
// error, with an optional file as its standard input; and a temporary folder
// for the files it works on.

#include "support/MdbTools.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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
    ScratchFolder()
    {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("korvex-tools-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path file(const std::string& name) const { return m_path / name; }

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
    std::filesystem::path m_path;
};

}  // namespace korvex::test
