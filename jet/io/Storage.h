#pragma once
// Where a database lives, as its writers and careful readers need it: the
// file itself, the journal kept beside it (Journal.h), and the lock that
// orders writers and readers (FileLock.h). A database file on disk is one
// (FilePageSource); MemoryStorage holds both files in memory, so the whole
// write path also runs, and can be fuzzed, without a disk.

#include "jet/io/DiskFile.h"
#include "jet/io/FileLock.h"

#include <chrono>
#include <memory>
#include <string>

namespace jet {

class StorageLock {
public:
    virtual ~StorageLock() = default;
};

class Storage {
public:
    virtual ~Storage() = default;

    virtual DiskFile& file() = 0;
    virtual bool readOnly() const = 0;
    // Held until the returned object goes; throws 3260 when it stays taken for `wait`.
    virtual std::unique_ptr<StorageLock> lock(LockKind kind, std::chrono::milliseconds wait) = 0;

    // The journal, opened for one transaction under the lock (another program
    // may remove or create it between two). nullptr when there is none and
    // `create` is false. A journal created here is durable by name before it
    // is returned.
    virtual std::unique_ptr<DiskFile> openJournal(bool create) = 0;
    virtual void removeJournal() = 0;
    virtual std::string journalName() const = 0;
    // The file's name for messages.
    virtual std::string name() const = 0;
    // Where it can be opened again by name; empty for a database in memory.
    virtual std::string path() const { return {}; }
    // Changes when the machine restarts, that is when writes not yet flushed
    // may have been lost; empty when the system cannot tell.
    virtual std::string bootId() const = 0;
};

// Forwards to a file owned elsewhere, for handing out a file as if opened.
class DiskFileRef : public DiskFile {
public:
    explicit DiskFileRef(DiskFile& inner) : m_inner(inner) {}
    std::uint64_t size() const override { return m_inner.size(); }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override
    {
        m_inner.read(offset, out, length);
    }
    void write(std::uint64_t offset, const std::uint8_t* data, std::size_t length) override
    {
        m_inner.write(offset, data, length);
    }
    void truncate(std::uint64_t length) override { m_inner.truncate(length); }
    void reserve(std::uint64_t length) override { m_inner.reserve(length); }
    void sync() override { m_inner.sync(); }

private:
    DiskFile& m_inner;
};

}  // namespace jet
