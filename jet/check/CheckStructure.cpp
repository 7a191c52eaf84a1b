/*
 * Cross-checks a database's structure against its rows and maps, gathering problems and notes into
 * a CheckReport. It looks for data pages that name a table but are missing from its owned-pages
 * map, relocated rows without exactly one stub, AutoNumber counters behind the rows, and index
 * trees that disagree with their usage maps or with the entries the live rows should give.
 * StructureChecker::run first records the owner of every data page in the file. It then checks
 * each table, adding every page it reaches to m_inUse, and finally compares m_inUse with the
 * global usage map. Index trees are walked through ReadOnlyIndexStore, which refuses any write.
 */
#include "jet/check/CheckStructure.h"

#include "jet/format/DataPage.h"
#include "jet/index/IndexErrors.h"
#include "jet/index/IndexMaintenance.h"
#include "jet/index/IndexPage.h"
#include "jet/index/IndexPageStore.h"
#include "jet/table/RowDecoder.h"
#include "jet/table/TableScan.h"
#include "jet/format/UsageMap.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>

namespace jet {

namespace {

// Serves index pages straight from the page cache. write, allocate and release all throw
// kReadOnly, so validating a tree through this store cannot change the file.
class ReadOnlyIndexStore : public IndexPageStore {
public:
    explicit ReadOnlyIndexStore(PageCache& pages) : m_pages(pages) {}
    IndexPageImage read(uint32_t page) override { return *m_pages.page(page); }
    void write(uint32_t, const IndexPageImage&) override { refuse(); }
    uint32_t allocate() override { refuse(); }
    void release(uint32_t) override { refuse(); }

private:
    [[noreturn]] static void refuse() { throw Error(err::kReadOnly, "the checker does not write"); }
    PageCache& m_pages;
};

std::string rowName(std::uint32_t page, std::uint8_t row)
{
    return "row " + std::to_string(row) + " of page " + std::to_string(page);
}

// What one index should hold, from the table's live rows.
struct IndexRows {
    std::vector<IndexEntry> keyed;            // (key, row) of every row the index lists
    std::vector<std::uint32_t> nullsIgnored;  // rows an ignore-nulls index leaves out
    std::vector<std::uint32_t> unkeyed;       // rows whose key this engine cannot build
    // Description of the first error that left a row unkeyed, quoted in checkIndex's note.
    std::string unkeyedWhy;
};

// The leaf page of an entry, from its position in the tree's entries: the
// leaves' entry counts, read again only when something needs naming.
class LeafFinder {
public:
    LeafFinder(PageCache& pages, const IndexTreeSummary& tree) : m_pages(pages), m_tree(tree) {}

    // Builds m_ends on first use: running entry totals over the leaf pages, in the order of
    // tree.pages, which must match the order of tree.entries. upper_bound then finds the first
    // leaf whose total exceeds position. Leaves of 3 and 5 entries give ends 3 and 8: positions
    // 0-2 are on the first leaf, 3-7 on the second, and 8 or more give 0.
    std::uint32_t pageOf(std::size_t position) const
    {
        if (m_ends.empty())
            for (std::uint32_t p : m_tree.pages) {
                const IndexPage page = IndexPage::decode(*m_pages.page(p), p);
                if (page.leaf)
                    m_ends.emplace_back((m_ends.empty() ? 0 : m_ends.back().first) + page.entries.size(), p);
            }
        const auto it = std::upper_bound(m_ends.begin(), m_ends.end(), position,
                                         [](std::size_t pos, const auto& end) { return pos < end.first; });
        return it == m_ends.end() ? 0 : it->second;
    }

private:
    PageCache& m_pages;
    const IndexTreeSummary& m_tree;
    mutable std::vector<std::pair<std::size_t, std::uint32_t>> m_ends;  // entries up to and on each leaf
};

class StructureChecker {
public:
    explicit StructureChecker(Database& db) : m_db(db), m_pages(db.pages()) {}

    CheckReport run()
    {
        const std::uint32_t filePages = m_pages.pageCount();
        guarded("global usage map", [&] { m_global = readGlobalUsageMap(m_pages); });
        // Owners of all data pages, read once.
        for (std::uint32_t p = 2; p < filePages; ++p) {
            const PagePtr page = m_pages.page(p);
            if ((*page)[pagehdr::kType] == kDataPageType)
                m_dataPageOwner[p] = Bytes(page->data(), page->size()).u32(datapage::kOwner);
        }
        // Pages 0 and 1 start as in use, so the final test reports them if the global map marks
        // them free.
        m_inUse = {0, 1};
        for (const CatalogEntry& e : m_db.catalog().entries())
            if (e.type == 1)
                guarded("table " + e.name, [&] { checkTable(e); });
        guarded("global usage map", [&] { checkGlobalMap(filePages); });
        return std::move(m_report);
    }

private:
    // Like Checker's guarded, but it also catches std::exception and reports its what() as a
    // problem instead of letting it end the run.
    template <typename F>
    void guarded(const std::string& where, F&& f)
    {
        m_where = where;
        try {
            f();
        } catch (const Error& e) {
            problem("error " + std::to_string(e.number()) + " (" + e.description() + ")");
        } catch (const std::exception& e) {
            problem(std::string("cannot be checked: ") + e.what());
        }
    }
    void problem(const std::string& what) { m_report.problems.push_back(m_where + ": " + what); }
    void note(const std::string& what) { m_report.notes.push_back(m_where + ": " + what); }
    // With no global map read, no page counts as free. An unowned page that names the table as its
    // owner is then reported as a problem rather than a note.
    bool markedFree(std::uint32_t page) const { return m_global && m_global->isFree(page); }

    void useMapPages(const UsageMap& map)
    {
        m_inUse.insert(map.location.page);
        for (std::uint32_t p : map.bitmapPages)
            if (p != 0)
                m_inUse.insert(p);
    }

    void checkTable(const CatalogEntry& entry)
    {
        const TableDef def = TableDef::read(m_pages, entry.tdefPage(), entry.name);
        m_inUse.insert(def.pages().begin(), def.pages().end());
        const UsageMap owned = readUsageMap(m_pages, def.ownedPagesMap());
        useMapPages(owned);
        useMapPages(readUsageMap(m_pages, def.freeSpaceMap()));
        const std::set<std::uint32_t> ownedSet(owned.pages.begin(), owned.pages.end());
        for (const auto& [page, owner] : m_dataPageOwner)
            if (owner == def.firstPage() && !ownedSet.count(page)) {
                // Access frees a page without clearing its owner; what matters
                // is that the global map has it back.
                if (markedFree(page))
                    note("data page " + std::to_string(page) + " still names the table as owner but is free");
                else
                    problem("data page " + std::to_string(page) +
                            " names the table as owner but is not in its owned-pages map");
            }
        for (std::uint32_t p : ownedSet)
            m_inUse.insert(p);
        // A long-value column's maps are read whenever its owned-map page is nonzero.
        for (const Column& c : def.columns())
            if (isLongValueType(c.type) && c.lvOwnedMap.page != 0) {
                const UsageMap lv = readUsageMap(m_pages, c.lvOwnedMap);
                useMapPages(lv);
                useMapPages(readUsageMap(m_pages, c.lvFreeMap));
                m_inUse.insert(lv.pages.begin(), lv.pages.end());
            }

        checkRelocations(def, ownedSet);

        // Expected entries of every index, from the rows.
        std::vector<IndexRows> expected(def.realIndexes().size());
        std::vector<std::uint32_t> liveRows;  // raw row pointers, in scan order
        // When several Long AutoNumber columns exist, the last one is the one checked.
        const Column* autoNumber = nullptr;
        for (const Column& c : def.columns())
            if (c.isAutoNumber() && c.type == ColumnType::Long)
                autoNumber = &c;
        std::int64_t highestNumber = 0;
        TableScan scan(m_pages, def);
        ScannedRow row;
        // A scan error here is not caught locally; it ends this table's check through guarded,
        // index checks included.
        while (scan.next(row)) {
            // The raw form puts the row in the low 8 bits and the page above them, as
            // matchEntries' decoding shows: page 5, row 3 is 5 * 256 + 3 = 1283.
            const std::uint32_t at = RowPointer{row.id.page, row.id.row}.raw();
            liveRows.push_back(at);
            const RowView view(def, row.data.bytes);
            const std::vector<FieldBytes> fields = fieldsOfRow(def, view);
            if (autoNumber != nullptr) {
                const Value v = decodeField(m_pages, *autoNumber, view);
                if (!v.isNull())
                    highestNumber = std::max<std::int64_t>(highestNumber, v.asInteger());
            }
            // Each row adds exactly one item to each index's IndexRows: a keyed entry, a
            // null-ignored row, or an unkeyed row.
            for (std::size_t i = 0; i < def.realIndexes().size(); ++i) {
                IndexRows& rows = expected[i];
                try {
                    const IndexKey key = indexKeyOf(def, def.realIndexes()[i], fields);
                    if (key.allNull() && indexRulesOf(def, i).ignoreNulls)
                        rows.nullsIgnored.push_back(at);
                    else
                        rows.keyed.push_back(IndexEntry{key.bytes(), row.id.page, row.id.row, 0});
                } catch (const Error& e) {
                    // Any other error is rethrown and ends this table's check.
                    if (e.number() != err::kUnsupported && e.number() != err::kIndexCharacter)
                        throw;
                    // A key this engine cannot build is not the file's fault;
                    // the row must still have exactly one entry.
                    rows.unkeyed.push_back(at);
                    if (rows.unkeyedWhy.empty())
                        rows.unkeyedWhy = e.description();
                }
            }
        }
        // Sorted so matchEntries can binary-search it.
        std::sort(liveRows.begin(), liveRows.end());
        // A row holding a number above the definition's last AutoNumber means the counter would
        // hand that number out again.
        if (autoNumber != nullptr && highestNumber > static_cast<std::int64_t>(def.autoNumber()))
            problem("the definition's last AutoNumber is " + std::to_string(def.autoNumber()) + " but a row holds " +
                    std::to_string(highestNumber) + " (the next row would repeat it)");
        for (std::size_t i = 0; i < def.realIndexes().size(); ++i) {
            // Each index is checked in its own scope, named after the index, so a broken tree is
            // reported and the next index is still checked. m_where is restored afterwards.
            const std::string where = m_where;
            m_where = where + ", index " + indexName(def, i);
            try {
                checkIndex(def.realIndexes()[i], indexRulesOf(def, i), expected[i], liveRows);
            } catch (const Error& e) {
                problem("error " + std::to_string(e.number()) + " (" + e.description() + ")");
            } catch (const std::exception& e) {
                problem(std::string("cannot be checked: ") + e.what());
            }
            m_where = where;
        }
    }

    // Names a real index by the first logical index that uses it, or "#" and its number when none
    // does.
    static std::string indexName(const TableDef& def, std::size_t real)
    {
        for (const Index& x : def.indexes())
            if (x.realIndex == real)
                return x.name;
        return "#" + std::to_string(real);
    }

    // Reads only owned pages that are data pages of this table, counts stubs per target pointer,
    // and requires every row marked as a relocation target to be pointed to by exactly one stub. A
    // stub whose target is not such a row is not reported here.
    void checkRelocations(const TableDef& def, const std::set<std::uint32_t>& owned)
    {
        std::map<std::uint32_t, int> pointedTo;  // raw row pointer -> stubs
        std::set<std::uint32_t> targets;
        for (std::uint32_t p : owned) {
            if (m_dataPageOwner.count(p) == 0 || m_dataPageOwner[p] != def.firstPage())
                continue;
            const PagePtr page = m_pages.page(p);
            const Bytes b = bytesOf(page);
            const std::uint16_t count = slotCount(b);
            for (std::uint16_t s = 0; s < count; ++s) {
                const RowExtent e = rowExtent(b, s);
                if (e.overflowStub())
                    ++pointedTo[b.u32(e.start, "a relocated row's pointer")];
                else if (e.overflowTarget())
                    targets.insert(RowPointer{p, static_cast<std::uint8_t>(s)}.raw());
            }
        }
        for (std::uint32_t t : targets) {
            const auto it = pointedTo.find(t);
            const RowPointer at = RowPointer::fromRaw(t);
            if (it == pointedTo.end())
                problem("relocated " + rowName(at.page, at.row) +
                        " has no stub pointing to it (other readers show it as a row)");
            else if (it->second > 1)
                problem("relocated " + rowName(at.page, at.row) + " has " + std::to_string(it->second) + " stubs");
        }
    }

    void checkIndex(const RealIndex& index, const IndexRules& rules, IndexRows& rows,
                    const std::vector<std::uint32_t>& liveRows)
    {
        ReadOnlyIndexStore store(m_pages);
        // validate walks the tree under the index's rules and throws when the tree is broken; the
        // caller reports that.
        const IndexTreeSummary tree = IndexTree(store, index.rootPage).validate(rules);
        const UsageMap map = readUsageMap(m_pages, index.usageMap);
        useMapPages(map);
        const std::set<std::uint32_t> mapped(map.pages.begin(), map.pages.end());
        const std::set<std::uint32_t> walked(tree.pages.begin(), tree.pages.end());
        m_inUse.insert(walked.begin(), walked.end());
        // Tree pages and usage-map pages are compared both ways: a walked page the map lacks, and
        // a mapped page the walk never reached, are each a problem.
        for (std::uint32_t p : walked)
            if (!mapped.count(p))
                problem("page " + std::to_string(p) + " of the tree is missing from the index's usage map");
        for (std::uint32_t p : mapped)
            if (!walked.count(p))
                problem("page " + std::to_string(p) + " is in the index's usage map but not in the tree");
        if (!rows.unkeyed.empty())
            note(std::to_string(rows.unkeyed.size()) + " rows have keys this engine cannot build (" + rows.unkeyedWhy +
                 "); their entries are checked by row alone");
        matchEntries(tree, rows, liveRows);
    }

    // The entries in index order beside the rows' own (key, row) pairs in
    // the same order: whatever one side holds and the other lacks is an
    // entry without its row or a row without its entry.
    void matchEntries(const IndexTreeSummary& tree, IndexRows& rows, const std::vector<std::uint32_t>& liveRows)
    {
        // The merge needs both sides sorted by compareEntries. rows.keyed is sorted here;
        // tree.entries is taken in the order the tree walk produced.
        const auto less = [](const IndexEntry& a, const IndexEntry& b) { return compareEntries(a, b) < 0; };
        std::sort(rows.keyed.begin(), rows.keyed.end(), less);
        const std::vector<IndexEntry>& entries = tree.entries;
        std::vector<std::size_t> stray;             // positions in entries
        std::map<std::uint32_t, std::size_t> lost;  // row -> position in rows.keyed
        // An entry smaller than the next expected one is stray, an expected one smaller than the
        // next entry is lost, and equal ones match. Example: entries (A, row 1), (C, row 2)
        // against rows (A, row 1), (B, row 2), with B before C. A matches, B is lost and C is
        // stray. Below, C is reported as holding a wrong key for row 2, and row 2 is then no
        // longer reported as missing.
        for (std::size_t a = 0, b = 0; a < entries.size() || b < rows.keyed.size();) {
            if (b == rows.keyed.size() || (a < entries.size() && less(entries[a], rows.keyed[b])))
                stray.push_back(a++);
            else if (a == entries.size() || less(rows.keyed[b], entries[a])) {
                lost.emplace(RowPointer{rows.keyed[b].dataPage, rows.keyed[b].dataRow}.raw(), b);
                ++b;
            } else {
                ++a;
                ++b;
            }
        }
        // When everything matched and no row was unkeyed, the leaves are never read for naming.
        if (stray.empty() && lost.empty() && rows.unkeyed.empty())
            return;

        std::sort(rows.unkeyed.begin(), rows.unkeyed.end());
        std::sort(rows.nullsIgnored.begin(), rows.nullsIgnored.end());
        std::vector<bool> unkeyedFound(rows.unkeyed.size(), false);
        const auto has = [](const std::vector<std::uint32_t>& sorted, std::uint32_t v) {
            return std::binary_search(sorted.begin(), sorted.end(), v);
        };
        const LeafFinder leaves(m_pages, tree);
        std::vector<std::string> found;
        // Classes each stray entry in turn. The one entry an unkeyed row may have is accepted
        // once. Otherwise the entry points at no live row, holds the wrong key for a lost row
        // (which is then not also reported missing), belongs to a null-ignored row, or is a second
        // entry for a row that already matched.
        for (std::size_t pos : stray) {
            const IndexEntry& e = entries[pos];
            const std::uint32_t at = RowPointer{e.dataPage, e.dataRow}.raw();
            const std::string entry = "the entry on index page " + std::to_string(leaves.pageOf(pos)) + " for " +
                                      rowName(e.dataPage, e.dataRow);
            const auto u = std::lower_bound(rows.unkeyed.begin(), rows.unkeyed.end(), at);
            if (u != rows.unkeyed.end() && *u == at &&
                !unkeyedFound[static_cast<std::size_t>(u - rows.unkeyed.begin())]) {
                unkeyedFound[static_cast<std::size_t>(u - rows.unkeyed.begin())] = true;
                continue;
            }
            if (!has(liveRows, at))
                found.push_back(entry + " points to no live row of the table" +
                                (markedFree(e.dataPage) ? " (the page is free)" : ""));
            else if (const auto it = lost.find(at); it != lost.end()) {
                found.push_back(entry + " holds a key other than the one the row's values give");
                lost.erase(it);
            } else if (has(rows.nullsIgnored, at))
                found.push_back(entry +
                                " holds a key, but the row's key columns are all null and the index ignores nulls");
            else
                found.push_back(rowName(e.dataPage, e.dataRow) + " has a second entry, on index page " +
                                std::to_string(leaves.pageOf(pos)) + ", with a key its values do not give");
        }
        // Lost rows still left, and unkeyed rows that no stray entry claimed, have no entry.
        for (const auto& [at, pos] : lost)
            found.push_back(rowName(at >> 8, static_cast<std::uint8_t>(at)) + " has no entry");
        for (std::size_t i = 0; i < rows.unkeyed.size(); ++i)
            if (!unkeyedFound[i])
                found.push_back(rowName(rows.unkeyed[i] >> 8, static_cast<std::uint8_t>(rows.unkeyed[i])) +
                                " has no entry");
        // Lists at most ten mismatches, followed by one line with the total.
        constexpr std::size_t kShown = 10;
        for (std::size_t i = 0; i < std::min(kShown, found.size()); ++i)
            problem(found[i]);
        if (found.size() > kShown)
            problem(std::to_string(found.size()) + " mismatches between the entries and the rows in all");
    }

    void checkGlobalMap(std::uint32_t filePages)
    {
        // Reads the global map again instead of using m_global, so a failure to read it is
        // reported under this scope. The map's own bitmap pages are counted as in use too.
        const GlobalUsageMap global = readGlobalUsageMap(m_pages);
        const bool reference = global.map.kind == UsageMap::Kind::Reference;
        std::set<std::uint32_t> inUse = m_inUse;
        for (std::uint32_t p : global.map.bitmapPages)
            if (p != 0)
                inUse.insert(p);
        for (std::uint32_t p : inUse)
            if (p < filePages && global.isFree(p))
                problem("page " + std::to_string(p) + " is in use but marked free" +
                        (reference && !global.hasBitmapFor(p) ? " (its range has no bitmap page)" : ""));
        // Past the end of the file every page the map has bits for should be
        // free. A bit left clear there misleads no one (new pages are always
        // appended, and an appended page's bit is cleared anyway), and whether
        // Access always sets them in a new bitmap page is not known, so it is
        // a note rather than damage.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // [from, to) that bits cover
        // A reference map's bitmap page i covers pages i * kPagesPerBitmapPage up to (i + 1) *
        // kPagesPerBitmapPage; an inline map covers inlinePages pages from startPage. For example,
        // an inline map from page 0 with bits for 4000 pages, in a 100-page file, has pages 100 to
        // 3999 tested.
        if (reference) {
            for (std::size_t i = 0; i < global.map.bitmapPages.size(); ++i)
                if (global.map.bitmapPages[i] != 0)
                    spans.emplace_back(std::uint64_t(i) * kPagesPerBitmapPage, std::uint64_t(i + 1) * kPagesPerBitmapPage);
        } else {
            spans.emplace_back(global.map.startPage, std::uint64_t(global.map.startPage) + global.map.inlinePages);
        }
        for (const auto& [from, to] : spans)
            for (std::uint64_t p = std::max<std::uint64_t>(from, filePages); p < to; ++p)
                if (!global.isFree(static_cast<std::uint32_t>(p))) {
                    // Only the first such page is noted; the test stops there.
                    note("page " + std::to_string(p) + " lies past the end of the file but is marked in use");
                    return;
                }
    }

    Database& m_db;
    PageCache& m_pages;
    std::string m_where;
    CheckReport m_report;
    std::optional<GlobalUsageMap> m_global;
    // Data page number to the first page of the table its owner field names, compared with
    // def.firstPage().
    std::map<std::uint32_t, std::uint32_t> m_dataPageOwner;
    // Every page reached so far, starting with pages 0 and 1.
    std::set<std::uint32_t> m_inUse;
};

}  // namespace

// Uses a fresh checker per call, since run moves the report out.
CheckReport checkStructure(Database& db) { return StructureChecker(db).run(); }

}  // namespace jet
