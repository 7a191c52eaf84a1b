#pragma once
// A database file on disk, opened shared the way Jet opens it: for reading and
// writing while other programs have it open too, and read-only when the file
// or its folder cannot be written.

#include "jet/PageSource.h"

#include <string>

namespace jet {

enum class OpenMode { Shared, ReadOnly };

class FilePageSource : public PageSource {
public:
    // Throws jet::Error: 3024 when there is no such file, 3051 when it cannot be opened.
    FilePageSource(const std::string& path, OpenMode mode);
    ~FilePageSource() override;
    FilePageSource(const FilePageSource&) = delete;
    FilePageSource& operator=(const FilePageSource&) = delete;

    std::uint64_t size() const override;
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override;
    bool readOnly() const override { return m_readOnly; }
    int fd() const { return m_fd; }
    // Releases the file; reads afterwards fail with 3043.
    void close();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_readOnly = false;
};

}  // namespace jet
