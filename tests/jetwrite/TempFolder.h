#pragma once
// A fresh temporary folder, removed with the object, for files a test makes
// from nothing (a fixture maker's output) rather than copies of reference files.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace jetwrite {

class TempFolder {
public:
    TempFolder()
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("korvex-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (m_dir / name).string(); }

private:
    std::filesystem::path m_dir;
};

}  // namespace jetwrite
