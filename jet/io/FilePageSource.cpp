#include "jet/io/FilePageSource.h"

#include "jet/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

class HeldFileLock : public StorageLock {
public:
    HeldFileLock(int fd, std::chrono::milliseconds wait, LockKind kind) : m_lock(fd, wait, kind) {}

private:
    FileLock m_lock;
};

// A new file's name reaches the disk only with its folder.
void syncFolder(const std::string& path)
{
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        const int error = errno;
        throw Error(err::kIo, "cannot open the folder of " + path + ": " + std::strerror(error)).withOsError(error);
    }
    const int result = ::fsync(dir);
    const int error = errno;
    ::close(dir);
    if (result != 0 && error != EINVAL)
        throw Error(err::kIo, "cannot flush the folder of " + path + " to disk: " + std::strerror(error))
            .withOsError(error);
}

}  // namespace

FilePageSource::FilePageSource(const std::string& path, OpenMode mode) : m_path(path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw Error(err::kFileNotFound, "file not found: " + path).withOsError(error);
        throw Error(err::kFileInUse, "cannot open " + path + ": " + std::strerror(error)).withOsError(error);
    }
    if (!S_ISREG(st.st_mode))
        throw Error(err::kNotDatabase, "not an Access database: " + path + " is not a regular file");

    // Jet keeps its lock file beside the database, and so do we our journal:
    // a folder we cannot write makes the database read-only as well.
    const bool writable = mode == OpenMode::Shared && ::access(folderOf(path).c_str(), W_OK) == 0;
    int fd = -1;
    if (writable) {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        const int error = fd < 0 ? errno : 0;
        if (fd < 0 && error != EACCES && error != EROFS && error != EPERM)
            throw Error(err::kFileInUse, "cannot open " + path + ": " + std::strerror(error)).withOsError(error);
    }
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            throw Error(err::kFileInUse, "cannot open " + path + ": " + std::strerror(error)).withOsError(error);
        }
        m_readOnly = true;
    }
    m_file = std::make_unique<PosixFile>(fd, path, true);
}

void FilePageSource::close() { m_file.reset(); }

DiskFile& FilePageSource::file()
{
    if (!m_file)
        throw Error(err::kIo, "cannot read " + m_path + ": the file is closed");
    return *m_file;
}

std::uint64_t FilePageSource::size() const
{
    if (!m_file)
        throw Error(err::kIo, "cannot read " + m_path + ": the file is closed");
    return m_file->size();
}

void FilePageSource::read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    if (!m_file)
        throw Error(err::kIo, "cannot read " + m_path + ": the file is closed");
    m_file->read(offset, out, length);
}

std::unique_ptr<StorageLock> FilePageSource::lock(LockKind kind, std::chrono::milliseconds wait)
{
    if (!m_file)
        throw Error(err::kIo, "cannot lock " + m_path + ": the file is closed");
    return std::make_unique<HeldFileLock>(m_file->fd(), wait, kind);
}

std::unique_ptr<DiskFile> FilePageSource::openJournal(bool create)
{
    const std::string name = journalName();
    int fd = ::open(name.c_str(), (m_readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create && !m_readOnly) {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            auto journal = std::make_unique<PosixFile>(fd, name, true);
            syncFolder(name);
            return journal;
        }
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && !create)
            return nullptr;
        if (error == ENOSPC || error == EDQUOT)
            throw Error(err::kDiskFull, "not enough space on the disk to create " + name).withOsError(error);
        throw Error(err::kIo, "cannot open " + name + ": " + std::strerror(error)).withOsError(error);
    }
    return std::make_unique<PosixFile>(fd, name, true);
}

void FilePageSource::removeJournal()
{
    if (::unlink(journalName().c_str()) != 0) {
        const int error = errno;
        if (error != ENOENT)
            throw Error(err::kIo, "cannot remove " + journalName() + ": " + std::strerror(error)).withOsError(error);
    }
}

std::string FilePageSource::bootId() const
{
    static const std::string id = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string line;
        std::getline(in, line);
        return line;
    }();
    return id;
}

}  // namespace jet
