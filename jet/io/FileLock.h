#pragma once
// The lock on the database file that keeps a reader from seeing half of a
// write. An Update holds it exclusive while it reads and writes its pages; a
// reader that must see one consistent set of pages (ReadSnapshot) holds it
// shared, so readers never block one another and a writer waits until they
// are done. The lock covers one byte far past any real data (files are at
// most 2 GiB), so it never stops plain reads and writes of the file and needs
// no data to exist.
//
// On Linux it is an open-file-description lock, which also excludes a second
// handle on the same file inside this process; on other POSIX systems a
// record lock (fcntl); on Windows LockFileEx on the same byte. A shared lock
// works on a handle opened read-only.
// Waiting is bounded: when the lock stays taken the constructor throws 3260.
// Waiting is also fair enough that a writer locking again at once cannot keep
// readers out for good, nor back-to-back readers a writer: whoever waits
// marks the next byte, and newcomers let those waiting go first.
// Never take it through a second handle while this process holds it on the
// same file (an Update under a ReadSnapshot, or a second snapshot while a
// writer waits): the second waits on the first until 3260.

#include <chrono>

namespace jet {

enum class LockKind { Shared, Exclusive };

class FileLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    // Exclusive, as a writer takes it.
    FileLock(int fd, std::chrono::milliseconds wait = kDefaultWait);
    FileLock(int fd, std::chrono::milliseconds wait, LockKind kind);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

}  // namespace jet
