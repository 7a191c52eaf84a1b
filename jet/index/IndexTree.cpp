/*
 * Carries out index changes and lookups through a staged edit. Each change builds an IndexTreeEdit
 * over the store and stages its work with stageInsert or stageRemove, which read, check and alter
 * pages only inside the edit; then it commits. The check methods stage the same work and never
 * commit, so they throw what the change would throw while only reading. insert tries insertInPlace
 * first and falls back to the rewrite. lookup finds where a key's run of entries starts and
 * follows the leaf chain from there.
 */
#include "jet/index/IndexTree.h"

#include "jet/Error.h"
#include "jet/index/IndexErrors.h"
#include "jet/index/IndexInPlaceInsert.h"
#include "jet/index/IndexTreeEdit.h"

#include <algorithm>
#include <set>
#include <string>

namespace jet {

namespace {

// Highest data page an entry may point to; checkEntry refuses any larger page with kUnsupported.
constexpr uint32_t kMaxDataPage = 0xFFFFFF;

std::string rowName(uint32_t page, uint8_t row)
{
    return "row " + std::to_string(row) + " of page " + std::to_string(page);
}

// Checks run in a fixed order, so the first broken rule decides the error: a key with no columns,
// then a key over kMaxKeyBytes (one byte over gives kIndexKeyTooLong), then a data page above
// kMaxDataPage.
void checkEntry(const IndexKey& key, uint32_t dataPage)
{
    if (key.columnCount() == 0)
        throw Error(err::kTypeMismatch, "an index key needs at least one column");
    if (key.bytes().size() > IndexTree::kMaxKeyBytes)
        throw Error(err::kIndexKeyTooLong, "the index key of " + std::to_string(key.bytes().size()) +
                                               " bytes is longer than the " +
                                               std::to_string(IndexTree::kMaxKeyBytes) + " an index can hold");
    if (dataPage > kMaxDataPage)
        throw Error(err::kUnsupported, "page " + std::to_string(dataPage) + " is beyond an index's reach");
}

IndexEntry makeEntry(const IndexKey& key, uint32_t dataPage, uint8_t dataRow)
{
    checkEntry(key, dataPage);
    IndexEntry e;
    e.key = key.bytes();
    e.dataPage = dataPage;
    e.dataRow = dataRow;
    return e;
}

// Binary search under compareEntries for the first entry not ordered before e. It relies on the
// leaf's entries being in order, which the edit checks on a page's first change.
std::size_t lowerBound(const IndexPage& leaf, const IndexEntry& e)
{
    auto it = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), e,
                               [](const IndexEntry& a, const IndexEntry& b) { return compareEntries(a, b) < 0; });
    return static_cast<std::size_t>(it - leaf.entries.begin());
}

// Checks the new entry against the rules and its neighbours, which may sit on
// the adjacent leaves; returns its position in the path's leaf.
std::size_t checkedPosition(IndexTreeEdit& edit, const std::vector<IndexTreeEdit::Step>& path,
                            const IndexEntry& e, const IndexKey& key, const IndexRules& rules)
{
    const IndexPage& leaf = edit.page(path.back().page);
    const std::size_t pos = lowerBound(leaf, e);
    // An entry equal to e (same key and row, per sameEntry) means the row is already indexed. This
    // is reported as damage naming the leaf, not as a duplicate key.
    if (pos < leaf.entries.size() && sameEntry(leaf.entries[pos], e))
        throw Error(err::kCorrupt, "index page " + std::to_string(path.back().page) +
                                       " is damaged: it already holds an entry for " + rowName(e.dataPage, e.dataRow))
                  .withPage(path.back().page);
    // All-null keys may repeat even in a unique index, so only other keys look for a twin.
    if (!rules.unique || key.allNull())
        return pos;

    // Equal keys sit together in entry order, so a twin can only be the entry just before pos or
    // the one at pos. At either edge of the leaf, that neighbour is the previous leaf's last entry
    // or the next leaf's first.
    const IndexEntry* before = nullptr;
    const IndexEntry* after = nullptr;
    if (pos > 0) {
        before = &leaf.entries[pos - 1];
    } else if (leaf.prevPage != 0) {
        const IndexPage& prev = edit.page(leaf.prevPage);
        if (!prev.entries.empty())
            before = &prev.entries.back();
    }
    if (pos < leaf.entries.size()) {
        after = &leaf.entries[pos];
    } else if (leaf.nextPage != 0) {
        const IndexPage& next = edit.page(leaf.nextPage);
        if (!next.entries.empty())
            after = &next.entries.front();
    }
    const IndexEntry* twin = before && before->key == e.key ? before : after && after->key == e.key ? after : nullptr;
    if (twin)
        throw Error(err::kDuplicateKey, "the unique index already holds this key, for " +
                                            rowName(twin->dataPage, twin->dataRow));
    return pos;
}

void checkNulls(const IndexKey& key, const IndexRules& rules)
{
    if (rules.required && key.anyNull())
        throw Error(err::kIndexNull, "a column of a required index key is null");
}

// The staged halves of every change: they read, check and change pages in
// the edit only; the caller commits or drops it.
bool stageInsert(IndexTreeEdit& edit, const IndexKey& key, uint32_t dataPage, uint8_t dataRow,
                 const IndexRules& rules)
{
    // Null rules and entry checks come before the ignoreNulls skip, so a row that is skipped must
    // still pass them. The skip returns false without touching a page.
    checkNulls(key, rules);
    IndexEntry e = makeEntry(key, dataPage, dataRow);
    if (rules.ignoreNulls && key.allNull())
        return false;
    const auto path = edit.findPath(e);
    // The leaf is checked and marked for change before checkedPosition searches it and reads its
    // neighbours. This way the search never runs over a leaf whose order is unverified.
    edit.prepareChange(path.back().page);
    const std::size_t pos = checkedPosition(edit, path, e, key, rules);
    edit.insertAt(path, pos, std::move(e));
    return true;
}

bool stageRemove(IndexTreeEdit& edit, const IndexKey& key, uint32_t dataPage, uint8_t dataRow,
                 const IndexRules& rules)
{
    // Removal makes no null check, but the entry must still be one that checkEntry accepts.
    const IndexEntry e = makeEntry(key, dataPage, dataRow);
    if (rules.ignoreNulls && key.allNull())
        return false;
    const auto path = edit.findPath(e);
    edit.prepareChange(path.back().page);
    const IndexPage& leaf = edit.page(path.back().page);
    const std::size_t pos = lowerBound(leaf, e);
    if (pos == leaf.entries.size() || !sameEntry(leaf.entries[pos], e))
        throw Error(err::kCorrupt, "index page " + std::to_string(path.back().page) +
                                       " is damaged: it has no entry for " + rowName(dataPage, dataRow))
                  .withPage(path.back().page);
    edit.eraseAt(path, pos);
    return true;
}

}  // namespace

void IndexTree::writeEmptyRoot(IndexPageStore& store, uint32_t rootPage, uint32_t tdefPage)
{
    IndexPage root;
    root.leaf = true;
    root.tdefPage = tdefPage;
    store.write(rootPage, root.encode(rootPage));
}

void IndexTree::checkInsert(const IndexKey& key, uint32_t dataPage, uint8_t dataRow, const IndexRules& rules) const
{
    // The edit is never committed, so whatever it staged is dropped and the store is only read.
    IndexTreeEdit edit(m_store, m_root);
    stageInsert(edit, key, dataPage, dataRow, rules);
}

bool IndexTree::insert(const IndexKey& key, uint32_t dataPage, uint8_t dataRow, const IndexRules& rules)
{
    // These are the checks stageInsert makes, run first so that insertInPlace only sees entries
    // that pass them. Errors then come in the same order on either path.
    checkNulls(key, rules);
    checkEntry(key, dataPage);
    if (rules.ignoreNulls && key.allNull())
        return false;
    // The last argument says whether this entry must be unique; it is false for an all-null key. A
    // false result hands the whole change to the rewrite.
    if (insertInPlace(m_store, m_root, key.bytes(), dataPage, dataRow, rules.unique && !key.allNull()))
        return true;
    return insertByRewrite(key, dataPage, dataRow, rules);
}

bool IndexTree::insertByRewrite(const IndexKey& key, uint32_t dataPage, uint8_t dataRow, const IndexRules& rules)
{
    IndexTreeEdit edit(m_store, m_root);
    const bool inserted = stageInsert(edit, key, dataPage, dataRow, rules);
    // Commit is reached only when staging did not throw. When the row was skipped, nothing is
    // dirty and commit writes nothing.
    edit.commit();
    return inserted;
}

bool IndexTree::remove(const IndexKey& key, uint32_t dataPage, uint8_t dataRow, const IndexRules& rules)
{
    IndexTreeEdit edit(m_store, m_root);
    const bool removed = stageRemove(edit, key, dataPage, dataRow, rules);
    edit.commit();
    return removed;
}

void IndexTree::checkReplace(const IndexKey& oldKey, uint32_t oldPage, uint8_t oldRow, const IndexKey& newKey,
                             uint32_t newPage, uint8_t newRow, const IndexRules& rules) const
{
    // Removing first in the same edit means the insert's uniqueness check no longer sees the row's
    // own old entry.
    IndexTreeEdit edit(m_store, m_root);
    stageRemove(edit, oldKey, oldPage, oldRow, rules);
    stageInsert(edit, newKey, newPage, newRow, rules);
}

void IndexTree::replace(const IndexKey& oldKey, uint32_t oldPage, uint8_t oldRow, const IndexKey& newKey,
                        uint32_t newPage, uint8_t newRow, const IndexRules& rules)
{
    IndexTreeEdit edit(m_store, m_root);
    stageRemove(edit, oldKey, oldPage, oldRow, rules);
    stageInsert(edit, newKey, newPage, newRow, rules);
    // One commit writes both halves, so the row is never left with no entry or with two.
    edit.commit();
}

std::vector<IndexEntry> IndexTree::lookup(const IndexKey& key) const
{
    // The smallest entry with this key has row pointer (0, 0); equal keys
    // may run on into the following leaves.
    IndexTreeEdit edit(m_store, m_root);
    const IndexEntry first{key.bytes(), 0, 0, 0};
    // The search for the run's smallest possible entry ends on the leaf where the run starts, and
    // lowerBound gives its first position there.
    uint32_t page = edit.findPath(first).back().page;
    std::size_t pos = lowerBound(edit.page(page), first);
    std::vector<IndexEntry> found;
    // Pages already visited stop the walk, so a leaf chain that loops back ends the lookup with
    // the entries found so far.
    std::set<uint32_t> seen;
    while (page != 0 && seen.insert(page).second) {
        const IndexPage& leaf = edit.page(page);
        if (!leaf.leaf)
            throw Error(err::kCorrupt, "index page " + std::to_string(page) + " is damaged: a node in the leaf chain").withPage(page);
        for (; pos < leaf.entries.size(); ++pos) {
            // Leaves are in key order, so the first different key ends the run; a run reaching a
            // leaf's end continues at the start of the next leaf.
            if (leaf.entries[pos].key != first.key)
                return found;
            found.push_back(leaf.entries[pos]);
        }
        page = leaf.nextPage;
        pos = 0;
    }
    return found;
}

}  // namespace jet
