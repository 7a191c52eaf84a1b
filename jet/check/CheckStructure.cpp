#include "jet/check/CheckStructure.h"

#include "jet/format/DataPage.h"
#include "jet/index/IndexErrors.h"
#include "jet/index/IndexMaintenance.h"
#include "jet/index/IndexPageStore.h"
#include "jet/table/RowDecoder.h"
#include "jet/table/TableScan.h"
#include "jet/format/UsageMap.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace jet {

namespace {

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

class StructureChecker {
public:
    explicit StructureChecker(Database& db) : m_db(db), m_pages(db.pages()) {}

    std::vector<std::string> run()
    {
        const std::uint32_t filePages = m_pages.pageCount();
        // Owners of all data pages, read once.
        for (std::uint32_t p = 2; p < filePages; ++p) {
            const PagePtr page = m_pages.page(p);
            if ((*page)[pagehdr::kType] == kDataPageType)
                m_dataPageOwner[p] = Bytes(page->data(), page->size()).u32(datapage::kOwner);
        }
        m_inUse = {0, 1};
        for (const CatalogEntry& e : m_db.catalog().entries())
            if (e.type == 1)
                guarded("table " + e.name, [&] { checkTable(e); });
        guarded("global usage map", [&] { checkGlobalMap(filePages); });
        return m_problems;
    }

private:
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
    void problem(const std::string& what) { m_problems.push_back(m_where + ": " + what); }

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
            if (owner == def.firstPage() && !ownedSet.count(page))
                problem("data page " + std::to_string(page) + " names the table as owner but is not in its owned-pages map");
        for (std::uint32_t p : ownedSet)
            m_inUse.insert(p);
        for (const Column& c : def.columns())
            if (isLongValueType(c.type) && c.lvOwnedMap.page != 0) {
                const UsageMap lv = readUsageMap(m_pages, c.lvOwnedMap);
                useMapPages(lv);
                useMapPages(readUsageMap(m_pages, c.lvFreeMap));
                m_inUse.insert(lv.pages.begin(), lv.pages.end());
            }

        checkRelocations(def, ownedSet);

        // Expected entries of every index, from the rows.
        std::vector<std::vector<IndexEntry>> expected(def.realIndexes().size());
        std::vector<bool> skip(def.realIndexes().size(), false);
        const Column* autoNumber = nullptr;
        for (const Column& c : def.columns())
            if (c.isAutoNumber() && c.type == ColumnType::Long)
                autoNumber = &c;
        std::int64_t highestNumber = 0;
        TableScan scan(m_pages, def);
        ScannedRow row;
        while (scan.next(row)) {
            const RowView view(def, row.data.bytes);
            const std::vector<FieldBytes> fields = fieldsOfRow(def, view);
            if (autoNumber != nullptr) {
                const Value v = decodeField(m_pages, *autoNumber, view);
                if (!v.isNull())
                    highestNumber = std::max<std::int64_t>(highestNumber, v.asInteger());
            }
            for (std::size_t i = 0; i < def.realIndexes().size(); ++i) {
                if (skip[i])
                    continue;
                try {
                    const IndexKey key = indexKeyOf(def, def.realIndexes()[i], fields);
                    if (key.allNull() && indexRulesOf(def, i).ignoreNulls)
                        continue;
                    expected[i].push_back(IndexEntry{key.bytes(), row.id.page, row.id.row, 0});
                } catch (const Error& e) {
                    if (e.number() != err::kUnsupported && e.number() != err::kIndexCharacter)
                        throw;
                    skip[i] = true;  // a key this engine cannot build: not the file's fault
                }
            }
        }
        if (autoNumber != nullptr && highestNumber > static_cast<std::int64_t>(def.autoNumber()))
            problem("the definition's last AutoNumber is " + std::to_string(def.autoNumber()) + " but a row holds " +
                    std::to_string(highestNumber) + " (the next row would repeat it)");
        for (std::size_t i = 0; i < def.realIndexes().size(); ++i) {
            const std::string where = m_where;
            m_where = where + ", index " + indexName(def, i);
            try {
                checkIndex(def.realIndexes()[i], indexRulesOf(def, i), skip[i] ? nullptr : &expected[i]);
            } catch (const Error& e) {
                problem("error " + std::to_string(e.number()) + " (" + e.description() + ")");
            } catch (const std::exception& e) {
                problem(std::string("cannot be checked: ") + e.what());
            }
            m_where = where;
        }
    }

    static std::string indexName(const TableDef& def, std::size_t real)
    {
        for (const Index& x : def.indexes())
            if (x.realIndex == real)
                return x.name;
        return "#" + std::to_string(real);
    }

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
                problem("relocated " + rowName(at.page, at.row) + " has no stub pointing to it (other readers show it as a row)");
            else if (it->second > 1)
                problem("relocated " + rowName(at.page, at.row) + " has " + std::to_string(it->second) + " stubs");
        }
    }

    void checkIndex(const RealIndex& index, const IndexRules& rules, std::vector<IndexEntry>* expected)
    {
        ReadOnlyIndexStore store(m_pages);
        const IndexTreeSummary tree = IndexTree(store, index.rootPage).validate(rules);
        const UsageMap map = readUsageMap(m_pages, index.usageMap);
        useMapPages(map);
        const std::set<std::uint32_t> mapped(map.pages.begin(), map.pages.end());
        const std::set<std::uint32_t> walked(tree.pages.begin(), tree.pages.end());
        m_inUse.insert(walked.begin(), walked.end());
        for (std::uint32_t p : walked)
            if (!mapped.count(p))
                problem("page " + std::to_string(p) + " of the tree is missing from the index's usage map");
        for (std::uint32_t p : mapped)
            if (!walked.count(p))
                problem("page " + std::to_string(p) + " is in the index's usage map but not in the tree");
        if (expected == nullptr)
            return;
        const auto less = [](const IndexEntry& a, const IndexEntry& b) { return compareEntries(a, b) < 0; };
        std::sort(expected->begin(), expected->end(), less);
        std::vector<IndexEntry> stray;
        std::vector<IndexEntry> missing;
        std::set_difference(tree.entries.begin(), tree.entries.end(), expected->begin(), expected->end(),
                            std::back_inserter(stray), less);
        std::set_difference(expected->begin(), expected->end(), tree.entries.begin(), tree.entries.end(),
                            std::back_inserter(missing), less);
        constexpr std::size_t kShown = 5;
        for (std::size_t i = 0; i < std::min(kShown, missing.size()); ++i)
            problem(rowName(missing[i].dataPage, missing[i].dataRow) + " has no entry with its key");
        for (std::size_t i = 0; i < std::min(kShown, stray.size()); ++i)
            problem("an entry for " + rowName(stray[i].dataPage, stray[i].dataRow) +
                    " matches no row with that key");
        if (missing.size() + stray.size() > 2 * kShown)
            problem(std::to_string(missing.size()) + " rows without entries and " + std::to_string(stray.size()) +
                    " entries without rows in all");
    }

    void checkGlobalMap(std::uint32_t filePages)
    {
        const RowBytes row = readRow(m_pages, kGlobalUsageMap.page, kGlobalUsageMap.row, "the global usage map");
        const Bytes b = row.bytes;
        if (b.u8(usagemap::kKind) != usagemap::kInline)
            return;  // a reference global map: not written by this engine, not checked
        const std::uint32_t first = b.u32(usagemap::kStartPage);
        const std::size_t bits = (b.size() - usagemap::kInlineBits) * 8;
        auto isFree = [&](std::uint32_t p) {
            if (p < first || p - first >= bits)
                return p >= filePages;
            const std::uint32_t k = p - first;
            return ((b.data()[usagemap::kInlineBits + k / 8] >> (k % 8)) & 1) != 0;
        };
        for (std::uint32_t p : m_inUse)
            if (p < filePages && isFree(p))
                problem("page " + std::to_string(p) + " is in use but marked free");
        for (std::uint32_t p = std::max(first, filePages); p - first < bits; ++p)
            if (!isFree(p)) {
                problem("page " + std::to_string(p) + " lies past the end of the file but is marked in use");
                break;
            }
    }

    Database& m_db;
    PageCache& m_pages;
    std::string m_where;
    std::vector<std::string> m_problems;
    std::map<std::uint32_t, std::uint32_t> m_dataPageOwner;
    std::set<std::uint32_t> m_inUse;
};

}  // namespace

std::vector<std::string> checkStructure(Database& db) { return StructureChecker(db).run(); }

}  // namespace jet
