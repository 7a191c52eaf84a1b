/*
 * Walks every user table of a database looking for damage, and collects problems (damage) and
 * notes (harmless oddities) into a CheckReport, each prefixed with where it was found. Checker
 * reads each table's definition, usage maps, data pages and rows. It records in m_inUse the first
 * user of every page it reaches, and in m_dataPageOwner which table's owned-pages map claims each
 * data page. After the last table it tests m_inUse against the global usage map.
 * checkDatabaseReport then appends checkStructure's findings, and checkFile runs everything on the
 * recovered image when a write was left unrecovered.
 */
#include "jet/Check.h"

#include "jet/check/CheckStructure.h"
#include "jet/io/MemoryPageSource.h"
#include "jet/io/WriteTransaction.h"

#include "jet/format/DataPage.h"
#include "jet/format/UsageMap.h"
#include "jet/table/LongValue.h"
#include "jet/table/RowDecoder.h"
#include "jet/table/TableScan.h"

#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace jet {

namespace {

// Meant for one run: run moves m_report out, so the object holds no report afterwards.
class Checker {
public:
    explicit Checker(Database& db) : m_db(db), m_pages(db.pages()) {}

    // The global map is read first but only used at the end, after every table has added its pages
    // to m_inUse. If reading it throws, global stays empty and that final test is skipped. If
    // reading the catalog throws, the check ends with what has been reported so far.
    CheckReport run()
    {
        std::optional<GlobalUsageMap> global;
        guarded("global usage map", [&] { global = readGlobalUsageMap(m_pages); });
        const Catalog* catalog = nullptr;
        guarded("catalog", [&] { catalog = &m_db.catalog(); });
        if (catalog == nullptr)
            return std::move(m_report);
        // Only catalog entries of type 1 are checked as tables. Each gets its own guarded scope,
        // so a table whose reading throws does not stop the other tables.
        for (const CatalogEntry& e : catalog->entries())
            if (e.type == 1)
                guarded("table " + e.name, [&] { checkTable(e); });

        // The global map's set bits are free pages; nothing in use may be among them.
        m_where = "global usage map";
        // Pages at or past pageCount are left out of this test.
        if (global)
            for (const auto& [page, owner] : m_inUse)
                if (page < m_pages.pageCount() && global->isFree(page))
                    problem("page " + std::to_string(page) + " is used by " + owner + " but marked free");
        return std::move(m_report);
    }

private:
    // Sets m_where for everything reported while f runs, and turns an Error thrown by f into a
    // single problem, which ends f at that point. Exceptions of other types are not caught here.
    template <typename F>
    void guarded(const std::string& where, F&& f)
    {
        m_where = where;
        try {
            f();
        } catch (const Error& e) {
            problem("error " + std::to_string(e.number()) + " (" + e.description() + ")");
        }
    }

    void problem(const std::string& what) { m_report.problems.push_back(m_where + ": " + what); }
    void note(const std::string& what) { m_report.notes.push_back(m_where + ": " + what); }

    // emplace leaves an existing entry untouched, so a page reached twice keeps the name of its
    // first user, and that is the name the final free-page test reports.
    void use(std::uint32_t page, const std::string& what) { m_inUse.emplace(page, m_where + " (" + what + ")"); }
    // Counts a usage map's own page and every nonzero bitmap page it refers to as in use; a zero
    // entry means there is no bitmap page.
    void useMap(const UsageMap& map)
    {
        use(map.location.page, "a usage map");
        for (std::uint32_t p : map.bitmapPages)
            if (p != 0)
                use(p, "a usage bitmap");
    }

    // Memo and OLE columns: their maps, and where their values live. Access
    // leaves a column's map pointers 0 until a value first leaves its row, so
    // a column without maps is sound as long as every value is inline.
    struct LongColumn {
        const Column* column = nullptr;
        // True only when both the owned and the free long-value map pages are nonzero.
        bool hasMaps = false;
        std::optional<std::string> outside;  // the first value found outside its row
    };

    void checkTable(const CatalogEntry& entry)
    {
        const TableDef def = TableDef::read(m_pages, entry.tdefPage(), entry.name);
        // The first definition page counts in full and each further page loses 8 bytes. A
        // definition on three pages can therefore hold kPageSize + 2 * (kPageSize - 8) bytes, and
        // a longer claimed definitionLength is reported.
        std::size_t tdefBytes = kPageSize + (def.pages().size() - 1) * (kPageSize - 8);
        if (def.definitionLength() > tdefBytes)
            problem("the definition claims " + std::to_string(def.definitionLength()) + " bytes but its pages hold " +
                    std::to_string(tdefBytes));

        for (std::uint32_t p : def.pages())
            use(p, "its definition");
        const UsageMap owned = readUsageMap(m_pages, def.ownedPagesMap());
        const UsageMap free = readUsageMap(m_pages, def.freeSpaceMap());
        useMap(owned);
        useMap(free);
        const std::set<std::uint32_t> ownedSet(owned.pages.begin(), owned.pages.end());
        // Every page in the free-space map must also be owned; each free-map page missing from the
        // owned set is one problem.
        for (std::uint32_t p : free.pages)
            if (!ownedSet.count(p))
                problem("page " + std::to_string(p) + " is in the free-space map but not in the owned-pages map");
        for (const RealIndex& r : def.realIndexes()) {
            const UsageMap index = readUsageMap(m_pages, r.usageMap);
            useMap(index);
            for (std::uint32_t p : index.pages)
                use(p, "an index");
        }
        std::vector<LongColumn> longColumns;
        for (const Column& c : def.columns())
            if (isLongValueType(c.type)) {
                LongColumn lc{&c, c.lvOwnedMap.page != 0 && c.lvFreeMap.page != 0, std::nullopt};
                if (lc.hasMaps) {
                    const UsageMap lvOwned = readUsageMap(m_pages, c.lvOwnedMap);
                    useMap(lvOwned);
                    useMap(readUsageMap(m_pages, c.lvFreeMap));
                    for (std::uint32_t p : lvOwned.pages)
                        use(p, "the memo/OLE data of column " + c.name);
                }
                longColumns.push_back(lc);
            }

        for (std::uint32_t p : owned.pages) {
            // The first table whose owned-pages map lists a data page keeps it in m_dataPageOwner.
            // A later table listing the same page is reported, naming the first table.
            const auto [it, fresh] = m_dataPageOwner.emplace(p, def.name());
            if (!fresh && it->second != def.name())
                problem("data page " + std::to_string(p) + " is also in the owned-pages map of table " + it->second);
            use(p, "its rows");
            checkDataPage(def, p);
        }

        // Counts every row the scan returns, including rows whose fields fail to decode. The total
        // is compared with the definition's row count at the end.
        std::uint32_t live = 0;
        TableScan scan(m_pages, def);
        ScannedRow row;
        for (;;) {
            // A scan error ends the whole table check here, so the skipped-page, long-column and
            // row-count checks below are not made for this table.
            try {
                if (!scan.next(row))
                    break;
            } catch (const Error& e) {
                problem("error " + std::to_string(e.number()) + " (" + e.description() + ")");
                return;  // the scan cannot go on past a broken page
            }
            ++live;
            try {
                const RowView view(def, row.data.bytes);
                if (view.columnCount() > def.maxColumns())
                    problem(rowName(row) + " has more columns than the table");
                if (view.varCount() > def.varColumns())
                    problem(rowName(row) + " has more variable columns than the table");
                // Fields are decoded only for the errors decoding throws; the values are
                // discarded. An error in one row is reported against that row, and the scan goes
                // on.
                for (const Column& c : def.columns())
                    decodeField(m_pages, c, view);
                for (LongColumn& lc : longColumns)
                    placeLongValue(lc, view, row);
            } catch (const Error& e) {
                problem(rowName(row) + ": error " + std::to_string(e.number()) + " (" + e.description() + ")");
            }
        }
        for (std::uint32_t p : scan.skippedPages())
            problem("page " + std::to_string(p) + " is in the owned-pages map but is not a data page of the table");
        // A column without maps is damage only when placeLongValue found one of its values stored
        // outside its row; otherwise it is just noted.
        for (const LongColumn& lc : longColumns)
            if (!lc.hasMaps && lc.outside)
                problem("column " + lc.column->name + " has no long-value usage map, yet " + *lc.outside);
            else if (!lc.hasMaps)
                note("column " + lc.column->name + " has no long-value usage map (no value of it has left its row)");
        if (live != def.rowCount()) {
            const std::string what = "the definition counts " + std::to_string(def.rowCount()) + " rows but " +
                                     std::to_string(live) + " were found";
            // Access leaves the counts of its own tables stale; a user
            // table's count is kept by every insert and delete.
            if (entry.isSystem() || def.tableType() == tdef::kTableTypeSystem)
                note(what);
            else
                problem(what);
        }
    }

    // Marks the page holding a long value's first out-of-row part as in use, and keeps the first
    // such value per column for checkTable's report on columns without maps. A null or absent
    // field, an inline value and a zero first-row pointer add nothing.
    void placeLongValue(LongColumn& lc, const RowView& view, const ScannedRow& row)
    {
        const std::optional<Bytes> field = view.fieldBytes(*lc.column);
        if (!field)
            return;
        const LongValueHeader h = parseLongValueHeader(*field);
        if (h.kind == LongValueKind::Inline || h.firstRow == 0)
            return;
        const RowPointer at = RowPointer::fromRaw(h.firstRow);
        use(at.page, "a memo/OLE value of column " + lc.column->name);
        if (!lc.outside)
            lc.outside = "the value of " + rowName(row) + " lies outside it, on page " + std::to_string(at.page);
    }

    static std::string rowName(const ScannedRow& row)
    {
        return "row " + std::to_string(row.id.row) + " of page " + std::to_string(row.id.page);
    }
    // Checks one owned page: each relocated-row stub must point to a row marked as a relocation
    // target, and the page's recorded free space must match its layout. Pages that are not data
    // pages of this table are left to the scan's skipped-page report.
    void checkDataPage(const TableDef& def, std::uint32_t number)
    {
        const PagePtr page = m_pages.page(number);
        const Bytes b = bytesOf(page);
        if (b.u8(pagehdr::kType) != kDataPageType || b.u32(datapage::kOwner) != def.firstPage())
            return;  // reported by the scan
        const std::uint16_t count = slotCount(b);
        std::size_t lowest = kPageSize;
        for (std::uint16_t i = 0; i < count; ++i) {
            const RowExtent e = rowExtent(b, i);
            // lowest ends as the start of the last slot, taken as the lowest row on the page; with
            // no slots it stays kPageSize.
            lowest = e.start;
            if (e.overflowStub()) {
                try {
                    // A broken stub is reported with its slot and page, and the loop goes on with
                    // the next slot.
                    const RowPointer to = RowPointer::fromRaw(
                        b.u32(e.start + rowstub::kTarget, "a relocated row's pointer"));
                    const RowBytes target = readRow(m_pages, to.page, to.row, "a relocated row");
                    if (!target.extent.overflowTarget())
                        problem("row " + std::to_string(i) + " of page " + std::to_string(number) +
                                " points to a row that is not marked as relocated");
                } catch (const Error& err) {
                    problem("row " + std::to_string(i) + " of page " + std::to_string(number) + ": " +
                            err.description());
                }
            }
        }
        // Free space is the gap between the end of the slot table (two bytes per slot after the
        // header) and the lowest row. With 3 slots and the last row starting at byte 3000, the
        // expected value is 3000 - kDataPageHeader - 6.
        const std::size_t expectedFree = lowest - (kDataPageHeader + 2u * count);
        if (b.u16(datapage::kFreeSpace) != expectedFree)
            problem("page " + std::to_string(number) + " records " + std::to_string(b.u16(datapage::kFreeSpace)) +
                    " free bytes but has " + std::to_string(expectedFree));
    }

    Database& m_db;
    PageCache& m_pages;
    std::string m_where;
    CheckReport m_report;
    std::map<std::uint32_t, std::string> m_inUse;          // first user of each reachable page
    std::map<std::uint32_t, std::string> m_dataPageOwner;  // table owning each data page
};

// Moves the strings of `from` onto the end of `to`, leaving from's strings moved-from.
void append(std::vector<std::string>& to, std::vector<std::string>&& from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

CheckReport checkDatabaseReport(Database& db)
{
    // Checker's findings come first in each list, then checkStructure's.
    CheckReport report = Checker(db).run();
    CheckReport structure = checkStructure(db);
    append(report.problems, std::move(structure.problems));
    append(report.notes, std::move(structure.notes));
    return report;
}

// Notes are dropped; only problems are returned.
std::vector<std::string> checkDatabase(Database& db) { return checkDatabaseReport(db).problems; }

std::optional<std::string> unrecoveredChange(Database& db) { return WriteTransaction::unrecoveredChange(db); }

// When a write transaction was left unrecovered, the check runs on an in-memory copy of the image
// that recovery would produce, so the file itself is not changed. The pending change's description
// is put first among the problems.
CheckReport checkFile(Database& db)
{
    const std::optional<std::string> pending = unrecoveredChange(db);
    if (!pending)
        return checkDatabaseReport(db);
    Database recovered = Database::open(std::make_unique<MemoryPageSource>(WriteTransaction::imageAfterRecovery(db)));
    CheckReport found = checkDatabaseReport(recovered);
    found.problems.insert(found.problems.begin(), *pending);
    return found;
}

}  // namespace jet
