#pragma once
// A disk under the engine that misbehaves on purpose. It stands between a
// database file on disk (and its journal) and the engine, counts every write,
// truncation, reservation and flush of either file as one step, and at a
// chosen step:
//   - Kill: that step and every later one never happen (the process died);
//   - Fail: that one step fails with an I/O error, or a full disk for a
//     write or a reservation, and the program goes on.
// It also remembers what each file held at its last flush, so that a power
// cut can be played afterwards: each write since the last flush reaches the
// disk or not, at random.

#include "jet/Error.h"
#include "jet/Database.h"
#include "jet/io/FilePageSource.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace korvex::test {

// Thrown through the engine to stand for the end of the process: it is no
// jet::Error, so nothing in the engine catches it to clean up.
struct Killed {};

class FaultyDisk {
public:
    enum class Mode { None, Kill, Fail };

    FaultyDisk(const std::string& path, Mode mode, std::size_t at, std::string bootId = "boot-1")
        : m_path(path), m_mode(mode), m_at(at), m_bootId(std::move(bootId))
    {
        m_db.durable = readWhole(path);
        m_db.exists = true;
        const std::string journal = path + jet::FilePageSource::kJournalSuffix;
        m_journal.exists = std::filesystem::exists(journal);
        if (m_journal.exists)
            m_journal.durable = readWhole(journal);
    }

    // A database over this disk; the disk must outlive it.
    jet::Database open();

    std::size_t steps() const { return m_steps; }
    bool stopped() const { return m_stopped; }
    // Whether the journal was flushed at least once: a change acknowledged as durable.
    std::size_t journalFlushes() const { return m_journalFlushes; }
    std::size_t journalWrites() const { return m_journalWrites; }

    // Leaves both files as a power cut now would: what was flushed, plus a
    // random part of what was written since.
    void powerCut(std::uint32_t seed)
    {
        std::mt19937 rng(seed);
        cut(m_db, m_path, rng);
        cut(m_journal, m_path + jet::FilePageSource::kJournalSuffix, rng);
    }

private:
    struct Op {
        enum class Kind { Write, Truncate } kind;
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;  // Write
    };
    struct Tracked {
        bool exists = false;
        std::vector<std::uint8_t> durable;
        std::vector<Op> pending;
    };

    class File;
    class Source;

    static std::vector<std::uint8_t> readWhole(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    static void apply(std::vector<std::uint8_t>& bytes, const Op& op)
    {
        if (op.kind == Op::Kind::Truncate) {
            bytes.resize(op.offset);
            return;
        }
        if (bytes.size() < op.offset + op.bytes.size())
            bytes.resize(op.offset + op.bytes.size(), 0);
        std::copy(op.bytes.begin(), op.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(op.offset));
    }

    static void cut(Tracked& t, const std::string& path, std::mt19937& rng)
    {
        if (!t.exists)
            return;
        std::vector<std::uint8_t> bytes = t.durable;
        for (const Op& op : t.pending)
            if (rng() % 2 == 0)
                apply(bytes, op);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        t.durable = bytes;
        t.pending.clear();
    }

    // One step of the disk: throws when, by the plan, it must not happen.
    void step(bool isWrite)
    {
        if (m_stopped)
            throw Killed{};
        const std::size_t n = m_steps++;
        if (n != m_at)
            return;
        if (m_mode == Mode::Kill) {
            m_stopped = true;
            throw Killed{};
        }
        if (m_mode == Mode::Fail)
            throw jet::Error(isWrite ? jet::err::kDiskFull : jet::err::kIo, "the disk failed on purpose");
    }

    std::string m_path;
    Mode m_mode;
    std::size_t m_at;
    std::string m_bootId;
    std::size_t m_steps = 0;
    bool m_stopped = false;
    std::size_t m_journalFlushes = 0;
    std::size_t m_journalWrites = 0;
    Tracked m_db;
    Tracked m_journal;
};

class FaultyDisk::File : public jet::DiskFile {
public:
    File(FaultyDisk& disk, Tracked& tracked, std::unique_ptr<jet::DiskFile> owned, jet::DiskFile& inner, bool journal)
        : m_disk(disk), m_tracked(tracked), m_owned(std::move(owned)), m_inner(inner), m_isJournal(journal)
    {
    }
    std::uint64_t size() const override { return m_inner.size(); }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override
    {
        m_inner.read(offset, out, length);
    }
    void write(std::uint64_t offset, const std::uint8_t* data, std::size_t length) override
    {
        m_disk.step(true);
        m_inner.write(offset, data, length);
        m_tracked.pending.push_back({Op::Kind::Write, offset, std::vector<std::uint8_t>(data, data + length)});
        if (m_isJournal)
            ++m_disk.m_journalWrites;
    }
    void truncate(std::uint64_t length) override
    {
        m_disk.step(false);
        m_inner.truncate(length);
        m_tracked.pending.push_back({Op::Kind::Truncate, length, {}});
    }
    void reserve(std::uint64_t length) override
    {
        m_disk.step(true);
        const std::uint64_t before = m_inner.size();
        m_inner.reserve(length);
        if (length > before)
            m_tracked.pending.push_back(
                {Op::Kind::Write, before, std::vector<std::uint8_t>(static_cast<std::size_t>(length - before), 0)});
    }
    void sync() override
    {
        m_disk.step(false);
        m_inner.sync();
        for (const Op& op : m_tracked.pending)
            apply(m_tracked.durable, op);
        m_tracked.pending.clear();
        if (m_isJournal)
            ++m_disk.m_journalFlushes;
    }

private:
    FaultyDisk& m_disk;
    Tracked& m_tracked;
    std::unique_ptr<jet::DiskFile> m_owned;
    jet::DiskFile& m_inner;
    bool m_isJournal;
};

class FaultyDisk::Source : public jet::FilePageSource {
public:
    Source(FaultyDisk& disk) : FilePageSource(disk.m_path, jet::OpenMode::Shared), m_disk(disk)
    {
        m_file = std::make_unique<File>(disk, disk.m_db, nullptr, FilePageSource::file(), false);
    }
    jet::DiskFile& file() override { return *m_file; }
    std::unique_ptr<jet::DiskFile> openJournal(bool create) override
    {
        const bool existed = std::filesystem::exists(journalName());
        std::unique_ptr<jet::DiskFile> inner = FilePageSource::openJournal(create);
        if (!inner)
            return nullptr;
        if (!existed) {  // created, and durable by name (the folder was flushed)
            m_disk.m_journal.exists = true;
            m_disk.m_journal.durable.clear();
            m_disk.m_journal.pending.clear();
        }
        jet::DiskFile& ref = *inner;
        return std::make_unique<File>(m_disk, m_disk.m_journal, std::move(inner), ref, true);
    }
    void removeJournal() override
    {
        m_disk.step(false);
        FilePageSource::removeJournal();
        m_disk.m_journal = Tracked{};
    }
    std::string bootId() const override { return m_disk.m_bootId; }

private:
    FaultyDisk& m_disk;
    std::unique_ptr<File> m_file;
};

inline jet::Database FaultyDisk::open() { return jet::Database::open(std::make_unique<Source>(*this)); }

}  // namespace korvex::test
