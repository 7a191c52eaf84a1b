/*
 * Carries out the file interface in two ways: PosixFile over an operating-system descriptor and
 * MemoryFile over a byte vector. PosixFile loops on pread and pwrite until every byte is moved and
 * retries calls interrupted by a signal. It turns other failures into Errors through fail: full
 * disk or quota as kDiskFull, anything else as kIo with the system message. MemoryFile grows its
 * vector with zeros on writes past the end and reports reads past the end as kCorrupt.
 */
#include "jet/io/DiskFile.h"

#include "jet/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

PosixFile::~PosixFile()
{
    // Borrowed descriptors are left open for their owner.
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

void PosixFile::fail(const char* what, int error) const
{
    if (error == ENOSPC || error == EDQUOT)
        throw Error(err::kDiskFull, std::string("not enough space on the disk to ") + what + " " + m_name)
            .withOsError(error);
    throw Error(err::kIo, std::string("cannot ") + what + " " + m_name + ": " + std::strerror(error)).withOsError(error);
}

std::uint64_t PosixFile::size() const
{
    struct stat st {};
    // A failed fstat is reported as a failed read.
    if (::fstat(m_fd, &st) != 0)
        fail("read", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void PosixFile::read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    std::size_t done = 0;
    // pread may move fewer bytes than asked, so each pass continues at offset+done.
    while (done < length) {
        const ssize_t got = ::pread(m_fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("read", errno);
        }
        // A read of 0 bytes means end of file, which the interface reports as kCorrupt.
        if (got == 0)
            throw Error(err::kCorrupt, "the file " + m_name + " is damaged: a read runs past its end");
        done += static_cast<std::size_t>(got);
    }
}

void PosixFile::write(std::uint64_t offset, const std::uint8_t* data, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t put = ::pwrite(m_fd, data + done, length - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail("write", errno);
        }
        done += static_cast<std::size_t>(put);
    }
}

void PosixFile::truncate(std::uint64_t length)
{
    while (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        if (errno != EINTR)
            fail("shorten", errno);
}

void PosixFile::reserve(std::uint64_t length)
{
    const std::uint64_t current = size();
    if (length <= current)
        return;
#ifdef __linux__
    // posix_fallocate returns the error number instead of setting errno.
    const int error = ::posix_fallocate(m_fd, static_cast<off_t>(current), static_cast<off_t>(length - current));
    if (error == 0)
        return;
    // Filesystems that refuse fallocate fall through to writing zeros. Example: size 4096 and
    // length 8192 write 4096 zero bytes at offset 4096.
    if (error != EOPNOTSUPP && error != EINVAL)
        fail("extend", error);
#endif
    // Without fallocate, writing the zeros takes the space just as well.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(length - current), 0);
    write(current, zeros.data(), zeros.size());
}

void PosixFile::sync()
{
#ifdef __APPLE__
    const int result = ::fsync(m_fd);
#else
    const int result = ::fdatasync(m_fd);
#endif
    if (result != 0)
        fail("flush to disk", errno);
}

void MemoryFile::read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    // Comparing `length` with size-offset, after offset is known to be at most size, avoids
    // overflowing offset+length.
    if (offset > m_bytes.size() || length > m_bytes.size() - offset)
        throw Error(err::kCorrupt, "the database file is damaged: a read runs past its end");
    if (length > 0)
        std::memcpy(out, m_bytes.data() + offset, length);
}

void MemoryFile::write(std::uint64_t offset, const std::uint8_t* data, std::size_t length)
{
    // A write past the end zero-fills any gap between the old end and `offset`.
    if (offset + length > m_bytes.size())
        m_bytes.resize(static_cast<std::size_t>(offset + length), 0);
    if (length > 0)
        std::memcpy(m_bytes.data() + offset, data, length);
}

void MemoryFile::reserve(std::uint64_t length)
{
    if (length > m_bytes.size())
        m_bytes.resize(static_cast<std::size_t>(length), 0);
}

}  // namespace jet
