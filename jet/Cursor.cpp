/*
 * Reads one table's rows forward through a TableScan, keeping the last scanned row and a RowView
 * over its bytes. Every accessor goes through requireRow, so once the scan has run out each read
 * throws 3021 instead of returning stale data.
 */
#include "jet/Cursor.h"

namespace jet {

Cursor::Cursor(std::shared_ptr<void> keepAlive, PageCache& pages, std::shared_ptr<const TableDef> def)
    : m_keepAlive(std::move(keepAlive)), m_pages(pages), m_def(std::move(def)), m_scan(pages, *m_def)
{
    // The first row is loaded at construction, so atEnd is already meaningful before any moveNext.
    load();
}

void Cursor::load()
{
    // The view of the previous row is dropped before scanning, so none remains if the scan ends or
    // throws.
    m_view.reset();
    m_atEnd = inTable(m_def->name(), [&] { return !m_scan.next(m_current); });
    if (!m_atEnd)
        m_view.emplace(*m_def, m_current.data.bytes);
}

void Cursor::requireRow() const
{
    if (m_atEnd)
        throw Error(err::kNoCurrentRow, "no current record");
}

void Cursor::moveNext()
{
    requireRow();
    load();
}

Value Cursor::field(const std::string& name) const
{
    const Column* column = m_def->findColumn(name);
    if (column == nullptr)
        throw Error(err::kNoSuchField, "item not found in this collection: no field " + name + " in table " +
                                           m_def->name())
            .withTable(m_def->name());
    return field(*column);
}

Value Cursor::field(const Column& column) const
{
    requireRow();
    // The view decoded at load time is reused; only the requested column is decoded here.
    return inTable(m_def->name(), [&] { return decodeField(m_pages, column, *m_view); });
}

RowId Cursor::rowId() const
{
    requireRow();
    return m_current.id;
}

RowId Cursor::dataLocation() const
{
    requireRow();
    return m_current.dataLocation;
}

Bytes Cursor::rawRow() const
{
    requireRow();
    return m_current.data.bytes;
}

const RowView& Cursor::row() const
{
    requireRow();
    return *m_view;
}

}  // namespace jet
