/*
 * Takes and releases an exclusive lock on one byte at kLockOffset of an open database file,
 * retrying with growing pauses until a deadline. lockOnce makes one non-blocking attempt for the
 * platform, returning false when the byte is taken and throwing 3043 on any other failure; the
 * constructor loops over it and the destructor releases the byte.
 */
#include "jet/FileLock.h"

#include "jet/Error.h"

#include <algorithm>
#include <cerrno>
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

#ifdef _WIN32

// Windows: turns the descriptor into its OS handle and tries for the byte without waiting.
bool lockOnce(int fd, bool lock)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED where{};
    where.Offset = kLockOffset;
    if (!lock)
        return UnlockFileEx(handle, 0, 1, 0, &where) != 0;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return true;
    // Both codes are taken to mean the byte is held elsewhere, so the caller retries; only other
    // errors throw.
    if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
        return false;
    throw Error(err::kIo, "cannot lock the database file (Windows error " + std::to_string(GetLastError()) + ")");
}

#else

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

bool lockOnce(int fd, bool lock)
{
    struct flock fl {};
    fl.l_type = lock ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(kLockOffset);
    fl.l_len = 1;
    // Open-file-description locks require l_pid to be zero.
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(fd, kSetLock, &fl) == 0)
            return true;
        // A signal interrupted the call before it finished, so it is simply made again.
        if (errno == EINTR)
            continue;
        // POSIX lets a conflicting lock show as either EAGAIN or EACCES.
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw Error(err::kIo, std::string("cannot lock the database file: ") + std::strerror(errno));
    }
}

#endif

}  // namespace

FileLock::FileLock(int fd, std::chrono::milliseconds wait) : m_fd(fd)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Pauses double from 1 ms and stop at 20 ms: 1, 2, 4, 8, 16, then 20 each time. So the default
    // 5000 ms wait makes about 250 attempts at most.
    auto pause = std::chrono::milliseconds(1);
    while (!lockOnce(fd, true)) {
        // The deadline is checked only after a failed attempt, so a zero wait still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            throw Error(err::kRowLocked, "could not update; the database file is locked by another process");
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

FileLock::~FileLock()
{
    // A destructor must not throw, so a failed unlock is dropped here.
    try {
        lockOnce(m_fd, false);
    } catch (const Error&) {
        // Closing the file releases the lock in any case.
    }
}

}  // namespace jet
