#include "jet/Database.h"

#include "jet/format/TextCodec.h"

#include <algorithm>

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

}  // namespace

struct Database::State {
    std::unique_ptr<PageSource> source;
    Header header;
    PageCache pages;
    Remembered<Catalog> catalog;
    std::map<std::uint32_t, Remembered<std::shared_ptr<const TableDef>>> definitions;  // by TDEF page
    std::string broken;

    explicit State(std::unique_ptr<PageSource> s) : source(std::move(s)), header(readHeader(*source)), pages(*source) {}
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
    return remembered(m_state->pages, m_state->catalog, [&] { return Catalog::read(m_state->pages); });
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
    auto& memo = m_state->definitions[entry->tdefPage()];
    if (memo.value && (*memo.value)->name() != entry->name)
        memo.value.reset();  // renamed: the name comes from the catalog, not these pages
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
    m_state->catalog.current = false;
    for (auto& [page, memo] : m_state->definitions)
        memo.current = false;
}

}  // namespace jet
