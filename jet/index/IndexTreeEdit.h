#pragma once
// One change to an index tree, staged in memory: pages are read and decoded
// once, modified here, and new pages get provisional numbers. commit() then
// allocates real pages, renumbers the references, and writes everything.
// Nothing reaches the store before commit(), so a failed check anywhere
// earlier leaves the index as it was. Every stored page is checked before its
// first change (entries in key order, sibling links that agree), so that a
// change never builds on a damaged page.

#include "jet/index/IndexPage.h"
#include "jet/index/IndexPageStore.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace jet {

class IndexTreeEdit {
public:
    // One page on the way from the root to a leaf, with the slot of the
    // node entry taken (kTail for the child tail).
    struct Step {
        uint32_t page;
        int slot;
    };
    static constexpr int kTail = -1;
    // Above every real page number (a file has at most 2^19 pages).
    static constexpr uint32_t kProvisionalBase = 0x80000000u;

    IndexTreeEdit(IndexPageStore& store, uint32_t root) : m_store(store), m_root(root) {}

    // The pages a search for e passes through, ending with the leaf.
    std::vector<Step> findPath(const IndexEntry& e);
    const IndexPage& page(uint32_t n) { return load(n); }
    // Checks a page the edit is about to change, before anything else reads
    // around it (the checks run once per page, also from the changes below).
    void prepareChange(uint32_t n) { modify(n); }

    // Leaf changes at a position of the path's leaf, with every consequence
    // up to the root: parent entries, splits, freed pages.
    void insertAt(const std::vector<Step>& path, std::size_t pos, IndexEntry e);
    void eraseAt(const std::vector<Step>& path, std::size_t pos);

    // Writes the change; the edit is spent afterwards.
    void commit();

private:
    // What happened to one page, for its parent to react to.
    struct Change {
        bool lastChanged = false;          // the subtree now ends with another entry
        bool removed = false;              // the page left the tree
        std::vector<IndexEntry> newLeft;   // node entries of new pages before it
    };

    IndexPage& load(uint32_t n);
    IndexPage& modify(uint32_t n);
    void checkBeforeChange(uint32_t n, const IndexPage& p);
    void checkSibling(uint32_t n, bool leaf, uint32_t sibling, std::size_t backLinkAt, const char* which);
    uint32_t create(bool leaf, uint32_t tdefPage, const std::vector<IndexEntry>& items);
    void release(uint32_t n);

    IndexEntry subtreeLast(uint32_t n);
    std::vector<IndexEntry> children(uint32_t n);
    static void setItems(IndexPage& p, const std::vector<IndexEntry>& items);
    static bool itemsFit(bool leaf, std::span<const IndexEntry> items);
    std::vector<std::vector<IndexEntry>> partition(bool leaf, std::span<const IndexEntry> items);
    void cutChildLinks(const std::vector<std::vector<IndexEntry>>& pieces);
    Change settle(uint32_t n, bool lastChanged);
    void propagate(const std::vector<Step>& path, Change change);

    IndexPageStore& m_store;
    uint32_t m_root;
    uint32_t m_tdef = 0;
    std::map<uint32_t, IndexPage> m_pages;
    std::set<uint32_t> m_dirty;
    std::vector<uint32_t> m_created;
    std::vector<uint32_t> m_freed;
    uint32_t m_nextProvisional = kProvisionalBase;
};

}  // namespace jet
