/*
 * Opens the database file and serves its reads. It hands out shared or exclusive locks through
 * FileLock on the same descriptor, and opens the journal for each transaction. The file opens
 * read-write only in Shared mode with a writable folder, otherwise read-only, and m_readOnly stops
 * the journal from being created or written. The journal opened last is kept and identified by
 * device and inode under m_journalMutex. A later openJournal whose stat still finds that identity
 * reuses it instead of opening again. After close every file method throws kIo.
 */
#include "jet/io/FilePageSource.h"

#include "jet/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

namespace {

std::string folderOf(const std::string& path)
{
    // Examples: "db.mdb" gives ".", "/db.mdb" gives "/", and "/a/b.mdb" gives "/a".
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

class HeldFileLock : public StorageLock {
public:
    // The lock is taken in the constructor, and is released when the object is destroyed.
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
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(dir);
    // EINVAL is not an error here: it is what some filesystems return for fsync on a folder.
    if (result != 0 && error != EINVAL)
        throw Error(err::kIo, "cannot flush the folder of " + path + " to disk: " + std::strerror(error))
            .withOsError(error);
}

// A journal handed to one transaction while the source keeps it open. Its
// length comes with it from the stat that found it: only writers change a
// journal, under the lock this transaction holds, and this one forgets the
// length as soon as it changes the file itself.
class KeptJournal : public DiskFile {
public:
    KeptJournal(std::shared_ptr<PosixFile> file, std::optional<std::uint64_t> size) : m_file(std::move(file)), m_size(size) {}
    // Without a known length, each call asks the file.
    std::uint64_t size() const override { return m_size ? *m_size : m_file->size(); }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override
    {
        m_file->read(offset, out, length);
    }
    void write(std::uint64_t offset, const std::uint8_t* data, std::size_t length) override
    {
        // The length is forgotten before the write, so even a write that throws leaves no stale
        // length.
        m_size.reset();
        m_file->write(offset, data, length);
    }
    void truncate(std::uint64_t length) override
    {
        m_size.reset();
        m_file->truncate(length);
    }
    void reserve(std::uint64_t length) override
    {
        m_size.reset();
        m_file->reserve(length);
    }
    void sync() override { m_file->sync(); }

private:
    std::shared_ptr<PosixFile> m_file;
    std::optional<std::uint64_t> m_size;
};

}  // namespace

FilePageSource::FilePageSource(const std::string& path, OpenMode mode) : m_path(path)
{
    struct stat st {};
    // stat first tells a missing path (kFileNotFound) apart from one that exists but cannot be
    // read.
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
        // Permission and read-only filesystem errors fall back to a read-only open; other errors
        // throw.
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

void FilePageSource::close()
{
    {
        std::lock_guard<std::mutex> hold(m_journalMutex);
        // The cached journal is dropped under its mutex before the database file closes.
        m_journal.reset();
    }
    m_file.reset();
}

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
    // The lock is on the database file's own descriptor, so it fails once the file is closed.
    return std::make_unique<HeldFileLock>(m_file->fd(), wait, kind);
}

std::unique_ptr<DiskFile> FilePageSource::openJournal(bool create)
{
    const std::string name = journalName();
    std::lock_guard<std::mutex> hold(m_journalMutex);
    if (m_journal) {
        // One stat instead of an open and a close; the open handle keeps its
        // inode from being reused, so the same identity means the same file.
        struct stat named {};
        // The kept handle is reused only if the name still leads to the same device and inode. The
        // stat's size travels with it.
        if (::stat(name.c_str(), &named) == 0 && static_cast<std::uint64_t>(named.st_dev) == m_journalDevice &&
            static_cast<std::uint64_t>(named.st_ino) == m_journalInode)
            return std::make_unique<KeptJournal>(m_journal, static_cast<std::uint64_t>(named.st_size));
        m_journal.reset();  // removed or replaced since: what the name holds now counts
    }
    // Caches the opened journal with its identity. If fstat fails, the journal is still returned
    // but not cached, and its length is asked of the file later.
    const auto keep = [&](int fd) -> std::unique_ptr<DiskFile> {
        auto file = std::make_shared<PosixFile>(fd, name, true);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            return std::make_unique<KeptJournal>(std::move(file), std::nullopt);
        m_journal = file;
        m_journalDevice = static_cast<std::uint64_t>(opened.st_dev);
        m_journalInode = static_cast<std::uint64_t>(opened.st_ino);
        return std::make_unique<KeptJournal>(std::move(file), static_cast<std::uint64_t>(opened.st_size));
    };
    int fd = ::open(name.c_str(), (m_readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    // A journal is created only when it is missing, creation was asked for, and the database is
    // writable. O_EXCL makes the open fail rather than reuse a file that appeared meanwhile.
    if (fd < 0 && errno == ENOENT && create && !m_readOnly) {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::unique_ptr<DiskFile> journal = keep(fd);
            // The folder is flushed after the create so that the new name reaches the disk.
            syncFolder(name);
            return journal;
        }
    }
    if (fd < 0) {
        const int error = errno;
        // A missing journal with create false gives null instead of an error.
        if (error == ENOENT && !create)
            return nullptr;
        if (error == ENOSPC || error == EDQUOT)
            throw Error(err::kDiskFull, "not enough space on the disk to create " + name).withOsError(error);
        throw Error(err::kIo, "cannot open " + name + ": " + std::strerror(error)).withOsError(error);
    }
    return keep(fd);
}

void FilePageSource::removeJournal()
{
    {
        std::lock_guard<std::mutex> hold(m_journalMutex);
        // The cached handle is released before the unlink, so no later openJournal can hand out
        // the removed file.
        m_journal.reset();
    }
    if (::unlink(journalName().c_str()) != 0) {
        const int error = errno;
        // A journal that is already gone counts as removed.
        if (error != ENOENT)
            throw Error(err::kIo, "cannot remove " + journalName() + ": " + std::strerror(error)).withOsError(error);
    }
}

std::string FilePageSource::bootId() const
{
    // The file is read once per process; later calls return the same string.
    static const std::string id = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string line;
        std::getline(in, line);
        return line;
    }();
    return id;
}

}  // namespace jet
