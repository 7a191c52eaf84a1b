/*
 * Reads every row of the catalog table on its fixed page, taking five named columns into entries.
 * Along the way it notes the id of the Tables container under the root. Lookups keep only local
 * tables inside that container, or under any parent when no container was found. Names are
 * compared through case-folded copies kept in a vector parallel to the entries.
 */
#include "jet/table/Catalog.h"

#include "jet/table/RowDecoder.h"
#include "jet/table/TableScan.h"
#include "jet/format/TextCodec.h"

namespace jet {

namespace {

constexpr std::int32_t kRootContainer = 0x0F000000;
constexpr std::int16_t kLocalTable = 1;

// A missing column is reported as corruption through throwCorrupt.
const Column& catalogColumn(const TableDef& def, const char* name)
{
    const Column* c = def.findColumn(name);
    if (c == nullptr)
        throwCorrupt(std::string("the catalog has no column ") + name);
    return *c;
}

}  // namespace

Catalog Catalog::read(PageCache& pages)
{
    const TableDef def = TableDef::read(pages, kCatalogPage, "MSysObjects");
    const Column& id = catalogColumn(def, "Id");
    const Column& parent = catalogColumn(def, "ParentId");
    const Column& name = catalogColumn(def, "Name");
    const Column& type = catalogColumn(def, "Type");
    const Column& flags = catalogColumn(def, "Flags");

    Catalog catalog;
    TableScan scan(pages, def);
    ScannedRow row;
    while (scan.next(row)) {
        const RowView view(def, row.data.bytes);
        CatalogEntry e;
        // A damaged definition may give these columns any type; only whole numbers count.
        auto integer = [&](const Column& c) -> std::int64_t {
            const Value v = decodeField(pages, c, view);
            if (v.isNull() || !v.isNumeric())
                return 0;
            const double d = v.asDouble();
            // Values beyond ±4294967296 count as 0. Within that range the fraction is dropped, so
            // 3.9 gives 3, and the casts below then narrow the result.
            return d >= -4294967296.0 && d <= 4294967296.0 ? static_cast<std::int64_t>(d) : 0;
        };
        e.id = static_cast<std::int32_t>(integer(id));
        e.parentId = static_cast<std::int32_t>(integer(parent));
        e.type = static_cast<std::int16_t>(integer(type));
        e.flags = static_cast<std::uint32_t>(integer(flags));
        const Value n = decodeField(pages, name, view);
        // A name that is not text becomes empty but still takes a slot, so m_foldedNames stays
        // index-aligned with m_entries.
        e.name = n.type() == ValueType::Text ? n.asText() : std::string();
        // If several rows match, the last one scanned sets the container.
        if (e.parentId == kRootContainer && namesEqual(e.name, "Tables")) {
            catalog.m_tablesContainer = e.id;
            catalog.m_hasTablesContainer = true;
        }
        catalog.m_foldedNames.push_back(foldCase(e.name));
        catalog.m_entries.push_back(std::move(e));
    }
    return catalog;
}

std::vector<const CatalogEntry*> Catalog::userTables() const
{
    std::vector<const CatalogEntry*> out;
    for (const CatalogEntry& e : m_entries)
        if (e.type == kLocalTable && !e.isSystem() &&
            (!m_hasTablesContainer || e.parentId == m_tablesContainer))
            out.push_back(&e);
    return out;
}

// Unlike userTables, this lookup does not skip system entries. The first match in scan order is
// returned.
const CatalogEntry* Catalog::findTable(const std::string& name) const
{
    const std::string folded = foldCase(name);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const CatalogEntry& e = m_entries[i];
        if (e.type == kLocalTable && (!m_hasTablesContainer || e.parentId == m_tablesContainer) &&
            m_foldedNames[i] == folded)
            return &e;
    }
    return nullptr;
}

}  // namespace jet
