#pragma once
// A forward cursor over all rows of one table in stored order.

#include "jet/io/PageCache.h"
#include "jet/table/RowDecoder.h"
#include "jet/table/TableDef.h"
#include "jet/table/TableScan.h"
#include "jet/Value.h"

#include <memory>
#include <string>

namespace jet {

class Cursor {
public:
    // `keepAlive` owns whatever `pages` lives in (the database's state).
    Cursor(std::shared_ptr<void> keepAlive, PageCache& pages, std::shared_ptr<const TableDef> def);

    bool atEnd() const { return m_atEnd; }
    // Throws 3021 when there is no current row.
    void moveNext();

    const TableDef& tableDef() const { return *m_def; }
    // Case-insensitive; 3265 when the table has no such field, 3021 without a current row.
    Value field(const std::string& name) const;
    Value field(const Column& column) const;

    // Where the current row is listed (its slot), and where its bytes are.
    RowId rowId() const;
    RowId dataLocation() const;
    // The current row's stored bytes, for a writer that rewrites them.
    Bytes rawRow() const;
    const RowView& row() const;

private:
    void requireRow() const;
    void load();

    std::shared_ptr<void> m_keepAlive;
    PageCache& m_pages;
    std::shared_ptr<const TableDef> m_def;
    TableScan m_scan;
    ScannedRow m_current;
    std::optional<RowView> m_view;
    bool m_atEnd = true;
};

}  // namespace jet
