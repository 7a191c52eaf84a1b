#include "jet/io/FileLock.h"

#include "jet/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#endif

namespace jet {

namespace {

// One byte past the largest file Jet 4 allows (2 GiB): it locks no data.
constexpr std::uint32_t kLockOffset = 0x7FFFFF00;
// The next byte is held shared by everyone waiting for the lock (see below).
constexpr std::uint32_t kWaitingOffset = kLockOffset + 1;

#ifdef _WIN32

// Takes the byte (true) or finds it taken by someone else (false).
bool tryLock(int fd, std::uint32_t offset, LockKind kind)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED where{};
    where.Offset = offset;
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (kind == LockKind::Exclusive)
        flags |= LOCKFILE_EXCLUSIVE_LOCK;
    if (LockFileEx(handle, flags, 0, 1, 0, &where))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return false;
    throw Error(err::kIo, "cannot lock the database file (Windows error " + std::to_string(error) + ")");
}

void unlock(int fd, std::uint32_t offset)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED where{};
    where.Offset = offset;
    UnlockFileEx(handle, 0, 1, 0, &where);
}

// Whether another handle holds the byte. Windows has no query: take it
// exclusive for a moment (a read-only handle may) and let it go again.
bool heldByOthers(int fd, std::uint32_t offset)
{
    if (!tryLock(fd, offset, LockKind::Exclusive))
        return true;
    unlock(fd, offset);
    return false;
}

#else

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

struct flock byteAt(std::uint32_t offset, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    fl.l_pid = 0;
    return fl;
}

[[noreturn]] void fail(int error)
{
    throw Error(err::kIo, std::string("cannot lock the database file: ") + std::strerror(error)).withOsError(error);
}

// Takes the byte (true) or finds it taken by someone else (false).
bool tryLock(int fd, std::uint32_t offset, LockKind kind)
{
    struct flock fl = byteAt(offset, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    for (;;) {
        if (::fcntl(fd, kSetLock, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        fail(errno);
    }
}

void unlock(int fd, std::uint32_t offset)
{
    struct flock fl = byteAt(offset, F_UNLCK);
    while (::fcntl(fd, kSetLock, &fl) != 0 && errno == EINTR) {
    }
    // Any other failure: closing the file releases the lock in any case.
}

// Whether another open file (another process) holds the byte; asking takes
// nothing, so it works on a read-only descriptor too.
bool heldByOthers(int fd, std::uint32_t offset)
{
    struct flock fl = byteAt(offset, F_WRLCK);
    while (::fcntl(fd, kGetLock, &fl) != 0) {
        if (errno != EINTR)
            fail(errno);
    }
    return fl.l_type != F_UNLCK;
}

#endif

// Sleeps a little longer each time, and throws 3260 once the wait is over.
class Backoff {
public:
    Backoff(std::chrono::milliseconds wait, LockKind kind)
        : m_deadline(std::chrono::steady_clock::now() + wait), m_kind(kind)
    {
    }
    void pause()
    {
        if (std::chrono::steady_clock::now() >= m_deadline)
            throw Error(err::kRowLocked, m_kind == LockKind::Exclusive
                                             ? "could not update; the database file is locked by another process"
                                             : "could not read; the database file is locked by another process");
        std::this_thread::sleep_for(m_pause);
        m_pause = std::min(m_pause * 2, std::chrono::milliseconds(20));
    }

private:
    std::chrono::steady_clock::time_point m_deadline;
    LockKind m_kind;
    std::chrono::milliseconds m_pause{1};
};

}  // namespace

FileLock::FileLock(int fd, std::chrono::milliseconds wait) : FileLock(fd, wait, LockKind::Exclusive) {}

// Every taker polls, so a writer that locks again the moment it has let go
// (a bulk fill) would keep a polling reader out for good, and back-to-back
// readers a writer. Hence the waiting byte: who finds the lock taken holds it
// shared while it waits, and who comes while anyone waits lets them go first.
// Only the waiters then race for the lock when it is let go, and each
// side gets its turn.
FileLock::FileLock(int fd, std::chrono::milliseconds wait, LockKind kind) : m_fd(fd)
{
    Backoff backoff(wait, kind);
    while (heldByOthers(fd, kWaitingOffset))
        backoff.pause();
    if (tryLock(fd, kLockOffset, kind))
        return;
    // On Windows the waiting byte may be under another's look for a moment.
    while (!tryLock(fd, kWaitingOffset, LockKind::Shared))
        backoff.pause();
    try {
        while (!tryLock(fd, kLockOffset, kind))
            backoff.pause();
    } catch (...) {
        unlock(fd, kWaitingOffset);
        throw;
    }
    unlock(fd, kWaitingOffset);
}

FileLock::~FileLock() { unlock(m_fd, kLockOffset); }

}  // namespace jet
