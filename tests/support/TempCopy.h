#pragma once
// A private copy of a reference file in a fresh temporary folder, removed with
// the object, so that a test can change it freely.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace korvex::test {

class TempCopy {
public:
    explicit TempCopy(const std::string& fixtureName)
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("korvex-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        m_path = m_dir / fixtureName;
        std::filesystem::copy_file(std::filesystem::path(TEST_DATA_DIR) / fixtureName, m_path);
        // A checkout may leave the reference files read-only; the copy is for writing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    ~TempCopy()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    TempCopy(const TempCopy&) = delete;
    TempCopy& operator=(const TempCopy&) = delete;

    std::string path() const { return m_path.string(); }
    const std::filesystem::path& folder() const { return m_dir; }

    // Overwrites bytes of the copy in place.
    void patch(std::uint64_t offset, const void* bytes, std::size_t length) const
    {
        std::fstream f(m_path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_path;
};

}  // namespace korvex::test
