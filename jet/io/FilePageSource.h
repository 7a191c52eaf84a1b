#pragma once
// A database file on disk, opened shared the way Jet opens it: for reading and
// writing while other programs have it open too, and read-only when the file
// or its folder cannot be written. It is also the file's Storage: the lock
// byte, and the journal beside it (`<file>.korvex-journal`).

#include "jet/io/DiskFile.h"
#include "jet/io/PageSource.h"
#include "jet/io/Storage.h"

#include <memory>
#include <mutex>
#include <string>

namespace jet {

enum class OpenMode { Shared, ReadOnly };

class FilePageSource : public PageSource, public Storage {
public:
    // Throws jet::Error: 3024 when there is no such file, 3051 when it cannot be opened.
    FilePageSource(const std::string& path, OpenMode mode);
    FilePageSource(const FilePageSource&) = delete;
    FilePageSource& operator=(const FilePageSource&) = delete;

    // PageSource
    std::uint64_t size() const override;
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override;
    bool readOnly() const override { return m_readOnly; }
    Storage* storage() override { return this; }

    // Storage
    DiskFile& file() override;
    std::unique_ptr<StorageLock> lock(LockKind kind, std::chrono::milliseconds wait) override;
    std::unique_ptr<DiskFile> openJournal(bool create) override;
    void removeJournal() override;
    std::string journalName() const override { return m_path + kJournalSuffix; }
    std::string name() const override { return m_path; }
    std::string path() const override { return m_path; }
    std::string bootId() const override;

    // Releases the file; reads afterwards fail with 3043.
    void close() override;

    static constexpr const char* kJournalSuffix = ".korvex-journal";

private:
    std::string m_path;
    std::unique_ptr<PosixFile> m_file;
    bool m_readOnly = false;
    // The journal stays open from one Update to the next while its name still
    // leads to the same file; another program may remove or replace it.
    std::mutex m_journalMutex;
    std::shared_ptr<PosixFile> m_journal;
    std::uint64_t m_journalDevice = 0;
    std::uint64_t m_journalInode = 0;
};

}  // namespace jet
