/*
 * Turns MSysRelationships into per-table Relationship lists and caches them. rowsOf scans the
 * table and decodes its eight columns, with a Null text read as empty and a Null number read as
 * -1. relationshipsOf keeps the rows that touch one table, groups them by relationship name
 * regardless of case, and checks that each group agrees. RelationshipCache::of records the pages
 * its scan read and returns the cached list until the table definition or one of those pages
 * changes. Any disagreement throws kCorrupt, naming MSysRelationships.
 */
#include "jet/table/Relationships.h"

#include "jet/format/Bytes.h"
#include "jet/format/TextCodec.h"
#include "jet/table/RowDecoder.h"
#include "jet/table/TableScan.h"

#include <algorithm>
#include <map>

namespace jet {

namespace {

// Marked noreturn so that callers such as requireColumn need no return after calling it.
[[noreturn]] void damaged(const std::string& what)
{
    throw Error(err::kCorrupt, std::string("the database file is damaged: ") + kRelationshipsTable + " " + what)
        .withTable(kRelationshipsTable);
}

const Column& requireColumn(const TableDef& def, const char* name)
{
    const Column* c = def.findColumn(name);
    if (c == nullptr)
        damaged(std::string("has no column ") + name);
    return *c;
}

std::string textOf(const RowView& row, const Column& c)
{
    // A Null text reads as an empty string, matching RelationshipRow's rule.
    const std::optional<Bytes> stored = row.fieldBytes(c);
    if (!stored)
        return {};
    const Value v = decodeStored(c, *stored);
    if (v.type() != ValueType::Text)
        damaged("holds a column " + c.name + " that is not text");
    return v.asText();
}

std::int64_t numberOf(const RowView& row, const Column& c)
{
    const std::optional<Bytes> stored = row.fieldBytes(c);
    // A Null number reads as -1, the same as RelationshipRow's defaults for count and place.
    if (!stored)
        return -1;
    const Value v = decodeStored(c, *stored);
    if (v.type() != ValueType::Byte && v.type() != ValueType::Int16 && v.type() != ValueType::Int32)
        damaged("holds a column " + c.name + " that is not a whole number");
    return v.asInteger();
}

std::vector<RelationshipRow> rowsOf(PageCache& pages, const TableDef& def)
{
    // All eight columns are required before scanning, so a definition missing one fails before any
    // row is read.
    const Column& name = requireColumn(def, "szRelationship");
    const Column& flags = requireColumn(def, "grbit");
    const Column& count = requireColumn(def, "ccolumn");
    const Column& index = requireColumn(def, "icolumn");
    const Column& table = requireColumn(def, "szObject");
    const Column& column = requireColumn(def, "szColumn");
    const Column& referencedTable = requireColumn(def, "szReferencedObject");
    const Column& referencedColumn = requireColumn(def, "szReferencedColumn");
    std::vector<RelationshipRow> rows;
    TableScan scan(pages, def);
    ScannedRow scanned;
    while (scan.next(scanned)) {
        const RowView row(def, scanned.data.bytes);
        rows.push_back({textOf(row, name), numberOf(row, flags), numberOf(row, count), numberOf(row, index),
                        textOf(row, table), textOf(row, column), textOf(row, referencedTable),
                        textOf(row, referencedColumn)});
    }
    return rows;
}

}  // namespace

bool sameObjectName(const std::string& a, const std::string& b)
{
    // Exact equality short-circuits, so names equal byte for byte skip case folding.
    return a == b || foldCase(a) == foldCase(b);
}

std::vector<Relationship> relationshipsOf(const std::vector<RelationshipRow>& rows, const std::string& table)
{
    // Rows by relationship, in the order their relationships first appear.
    std::map<std::string, std::size_t> position;
    std::vector<std::vector<const RelationshipRow*>> groups;
    for (const RelationshipRow& r : rows) {
        // Rows where `table` is on neither side are dropped before the empty-name check, so
        // unrelated damaged rows are never reported.
        if (!sameObjectName(r.table, table) && !sameObjectName(r.referencedTable, table))
            continue;
        if (r.name.empty())
            damaged("holds a relationship of table " + table + " without a name");
        // Keyed by the case-folded name, so "FK_a" and "fk_A" form one group that stays in the
        // position of its first row.
        const auto [it, added] = position.emplace(foldCase(r.name), groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(&r);
    }
    std::vector<Relationship> out;
    for (const auto& group : groups) {
        const RelationshipRow& first = *group.front();
        const std::string which = "relationship " + first.name;
        // The first row's ccolumn must equal the group's size. For example, ccolumn 2 with three
        // rows is damaged.
        if (first.columnCount != static_cast<std::int64_t>(group.size()))
            damaged(which + " has " + std::to_string(group.size()) + " rows but counts " +
                    std::to_string(first.columnCount) + " column pairs");
        Relationship rel;
        rel.name = first.name;
        rel.flags = static_cast<std::uint32_t>(first.flags);
        rel.table = first.table;
        rel.referencedTable = first.referencedTable;
        // Sized to the group, so each row's icolumn places its pair directly. An empty slot means
        // the place has not been taken yet, which detects duplicates.
        rel.columns.resize(group.size());
        rel.referencedColumns.resize(group.size());
        for (const RelationshipRow* r : group) {
            // Every row must repeat the first row's count, flags and tables, with table names
            // compared without regard to case.
            if (r->columnCount != first.columnCount || r->flags != first.flags ||
                !sameObjectName(r->table, first.table) || !sameObjectName(r->referencedTable, first.referencedTable))
                damaged(which + " has rows that disagree on its tables, flags or column count");
            if (r->columnIndex < 0 || r->columnIndex >= first.columnCount)
                damaged(which + " places a column pair at " + std::to_string(r->columnIndex));
            const auto i = static_cast<std::size_t>(r->columnIndex);
            if (!rel.columns[i].empty())
                damaged(which + " places two column pairs at " + std::to_string(i));
            // Names must be non-empty, which also makes a filled slot distinguishable from an
            // empty one at the duplicate check.
            if (r->column.empty() || r->referencedColumn.empty() || r->table.empty() || r->referencedTable.empty())
                damaged(which + " has a column pair without a table or column name");
            rel.columns[i] = r->column;
            rel.referencedColumns[i] = r->referencedColumn;
        }
        out.push_back(std::move(rel));
    }
    return out;
}

std::vector<RelationshipRow> readRelationshipRows(Database& db)
{
    // Without a MSysRelationships table there are no rows, and every table has no relationships.
    if (db.catalog().findTable(kRelationshipsTable) == nullptr)
        return {};
    const std::shared_ptr<const TableDef> def = db.tableDef(kRelationshipsTable);
    return rowsOf(db.pages(), *def);
}

bool RelationshipCache::current(Database& db) const
{
    if (!m_read)
        return false;
    // If the table is absent now, the cache is current only when it was also absent at the last
    // read.
    if (db.catalog().findTable(kRelationshipsTable) == nullptr)
        return m_source == nullptr;
    if (m_source == nullptr || db.tableDef(kRelationshipsTable) != m_source)
        return false;  // the definition was read again: its pages changed
    // Compares every page image logged during the last scan with the page cache's present image;
    // any difference forces a re-read.
    for (const auto& [number, image] : m_pages)
        if (*db.pages().page(number) != *image)
            return false;
    return true;
}

const std::vector<Relationship>& RelationshipCache::of(Database& db, const std::string& table)
{
    if (m_read && m_table == table && current(db))
        return m_relationships;
    // Cleared before reading, so a read that throws leaves m_read false and the next call reads
    // again.
    m_read = false;
    m_pages.clear();
    m_source.reset();
    std::vector<RelationshipRow> rows;
    if (db.catalog().findTable(kRelationshipsTable) != nullptr) {
        m_source = db.tableDef(kRelationshipsTable);
        PageCache& pages = db.pages();
        // Logs every page read during the scan into m_pages. The catch turns logging off before
        // rethrowing, so later reads are not recorded into the cache.
        pages.recordReads(&m_pages);
        try {
            rows = rowsOf(pages, *m_source);
        } catch (...) {
            pages.recordReads(nullptr);
            throw;
        }
        pages.recordReads(nullptr);
    }
    // relationshipsOf may throw kCorrupt here, and then m_read stays false.
    m_relationships = relationshipsOf(rows, table);
    m_table = table;
    m_read = true;
    return m_relationships;
}

}  // namespace jet
