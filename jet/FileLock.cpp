#include "jet/FileLock.h"

#include "jet/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>

namespace jet {

namespace {

constexpr off_t kLockOffset = 0x7FFFFF00;

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

bool lockOnce(int fd, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockOffset;
    fl.l_len = 1;
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(fd, kSetLock, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw Error(err::kIo, std::string("cannot lock the database file: ") + std::strerror(errno));
    }
}

}  // namespace

FileLock::FileLock(int fd, std::chrono::milliseconds wait) : m_fd(fd)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (!lockOnce(fd, F_WRLCK)) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw Error(err::kRowLocked, "could not update; the database file is locked by another process");
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

FileLock::~FileLock()
{
    try {
        lockOnce(m_fd, F_UNLCK);
    } catch (const Error&) {
        // Closing the file releases the lock in any case.
    }
}

}  // namespace jet
