#include "jet/Database.h"

#include "jet/TextCodec.h"

namespace jet {

struct Database::State {
    std::unique_ptr<PageSource> source;
    Header header;
    PageCache pages;
    std::optional<Catalog> catalog;
    std::map<std::uint32_t, std::shared_ptr<const TableDef>> definitions;  // by TDEF page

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
    if (!m_state->catalog)
        m_state->catalog = Catalog::read(m_state->pages);
    return *m_state->catalog;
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
    auto& slot = m_state->definitions[entry->tdefPage()];
    if (!slot)
        slot = std::make_shared<const TableDef>(TableDef::read(m_state->pages, entry->tdefPage(), entry->name));
    return slot;
}

Cursor Database::openCursor(const std::string& name)
{
    std::shared_ptr<const TableDef> def = tableDef(name);
    return Cursor(m_state, m_state->pages, std::move(def));
}

void Database::invalidate()
{
    m_state->pages.invalidate();
    m_state->catalog.reset();
    m_state->definitions.clear();
}

}  // namespace jet
