#include "jet/Database.h"

#include "jet/format/PutBytes.h"
#include "jet/format/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace jet {

namespace {

// What was read from pages, kept across invalidate() and used again only
// while every page it was read from still holds the same bytes: the reading
// depends on nothing else, so the same pages give the same result. Saves
// decoding the catalog and a definition again on every Update, which must
// drop everything it read before taking the lock.
template <typename T>
struct Remembered {
    std::optional<T> value;
    PageLog pages;
    bool current = false;  // false after invalidate(), until the pages are compared
};

template <typename T>
bool stillCurrent(PageCache& cache, Remembered<T>& memo)
{
    if (memo.current)
        return true;
    try {
        for (const auto& [number, image] : memo.pages)
            if (*cache.page(number) != *image)
                return false;
    } catch (const Error&) {
        return false;  // read afresh, which reports the problem itself
    }
    memo.current = true;
    return true;
}

template <typename T, typename Read>
const T& remembered(PageCache& cache, Remembered<T>& memo, Read read)
{
    if (memo.value && stillCurrent(cache, memo))
        return *memo.value;
    memo.value.reset();
    PageLog log;
    cache.recordReads(&log);
    try {
        memo.value.emplace(read());
    } catch (...) {
        cache.recordReads(nullptr);
        throw;
    }
    cache.recordReads(nullptr);
    // A page read several times is compared once.
    PageLog distinct;
    for (auto& entry : log)
        if (std::none_of(distinct.begin(), distinct.end(), [&](const auto& d) { return d.first == entry.first; }))
            distinct.push_back(std::move(entry));
    memo.pages = std::move(distinct);
    memo.current = true;
    return *memo.value;
}

// A definition whose pages differ from those it was read from only in the
// row count and the last AutoNumber (what every added row changes) is the
// same definition with those two counters: taken over without parsing again.
bool countersOnlyChanged(PageCache& cache, Remembered<std::shared_ptr<const TableDef>>& memo)
{
    if (memo.current || !memo.value || memo.pages.empty())
        return false;
    const TableDef& def = **memo.value;
    constexpr std::size_t kFrom = tdef::kRowCount;
    constexpr std::size_t kTo = tdef::kAutoNumber + 4;
    PagePtr first;
    try {
        for (const auto& [number, image] : memo.pages) {
            PagePtr now = cache.page(number);
            if (*now == *image)
                continue;
            if (number != def.firstPage() || std::memcmp(now->data(), image->data(), kFrom) != 0 ||
                std::memcmp(now->data() + kTo, image->data() + kTo, kPageSize - kTo) != 0)
                return false;
            first = std::move(now);
        }
    } catch (const Error&) {
        return false;  // read afresh, which reports the problem itself
    }
    if (first) {
        memo.value = std::make_shared<const TableDef>(
            def.withCounters(get32(first->data() + tdef::kRowCount), get32(first->data() + tdef::kAutoNumber)));
        for (auto& [number, image] : memo.pages)
            if (number == def.firstPage())
                image = first;
    }
    memo.current = true;
    return true;
}

struct RememberedReads {
    Remembered<std::shared_ptr<const Catalog>> catalog;
    std::map<std::uint32_t, Remembered<std::shared_ptr<const TableDef>>> definitions;  // by TDEF page
};

// What the last Database of this process to close a file had read from it.
// The next one to open the same path starts from it, on the same terms as
// from its own reads: nothing is used before its pages compare equal under
// the new handle's reads, so a file changed or replaced meanwhile is read
// afresh. A program that opens the file for every look (the resend poll, twice
// a second) then decodes the catalog and the table once, not every time.
std::mutex g_handedOnMutex;
std::map<std::string, RememberedReads> g_handedOn;
constexpr std::size_t kHandedOnFiles = 8;

std::string pathOf(PageSource& source)
{
    Storage* storage = source.storage();
    return storage != nullptr ? storage->path() : std::string();
}

RememberedReads takeOver(const std::string& path)
{
    RememberedReads reads;
    if (path.empty())
        return reads;
    std::lock_guard<std::mutex> hold(g_handedOnMutex);
    if (auto it = g_handedOn.find(path); it != g_handedOn.end())
        reads = it->second;
    reads.catalog.current = false;
    for (auto& [page, memo] : reads.definitions)
        memo.current = false;
    return reads;
}

void handOn(const std::string& path, RememberedReads reads)
{
    if (path.empty())
        return;
    std::lock_guard<std::mutex> hold(g_handedOnMutex);
    if (g_handedOn.size() >= kHandedOnFiles && g_handedOn.count(path) == 0)
        g_handedOn.erase(g_handedOn.begin());
    g_handedOn[path] = std::move(reads);
}

}  // namespace

struct Database::State {
    std::unique_ptr<PageSource> source;
    Header header;
    PageCache pages;
    std::string path;
    RememberedReads reads;
    std::string broken;

    explicit State(std::unique_ptr<PageSource> s)
        : source(std::move(s)), header(readHeader(*source)), pages(*source), path(pathOf(*source)), reads(takeOver(path))
    {
    }
    ~State()
    {
        try {
            handOn(path, std::move(reads));  // the handle is going: nothing reads them after
        } catch (...) {
            // only a saving lost
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

Database Database::open(const std::string& path, OpenMode mode)
{
    return open(std::make_unique<FilePageSource>(path, mode));
}

Database Database::open(std::unique_ptr<PageSource> source)
{
    return Database(std::make_shared<State>(std::move(source)));
}

bool Database::readOnly() const { return m_state->source->readOnly(); }
const Header& Database::header() const { return m_state->header; }
PageSource& Database::source() { return *m_state->source; }
PageCache& Database::pages() { return m_state->pages; }

const Catalog& Database::catalog()
{
    return *remembered(m_state->pages, m_state->reads.catalog,
                       [&] { return std::make_shared<const Catalog>(Catalog::read(m_state->pages)); });
}

std::vector<std::string> Database::tableNames()
{
    std::vector<std::string> names;
    for (const CatalogEntry* e : catalog().userTables())
        names.push_back(e->name);
    return names;
}

std::shared_ptr<const TableDef> Database::tableDef(const std::string& name)
{
    const CatalogEntry* entry = catalog().findTable(name);
    if (entry == nullptr)
        throw Error(err::kNoSuchTable, "no table named " + name + " in the database");
    auto& memo = m_state->reads.definitions[entry->tdefPage()];
    if (memo.value && (*memo.value)->name() != entry->name)
        memo.value.reset();  // renamed: the name comes from the catalog, not these pages
    if (countersOnlyChanged(m_state->pages, memo))
        return *memo.value;
    return remembered(m_state->pages, memo, [&] {
        return std::make_shared<const TableDef>(TableDef::read(m_state->pages, entry->tdefPage(), entry->name));
    });
}

Cursor Database::openCursor(const std::string& name)
{
    std::shared_ptr<const TableDef> def = tableDef(name);
    return Cursor(m_state, m_state->pages, std::move(def));
}

const std::string& Database::brokenReason() const { return m_state->broken; }
void Database::markBroken(std::string reason) { m_state->broken = std::move(reason); }

void Database::invalidate()
{
    m_state->pages.invalidate();
    m_state->reads.catalog.current = false;
    for (auto& [page, memo] : m_state->reads.definitions)
        memo.current = false;
}

}  // namespace jet
