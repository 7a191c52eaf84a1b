/*
 * Opens a database file on POSIX and serves its size and positional reads. The constructor first
 * uses stat to check that the path exists and is a regular file. It tries read-write only in
 * Shared mode when the folder is writable, and on a permission or read-only-filesystem refusal it
 * opens read-only and records that. close releases the descriptor before destruction.
 */
#include "jet/FilePageSource.h"

#include "jet/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

namespace {

// Folder part of a path: "db.mdb" gives ".", "/db.mdb" gives "/", "a/b/db.mdb" gives "a/b".
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FilePageSource::FilePageSource(const std::string& path, OpenMode mode) : m_path(path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file and a path component that is not a folder both give 3024; any other stat
        // failure gives 3051.
        if (errno == ENOENT || errno == ENOTDIR)
            throw Error(err::kFileNotFound, "file not found: " + path);
        throw Error(err::kFileInUse, "cannot open " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode))
        throw Error(err::kNotDatabase, "not an Access database: " + path + " is not a regular file");

    // Jet keeps its lock file beside the database, so a folder it cannot write
    // makes the database read-only as well.
    bool writable = mode == OpenMode::Shared && ::access(folderOf(path).c_str(), W_OK) == 0;
    if (writable) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        // Permission and read-only-filesystem errors leave m_fd negative and fall through to the
        // read-only attempt; any other error is final.
        if (m_fd < 0 && errno != EACCES && errno != EROFS && errno != EPERM)
            throw Error(err::kFileInUse, "cannot open " + path + ": " + std::strerror(errno));
    }
    // Reached in ReadOnly mode, with an unwritable folder, or after a refused read-write open.
    if (m_fd < 0) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw Error(err::kFileInUse, "cannot open " + path + ": " + std::strerror(errno));
        m_readOnly = true;
    }
}

FilePageSource::~FilePageSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FilePageSource::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::uint64_t FilePageSource::size() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw Error(err::kIo, "cannot read " + m_path + ": " + std::strerror(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

void FilePageSource::read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        // pread may return fewer bytes than asked; the loop asks for the rest at the advanced
        // offset.
        const ssize_t got = ::pread(m_fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Error(err::kIo, "cannot read " + m_path + ": " + std::strerror(errno));
        }
        // Zero bytes means the file ended before length bytes were read, which is reported as
        // damage (3906) rather than as an I/O error.
        if (got == 0)
            throw Error(err::kCorrupt, "the database file is damaged: a read runs past its end");
        done += static_cast<std::size_t>(got);
    }
}

}  // namespace jet
