/*
 * Writes whole pages through a file descriptor at their page offsets, and flushes them to disk
 * with fdatasync.
 */
#include "jet/PageWriter.h"

#include "jet/Error.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace jet {

void FilePageWriter::writePage(std::uint32_t number, const Page& page)
{
    // The page number is widened to 64 bits before the multiply, so large page numbers do not
    // overflow 32 bits.
    const auto offset = static_cast<off_t>(static_cast<std::uint64_t>(number) * kPageSize);
    std::size_t done = 0;
    // pwrite may write only part of the page; the loop continues from where it stopped and retries
    // on EINTR.
    while (done < kPageSize) {
        const ssize_t put = ::pwrite(m_fd, page.data() + done, kPageSize - done, offset + static_cast<off_t>(done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw Error(err::kIo, "cannot write " + m_path + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(put);
    }
}

void FilePageWriter::sync()
{
    if (::fdatasync(m_fd) != 0)
        throw Error(err::kIo, "cannot write " + m_path + " to disk: " + std::strerror(errno));
}

}  // namespace jet
