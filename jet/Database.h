#pragma once
// An open Access (Jet 4) database. Opening reads page 0 only; the catalog and
// table definitions are read when first asked for and kept until invalidate().
//
//   jet::Database db = jet::Database::open(path);   // throws jet::Error
//   for (const std::string& t : db.tableNames()) ...
//   jet::Cursor c = db.openCursor("RoundData");
//   for (; !c.atEnd(); c.moveNext()) c.field("Table").toInt16();

#include "jet/table/Catalog.h"
#include "jet/Cursor.h"
#include "jet/io/FilePageSource.h"
#include "jet/format/Header.h"
#include "jet/io/PageCache.h"
#include "jet/table/TableDef.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jet {

class Database {
public:
    // Shared: read and write, falling back to read-only when the file or its folder is read-only.
    static Database open(const std::string& path, OpenMode mode = OpenMode::Shared);
    // Over any page source (tests and fuzzing use MemoryPageSource).
    static Database open(std::unique_ptr<PageSource> source);

    bool readOnly() const;
    const Header& header() const;
    PageSource& source();
    PageCache& pages();

    // User tables, in catalog order.
    std::vector<std::string> tableNames();
    const Catalog& catalog();
    // Case-insensitive; throws 3078 when there is no such table.
    std::shared_ptr<const TableDef> tableDef(const std::string& name);
    // Positioned on the first row; throws 3078 when there is no such table.
    Cursor openCursor(const std::string& name);

    // Forgets every page, the catalog and the definitions read so far, so the
    // next access sees what another program wrote since.
    void invalidate();

    // After a failed change that could not be undone, the handle refuses
    // further writes until the file is opened again; empty while it is sound.
    const std::string& brokenReason() const;
    void markBroken(std::string reason);

private:
    struct State;
    explicit Database(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

}  // namespace jet
