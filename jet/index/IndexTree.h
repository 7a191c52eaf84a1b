#pragma once
// One index as a B+-tree of index pages: entries are kept in key order in a
// doubly linked chain of leaves; node pages hold, per child, a copy of the
// last entry of that child's subtree, except that the rightmost of two or
// more children is referenced only by the node's child tail. The root page
// number never changes: a full root moves its contents down a level.
//
// insert and remove do all their reading and checking first, compute every
// changed page in memory, and only then allocate and write, so a rejected
// change leaves the store untouched.

#include "jet/index/IndexEntry.h"
#include "jet/index/IndexKey.h"
#include "jet/index/IndexPageStore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jet {

struct IndexRules {
    bool unique = false;       // unique or primary key: no two equal keys unless all null
    bool ignoreNulls = false;  // rows whose key columns are all null get no entry
    bool required = false;     // required or primary key: no null key column

    // From a real index's flag byte (0x01 unique, 0x02 ignore nulls,
    // 0x08 required) and whether a primary key uses it.
    static IndexRules fromFlags(uint8_t flags, bool primaryKey)
    {
        return {primaryKey || (flags & 0x01) != 0, (flags & 0x02) != 0, primaryKey || (flags & 0x08) != 0};
    }
};

struct IndexTreeSummary {
    std::vector<IndexEntry> entries;  // leaf entries in index order
    std::vector<uint32_t> pages;      // every page of the tree, root first
    std::size_t leafCount = 0;
    std::size_t nodeCount = 0;
    int depth = 0;                    // 1 for a tree that is a single leaf
};

class IndexTree {
public:
    // Longest key accepted, so that any three entries share a node page.
    static constexpr std::size_t kMaxKeyBytes = IndexPage::kMaxEntryBytes / 3 - 8;

    IndexTree(IndexPageStore& store, uint32_t rootPage) : m_store(store), m_root(rootPage) {}

    // Writes an empty index (a root leaf without entries) to rootPage.
    static void writeEmptyRoot(IndexPageStore& store, uint32_t rootPage, uint32_t tdefPage);

    // Throws what insert would throw, without changing anything.
    void checkInsert(const IndexKey& key, uint32_t dataPage, uint8_t dataRow, const IndexRules& rules) const;
    // Adds the entry for a row. Returns false when ignore-nulls leaves the row
    // out. Throws jet::Error: err::kDuplicateKey, err::kIndexNull,
    // err::kIndexKeyTooLong, or err::kCorrupt (naming the page) for a damaged
    // tree or an entry the index already holds; every page it changes is
    // checked first (entries in key order, sibling links that agree).
    bool insert(const IndexKey& key, uint32_t dataPage, uint8_t dataRow, const IndexRules& rules);
    // insert through decoding and re-encoding every page it changes: what
    // insert falls back to, and the result its in-place path must equal.
    bool insertByRewrite(const IndexKey& key, uint32_t dataPage, uint8_t dataRow, const IndexRules& rules);
    // Removes the entry of a row. Returns false when ignore-nulls gave the row
    // no entry. Throws jet::Error (err::kCorrupt) when the entry is missing.
    bool remove(const IndexKey& key, uint32_t dataPage, uint8_t dataRow, const IndexRules& rules);
    // Moves a row's entry to its new key and place in one change (an edited
    // key column, or a row moved to another page). The new entry is checked
    // with the row's old entry already gone, so a row never collides with
    // itself; on any failure nothing is written.
    void replace(const IndexKey& oldKey, uint32_t oldPage, uint8_t oldRow, const IndexKey& newKey,
                 uint32_t newPage, uint8_t newRow, const IndexRules& rules);
    // Throws what replace would throw, without changing anything. Checking
    // every index of a table first lets an edit touch none when one refuses.
    void checkReplace(const IndexKey& oldKey, uint32_t oldPage, uint8_t oldRow, const IndexKey& newKey,
                      uint32_t newPage, uint8_t newRow, const IndexRules& rules) const;

    // The entries whose key bytes equal key, in index order (row order).
    std::vector<IndexEntry> lookup(const IndexKey& key) const;

    // Walks the whole tree and throws jet::Error (err::kCorrupt, naming the
    // page) at the first broken rule: entries out of order, leaf chain
    // links that disagree with the tree, node entries that differ from their
    // child's last entry, misplaced child tails, empty non-root pages, a page
    // reached twice, pages of another table. With rules, also a repeated key
    // in a unique index and an all-null key where nulls are ignored.
    IndexTreeSummary validate(const IndexRules& rules = {}) const;

private:
    IndexPageStore& m_store;
    uint32_t m_root;
};

}  // namespace jet
