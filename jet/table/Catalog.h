#pragma once
// The catalog: the rows of MSysObjects, whose definition is always on page 2.

#include "jet/io/PageCache.h"
#include "jet/table/TableDef.h"

#include <string>
#include <vector>

namespace jet {

inline constexpr std::uint32_t kCatalogPage = 2;

struct CatalogEntry {
    std::string name;
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int16_t type = 0;
    std::uint32_t flags = 0;

    std::uint32_t tdefPage() const { return static_cast<std::uint32_t>(id) & 0x00FFFFFFu; }
    bool isSystem() const { return (flags & 0x80000002u) != 0; }
};

class Catalog {
public:
    static Catalog read(PageCache& pages);

    const std::vector<CatalogEntry>& entries() const { return m_entries; }
    // Local tables under the "Tables" container that are not system tables, in catalog order.
    std::vector<const CatalogEntry*> userTables() const;
    // Any local table (user or system) by name, without regard to case; null when none.
    const CatalogEntry* findTable(const std::string& name) const;

private:
    std::vector<CatalogEntry> m_entries;
    std::vector<std::string> m_foldedNames;  // beside m_entries: every Update looks its table up
    std::int32_t m_tablesContainer = 0;
    bool m_hasTablesContainer = false;
};

}  // namespace jet
