#pragma once
// Where written pages go. Every page write of the engine passes through this
// interface, so that tests can stand in a writer that fails at the Nth write
// and then check what a process killed at that point would have left behind.

#include "jet/PageSource.h"

#include <cstdint>
#include <string>

namespace jet {

class PageWriter {
public:
    virtual ~PageWriter() = default;
    // Writes one whole page; `number` may be the page just past the end of the
    // file, which extends it. Throws jet::Error (kIo) on failure.
    virtual void writePage(std::uint32_t number, const Page& page) = 0;
    // Makes everything written so far durable.
    virtual void sync() = 0;
};

// Writes through a file descriptor that stays owned by its opener.
class FilePageWriter : public PageWriter {
public:
    FilePageWriter(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    void writePage(std::uint32_t number, const Page& page) override;
    void sync() override;

private:
    int m_fd;
    std::string m_path;
};

}  // namespace jet
