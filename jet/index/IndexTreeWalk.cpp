// IndexTree::validate: the full walk that checks every structural rule of an
// index tree, for tests and for the database checker.

#include "jet/index/IndexTree.h"

#include "jet/Error.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace jet {

namespace {

constexpr int kMaxDepth = 32;

[[noreturn]] void broken(uint32_t page, const std::string& what)
{
    throw Error(err::kCorrupt, "index page " + std::to_string(page) + " is damaged: " + what).withPage(page);
}

struct LevelPage {
    uint32_t page;
    uint32_t parent;
    uint32_t prev;
    uint32_t next;
};

class Walker {
public:
    Walker(IndexPageStore& store, uint32_t root, const IndexRules& rules, IndexTreeSummary& summary)
        : m_store(store), m_root(root), m_rules(rules), m_summary(summary) {}

    void run()
    {
        const IndexPage root = IndexPage::decode(m_store.read(m_root), m_root);
        m_tdef = root.tdefPage;
        walk(m_root, 0, 0);
        checkLinks();
        m_summary.depth = m_leafDepth + 1;
    }

private:
    std::optional<IndexEntry> walk(uint32_t n, int depth, uint32_t parent)
    {
        if (depth >= kMaxDepth)
            broken(parent, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
        if (n == 0)
            broken(parent, "a child reference is page 0");
        if (!m_seen.insert(n).second)
            broken(n, "the tree reaches it twice");
        const IndexPage p = IndexPage::decode(m_store.read(n), n);
        m_summary.pages.push_back(n);
        if (p.tdefPage != m_tdef)
            broken(n, "it belongs to the table at page " + std::to_string(p.tdefPage) + ", the root to " +
                          std::to_string(m_tdef));
        if (m_levels.size() <= static_cast<std::size_t>(depth))
            m_levels.resize(static_cast<std::size_t>(depth) + 1);
        m_levels[static_cast<std::size_t>(depth)].push_back({n, parent, p.prevPage, p.nextPage});

        if (p.leaf)
            return leaf(n, p, depth);

        ++m_summary.nodeCount;
        if (p.childTailPage != 0 && p.entries.empty())
            broken(n, "a child tail without entries");
        if (p.childTailPage == 0 && p.entries.size() != 1)
            broken(n, std::to_string(p.entries.size()) + " entries and no child tail");
        for (std::size_t i = 0; i < p.entries.size(); ++i) {
            const IndexEntry& e = p.entries[i];
            const auto last = walk(e.childPage, depth + 1, n);
            if (!last || !sameEntry(*last, e))
                broken(n, "entry " + std::to_string(i + 1) + " differs from the last entry of page " +
                              std::to_string(e.childPage));
        }
        if (p.childTailPage != 0)
            return walk(p.childTailPage, depth + 1, n);
        IndexEntry last = p.entries.back();
        last.childPage = 0;
        return last;
    }

    std::optional<IndexEntry> leaf(uint32_t n, const IndexPage& p, int depth)
    {
        ++m_summary.leafCount;
        if (p.childTailPage != 0)
            broken(n, "a leaf with a child tail");
        if (m_leafDepth < 0)
            m_leafDepth = depth;
        else if (m_leafDepth != depth)
            broken(n, "a leaf at depth " + std::to_string(depth) + ", others at " + std::to_string(m_leafDepth));
        if (p.entries.empty()) {
            if (n != m_root)
                broken(n, "an empty leaf below a node");
            return std::nullopt;
        }
        for (const IndexEntry& e : p.entries) {
            if (!m_summary.entries.empty()) {
                const IndexEntry& before = m_summary.entries.back();
                if (compareEntries(before, e) >= 0)
                    broken(n, "entries out of order");
                if (m_rules.unique && before.key == e.key && !allNull(e.key))
                    broken(n, "a unique index holds one key twice");
            }
            if (m_rules.ignoreNulls && allNull(e.key))
                broken(n, "an entry whose key columns are all null, in an index that ignores nulls");
            m_summary.entries.push_back(e);
        }
        return p.entries.back();
    }

    // Leaves form one chain in tree order. Node pages are linked to their
    // neighbours under the same parent; links across parents may be absent,
    // but when present they must agree both ways.
    void checkLinks() const
    {
        for (const auto& level : m_levels) {
            const bool leaves = &level == &m_levels.back();
            if (level.front().prev != 0)
                broken(level.front().page, "the first page of its level has a previous page");
            if (level.back().next != 0)
                broken(level.back().page, "the last page of its level has a next page");
            for (std::size_t i = 0; i + 1 < level.size(); ++i) {
                const LevelPage& a = level[i];
                const LevelPage& b = level[i + 1];
                const bool linked = a.next == b.page && b.prev == a.page;
                const bool cut = a.next == 0 && b.prev == 0;
                if (!linked && (leaves || a.parent == b.parent || !cut))
                    broken(a.page, "its next link (" + std::to_string(a.next) + ") and the previous link of page " +
                                       std::to_string(b.page) + " (" + std::to_string(b.prev) +
                                       ") disagree with the tree");
            }
        }
    }

    // Non-null columns start with flag 0x7F or 0x80; null ones are a lone
    // 0x00 or 0xFF.
    static bool allNull(const std::vector<uint8_t>& key)
    {
        return std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == 0x00 || b == 0xFF; });
    }

    IndexPageStore& m_store;
    uint32_t m_root;
    IndexRules m_rules;
    IndexTreeSummary& m_summary;
    uint32_t m_tdef = 0;
    int m_leafDepth = -1;
    std::set<uint32_t> m_seen;
    std::vector<std::vector<LevelPage>> m_levels;
};

}  // namespace

IndexTreeSummary IndexTree::validate(const IndexRules& rules) const
{
    IndexTreeSummary summary;
    Walker(m_store, m_root, rules, summary).run();
    return summary;
}

}  // namespace jet
