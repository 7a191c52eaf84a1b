#pragma once
// Helpers for the write-side tests: a private copy of a reference file in a
// temporary folder, the bytes of a file, and what mdb-export (an independent
// reader) makes of a table.

#include <filesystem>
#include <string>
#include <vector>

namespace jetwrite {

class TempCopy {
public:
    // Copies tests/data/<fixture> into a fresh temporary folder.
    explicit TempCopy(const std::string& fixture);
    ~TempCopy();
    TempCopy(const TempCopy&) = delete;
    TempCopy& operator=(const TempCopy&) = delete;

    const std::string& path() const { return m_path; }
    std::filesystem::path folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::string m_path;
};

std::vector<unsigned char> fileBytes(const std::string& path);

bool haveMdbTools();
// Rows of mdb-export (header line first), one vector of fields a row; fields
// as mdb-export prints them with -q '' -d '\t' and dates as %Y-%m-%d %H:%M:%S.
std::vector<std::vector<std::string>> mdbExport(const std::string& path, const std::string& table);
// What a command prints on stdout, and its exit status.
std::string runCommand(const std::string& command, int* status = nullptr);

}  // namespace jetwrite
