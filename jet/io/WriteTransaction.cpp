#include "jet/io/WriteTransaction.h"

#include "jet/Error.h"
#include "jet/Notice.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <random>

namespace jet {

namespace {

Storage& writableStorage(Database& db)
{
    Storage* storage = db.source().storage();
    if (storage == nullptr || storage->readOnly())
        throw Error(err::kReadOnly, "cannot update: the database is opened read-only");
    return *storage;
}

std::uint64_t zeroPageChecksum()
{
    static const std::uint64_t sum = pageChecksum(Page{});
    return sum;
}

std::uint64_t newGeneration()
{
    static std::mt19937_64 rng{std::random_device{}() ^
                               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return rng();
}

std::uint64_t pageOffset(std::uint32_t number) { return std::uint64_t{number} * kPageSize; }

// Puts a record's pages in place where the file does not hold them yet. A
// page that holds neither the record's old nor its new image was changed
// by another program after this record was applied; its change stands. A
// dry run writes into `overlay` instead, so that later records see earlier ones.
std::size_t redo(DiskFile& file, const JournalRecord& record, std::map<std::uint32_t, Page>* overlay)
{
    std::size_t written = 0;
    for (const JournalPage& page : record.pages) {
        Page current{};
        if (overlay != nullptr && overlay->count(page.number) != 0)
            current = overlay->at(page.number);
        else if (pageOffset(page.number) + kPageSize <= file.size())
            file.read(pageOffset(page.number), current.data(), kPageSize);
        if (current == page.image || pageChecksum(current) != page.beforeChecksum)
            continue;
        if (overlay != nullptr)
            (*overlay)[page.number] = page.image;
        else
            file.write(pageOffset(page.number), page.image.data(), kPageSize);
        ++written;
    }
    return written;
}

struct Recovery {
    std::size_t pages = 0;     // pages the committed changes still needed
    bool discarded = false;    // an uncommitted change was cut off the journal
};

// Every record the database may lack: after a restart all of them (the
// database's own writes since its last flush may be lost), otherwise those
// not marked applied (a writer died between its commit point and the mark).
Recovery replay(DiskFile& file, const JournalContents& journal, const std::string& bootId, bool dryRun)
{
    Recovery r;
    std::map<std::uint32_t, Page> overlay;
    const bool restarted = journal.bootId != bootId || bootId.empty();
    for (const JournalRecord& record : journal.records)
        if (restarted || !record.applied)
            r.pages += redo(file, record, dryRun ? &overlay : nullptr);
    r.discarded = journal.tornAtEnd;
    return r;
}

// The journal grows in steps of zeros written once (JournalTail::capacity):
// doubling from 256 KiB, so that a short run writes little and a long one
// grows its journal a few times at most.
std::uint64_t grownCapacity(std::uint64_t capacity, std::uint64_t needed)
{
    std::uint64_t grown = std::max<std::uint64_t>(capacity * 2, 256u << 10);
    while (grown < needed)
        grown *= 2;
    return grown;
}

// Every file this process opened for writing, with what it last saw of its
// journal: the next Update reads two small pieces of the journal instead of
// every record's head, and the program's end removes the journals it left.
std::mutex g_tailsMutex;
std::map<std::string, JournalTail> g_tails;

JournalTail knownTail(const std::string& path)
{
    std::lock_guard<std::mutex> hold(g_tailsMutex);
    const auto it = g_tails.find(path);
    return it == g_tails.end() ? JournalTail{} : it->second;
}

void rememberTail(const std::string& path, const JournalTail& tail)
{
    if (path.empty())
        return;
    std::lock_guard<std::mutex> hold(g_tailsMutex);
    g_tails[path] = tail;
}

const std::uint8_t kZeros[kJournalHeaderSize] = {};

}  // namespace

WriteTransaction::WriteTransaction(Database& db, std::chrono::milliseconds wait, bool flush)
    : m_db(db), m_storage(writableStorage(db)), m_flush(flush)
{
    if (!db.brokenReason().empty())
        throw Error(err::kBrokenHandle, "cannot update: " + db.brokenReason() + "; open the database again");
    m_lock = m_storage.lock(LockKind::Exclusive, wait);
    if (!m_storage.path().empty()) {
        std::lock_guard<std::mutex> hold(g_tailsMutex);
        g_tails.try_emplace(m_storage.path());
    }
    // Nothing read before the lock is trusted: another program may have written since.
    m_db.invalidate();
    recover();
    m_batch.emplace(m_db.pages(), m_db.source().pageCount());
}

WriteTransaction::~WriteTransaction()
{
    // The cache may hold pages as they were before this change; the lock is
    // let go only after.
    m_batch.reset();
    m_db.invalidate();
}

void WriteTransaction::recover()
{
    m_tail = JournalTail{};
    m_journal = m_storage.openJournal(false);
    if (!m_journal)
        return;
    const JournalTail known = knownTail(m_storage.path());
    m_tail = readJournalTail(*m_journal, m_storage.bootId(), &known);
    if (m_tail.state != JournalTail::State::NeedsRecovery)
        return;

    const JournalContents contents = readJournal(*m_journal);
    const Recovery done = replay(m_storage.file(), contents, m_storage.bootId(), false);
    // Every change the journal holds must be on the disk before it forgets
    // them: those just put back, and those applied but not yet flushed.
    if (!contents.records.empty())
        m_storage.file().sync();
    m_journal.reset();
    m_storage.removeJournal();
    m_tail = JournalTail{};
    rememberTail(m_storage.path(), m_tail);
    m_db.invalidate();
    if (done.pages > 0)
        notice("Finished an interrupted update of " + m_storage.name() + " from its journal (" +
               std::to_string(done.pages) + (done.pages == 1 ? " page" : " pages") + " written)");
    else if (done.discarded)
        notice("Discarded an interrupted update of " + m_storage.name() +
               " that had not reached its commit point; the file was not changed");
}

void WriteTransaction::forget(std::uint64_t recordStart, bool fresh)
{
    // The header of a journal this change began, else the record's head:
    // either way reading stops before the record.
    const std::size_t length = fresh ? kJournalHeaderSize : 32;
    m_journal->write(fresh ? 0 : recordStart, kZeros, length);
    if (m_flush)
        m_journal->sync();
}

std::size_t WriteTransaction::commit()
{
    if (m_committed)
        throw Error(err::kUpdateWithoutEdit, "the change was already written");
    m_committed = true;
    const std::vector<WriteBatch::PageWrite> writes = m_batch->writes();
    if (writes.empty())
        return 0;
    DiskFile& file = m_storage.file();
    const std::uint32_t pagesBefore = m_batch->filePages();
    const std::uint32_t pagesAfter = m_batch->pageCountAfter();

    // 1. The record, flushed: from here on the change happens, whatever stops us.
    std::vector<JournalPageRef> logged;
    logged.reserve(writes.size());
    for (const WriteBatch::PageWrite& w : writes)
        logged.push_back({w.number, w.before ? pageChecksum(*w.before) : zeroPageChecksum(), w.image});
    const bool fresh = m_tail.state == JournalTail::State::Empty;
    const std::uint64_t generation = fresh ? newGeneration() : m_tail.generation;
    const std::uint64_t start = fresh ? 0 : m_tail.end;
    // Kept from one Update to the next: filling a fresh buffer with zeros
    // first would cost as much as the record's checksum.
    thread_local std::vector<std::uint8_t> buffer;
    const std::size_t headerLength = fresh ? kJournalHeaderSize : 0;
    const std::size_t recordLength = journalRecordSize(logged.size());
    const std::uint64_t end = start + headerLength + recordLength;
    std::uint64_t capacity = m_tail.capacity;
    std::size_t length = headerLength + recordLength;
    if (end > capacity) {
        capacity = grownCapacity(capacity, end);
        length = static_cast<std::size_t>(capacity - start);
    }
    if (buffer.size() < length)
        buffer.resize(length);
    if (fresh) {
        const std::vector<std::uint8_t> header = encodeJournalHeader(generation, m_storage.bootId());
        std::copy(header.begin(), header.end(), buffer.begin());
    }
    const std::uint64_t sequence = fresh ? 1 : m_tail.lastSequence + 1;
    encodeJournalRecord(buffer.data() + headerLength, generation, sequence, pagesBefore, pagesAfter, logged);
    // The journal grows in zeros (see grownCapacity).
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(headerLength + recordLength),
              buffer.begin() + static_cast<std::ptrdiff_t>(length), std::uint8_t{0});
    try {
        if (!m_journal)
            m_journal = m_storage.openJournal(true);
        m_journal->write(start, buffer.data(), length);
        if (m_flush)
            m_journal->sync();
    } catch (const Error& e) {
        // Not committed: take the record out so that nobody finishes it later.
        try {
            if (m_journal)
                forget(start, fresh);
        } catch (const Error&) {
            m_db.markBroken("a change that failed (" + e.description() + ") may remain in " + m_storage.journalName());
        }
        throw;
    }
    if (buffer.size() > (1u << 20))
        std::vector<std::uint8_t>().swap(buffer);  // a step of growth, not worth keeping

    // 2. The pages, into space taken beforehand so that a full disk stops us before the first.
    try {
        if (pagesAfter > pagesBefore)
            file.reserve(pageOffset(pagesAfter));
        for (const WriteBatch::PageWrite& w : writes)
            file.write(pageOffset(w.number), w.image->data(), kPageSize);
    } catch (const Error&) {
        rollBack(writes, pagesBefore, start, fresh);
        throw;
    }

    // 3. Applied: a later writer need not look at the pages again. Not
    // flushed; a mark that is lost or fails only costs that look.
    bool applied = true;
    try {
        const std::uint8_t one = 1;
        m_journal->write(end - 8, &one, 1);
    } catch (const Error&) {
        applied = false;
    }
    m_tail.state = applied ? JournalTail::State::Clean : JournalTail::State::NeedsRecovery;
    m_tail.generation = generation;
    m_tail.end = end;
    m_tail.lastSequence = sequence;
    m_tail.capacity = std::max(capacity, m_tail.capacity);

    // 4. Now and then the database is flushed and the journal emptied.
    if (applied && (sequence >= kCheckpointRecords || end >= kCheckpointBytes)) {
        try {
            emptyJournal();
        } catch (const Error&) {
            // The journal still holds every change; the next checkpoint tries again.
        }
    }
    rememberTail(m_storage.path(), m_tail);
    return writes.size();
}

void WriteTransaction::emptyJournal()
{
    if (m_tail.state == JournalTail::State::Empty)
        return;
    if (m_flush)
        m_storage.file().sync();
    m_journal->write(0, kZeros, kJournalHeaderSize);
    m_tail = JournalTail{JournalTail::State::Empty, 0, 0, 0, m_tail.capacity};
}

void WriteTransaction::rollBack(const std::vector<WriteBatch::PageWrite>& writes, std::uint32_t pagesBefore,
                                std::uint64_t recordStart, bool fresh)
{
    DiskFile& file = m_storage.file();
    try {
        for (const WriteBatch::PageWrite& w : writes)
            if (w.before)
                file.write(pageOffset(w.number), w.before->data(), kPageSize);
        if (file.size() > pageOffset(pagesBefore))
            file.truncate(pageOffset(pagesBefore));
        forget(recordStart, fresh);
    } catch (const Error& e) {
        m_db.markBroken("a failed change could not be undone (" + e.description() + "); the next program to open " +
                        m_storage.name() + " for writing finishes it from " + m_storage.journalName());
    }
}

bool WriteTransaction::recoverIfNeeded(Database& db, std::chrono::milliseconds wait)
{
    try {
        WriteTransaction tx(db, wait);
    } catch (const Error& e) {
        if (e.number() == err::kRowLocked)
            return false;
        throw;
    }
    return true;
}

void WriteTransaction::checkpoint(Database& db, bool remove, std::chrono::milliseconds wait)
{
    WriteTransaction tx(db, wait);
    if (!tx.m_journal)
        return;
    tx.emptyJournal();
    if (remove) {
        tx.m_journal.reset();
        tx.m_storage.removeJournal();
    }
    rememberTail(tx.m_storage.path(), JournalTail{});
}

std::optional<std::string> WriteTransaction::unrecoveredChange(Database& db)
{
    Storage* storage = db.source().storage();
    if (storage == nullptr)
        return std::nullopt;
    const std::unique_ptr<DiskFile> journal = storage->openJournal(false);
    if (!journal || readJournalTail(*journal, storage->bootId()).state != JournalTail::State::NeedsRecovery)
        return std::nullopt;
    const Recovery pending = replay(storage->file(), readJournal(*journal), storage->bootId(), true);
    if (pending.pages == 0)
        return std::nullopt;
    return "the journal " + storage->journalName() + " holds an interrupted update that is not yet in the file (" +
           std::to_string(pending.pages) + (pending.pages == 1 ? " page" : " pages") +
           "); open the file for writing with korvex or bwstool to finish it";
}

std::vector<std::uint8_t> WriteTransaction::imageAfterRecovery(Database& db)
{
    PageSource& source = db.source();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source.size()));
    source.read(0, bytes.data(), bytes.size());
    MemoryFile image(std::move(bytes));
    Storage* storage = source.storage();
    if (storage != nullptr)
        if (const std::unique_ptr<DiskFile> journal = storage->openJournal(false))
            replay(image, readJournal(*journal), storage->bootId(), false);
    return image.bytes();
}

void finishJournals()
{
    std::map<std::string, JournalTail> files;
    {
        std::lock_guard<std::mutex> hold(g_tailsMutex);
        files.swap(g_tails);
    }
    for (const auto& [path, tail] : files) {
        try {
            Database db = Database::open(path);
            WriteTransaction::checkpoint(db, true, std::chrono::milliseconds(2000));
        } catch (const Error&) {
            // Left for the next writer: a journal of applied changes is harmless.
        }
    }
}

}  // namespace jet
