#pragma once
// A writable database in memory, journal included: tests and the fuzzer run
// every writer over it. There is one process, so the lock is always free.

#include "jet/io/PageSource.h"
#include "jet/io/Storage.h"

#include <memory>
#include <vector>

namespace jet {

class MemoryStorage : public PageSource, public Storage {
public:
    explicit MemoryStorage(std::vector<std::uint8_t> bytes, std::string bootId = "memory")
        : m_file(std::move(bytes)), m_bootId(std::move(bootId)) {}

    // PageSource
    std::uint64_t size() const override { return m_file.size(); }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override
    {
        m_file.read(offset, out, length);
    }
    bool readOnly() const override { return false; }
    Storage* storage() override { return this; }

    // Storage
    DiskFile& file() override { return m_file; }
    std::unique_ptr<StorageLock> lock(LockKind, std::chrono::milliseconds) override
    {
        return std::make_unique<StorageLock>();
    }
    std::unique_ptr<DiskFile> openJournal(bool create) override;
    void removeJournal() override { m_journal.reset(); }
    std::string journalName() const override { return "the journal in memory"; }
    std::string name() const override { return "the database in memory"; }
    std::string bootId() const override { return m_bootId; }

    const std::vector<std::uint8_t>& bytes() const { return m_file.bytes(); }
    const MemoryFile* journal() const { return m_journal.get(); }

private:
    MemoryFile m_file;
    std::unique_ptr<MemoryFile> m_journal;
    std::string m_bootId;
};

}  // namespace jet
