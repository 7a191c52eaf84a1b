#pragma once
// The lock one Update holds on the database file while it reads and writes
// its pages. Two processes using this engine on one file never interleave
// their writes. The lock covers one byte far past any real data (files are at
// most 2 GiB), so it never blocks a reader and needs no data to exist.
//
// On Linux it is an open-file-description lock, which also excludes a second
// handle on the same file inside this process; on other POSIX systems a
// record lock (fcntl); on Windows LockFileEx on the same byte.
// Waiting is bounded: when the lock stays taken the constructor throws 3260.

#include <chrono>

namespace jet {

class FileLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    FileLock(int fd, std::chrono::milliseconds wait = kDefaultWait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

}  // namespace jet
