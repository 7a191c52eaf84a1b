/*
 * Stages one change to an index tree in memory and writes it all at once. load decodes each page
 * once into m_pages and rejects references to page 0, to provisional numbers and to pages of
 * another table; modify also marks a page dirty and checks a stored page before its first change.
 * insertAt and eraseAt change a leaf. settle then keeps, releases or splits that page, and
 * propagate carries the resulting Change up the search path. commit checks that every dirty page
 * fits, allocates real numbers for surviving new pages, renumbers references, writes, and only
 * then releases freed pages.
 */
#include "jet/index/IndexTreeEdit.h"

#include "jet/Error.h"
#include "jet/format/PutBytes.h"
#include "jet/index/IndexErrors.h"

#include <algorithm>
#include <string>

namespace jet {

namespace {

// Bounds every descent, so a node structure that loops ends in a damage error instead of running
// forever.
constexpr std::size_t kMaxDepth = 32;

[[noreturn]] void damaged(uint32_t page, const std::string& what)
{
    throw Error(err::kCorrupt, "index page " + std::to_string(page) + " is damaged: " + what).withPage(page);
}

// Reads a page link straight from a raw image at a byte offset, without decoding the page.
uint32_t linkAt(const IndexPageImage& image, std::size_t at) { return get32(image.data() + at); }

constexpr std::size_t kPrevAt = indexpage::kPrevPage;
constexpr std::size_t kNextAt = indexpage::kNextPage;

}  // namespace

// A cached page is returned as is, so each page is read and checked once per edit and later steps
// see earlier changes.
IndexPage& IndexTreeEdit::load(uint32_t n)
{
    auto it = m_pages.find(n);
    if (it != m_pages.end())
        return it->second;
    // Page 0 is never a real reference, and a provisional number missing from the cache belongs to
    // a page this edit released. Both are reported against the root.
    if (n == 0 || n >= kProvisionalBase)
        damaged(m_root, "the tree refers to page " + std::to_string(n));
    IndexPage decoded = IndexPage::decode(m_store.read(n), n);
    // Provisional numbers are ours alone; a stored page that uses them is damaged.
    const auto stored = [&](uint32_t ref) {
        if (ref >= kProvisionalBase)
            damaged(n, "it refers to page " + std::to_string(ref));
    };
    if (decoded.leaf && decoded.childTailPage != 0)
        damaged(n, "a leaf with a child tail");
    stored(decoded.prevPage);
    stored(decoded.nextPage);
    stored(decoded.childTailPage);
    for (const IndexEntry& e : decoded.entries)
        stored(e.childPage);
    // The page is cached before the table check. A non-root page is compared with the root's table
    // definition page, loading the root if needed, which also sets m_tdef for the message.
    IndexPage& p = m_pages.emplace(n, std::move(decoded)).first->second;
    if (n == m_root)
        m_tdef = p.tdefPage;
    else if (p.tdefPage != load(m_root).tdefPage)
        damaged(n, "it belongs to the table at page " + std::to_string(p.tdefPage) + ", the index's root to " +
                       std::to_string(m_tdef));
    return p;
}

IndexPage& IndexTreeEdit::modify(uint32_t n)
{
    IndexPage& p = load(n);
    // The check runs only when a page is first marked dirty, and never for provisional pages,
    // which this edit built itself.
    if (m_dirty.insert(n).second && n < kProvisionalBase)
        checkBeforeChange(n, p);
    return p;
}

// A stored page is checked the first time this edit changes it, while it is
// still as stored: the change inserts by key order and relinks neighbours,
// and either on a damaged page would bury the damage under new writes.
void IndexTreeEdit::checkBeforeChange(uint32_t n, const IndexPage& p)
{
    p.checkKeyOrder(n);
    checkSibling(n, p.leaf, p.prevPage, kNextAt, "previous");
    checkSibling(n, p.leaf, p.nextPage, kPrevAt, "next");
}

// The sibling's header only, as stored: same kind of page, linking back.
void IndexTreeEdit::checkSibling(uint32_t n, bool leaf, uint32_t sibling, std::size_t backLinkAt, const char* which)
{
    // A zero link means no sibling. The sibling is read as a raw image rather than loaded, so only
    // its header is checked and it is not cached.
    if (sibling == 0)
        return;
    const std::string named = std::string("its ") + which + " page " + std::to_string(sibling);
    if (sibling == n)
        damaged(n, named + " is itself");
    IndexPageImage image;
    try {
        image = m_store.read(sibling);
    } catch (const Error& e) {
        // Only a corrupt-page error from reading the sibling becomes damage on this page; any
        // other error passes through unchanged.
        if (e.number() != err::kCorrupt)
            throw;
        damaged(n, named + " cannot be read: " + e.description());
    }
    if (image[pagehdr::kType] != (leaf ? IndexPage::kLeafType : IndexPage::kNodeType))
        damaged(n, named + " is not an index " + (leaf ? "leaf" : "node"));
    // For the previous sibling, backLinkAt is its next link; for the next sibling, it is its prev
    // link. Either must point back at n.
    if (linkAt(image, backLinkAt) != n)
        damaged(n, named + " links back to page " + std::to_string(linkAt(image, backLinkAt)) +
                       ", not to this one");
}

uint32_t IndexTreeEdit::create(bool leaf, uint32_t tdefPage, const std::vector<IndexEntry>& items)
{
    // Provisional numbers count up from kProvisionalBase. The page is dirty from birth and
    // recorded in creation order, which is the order commit allocates in.
    const uint32_t n = m_nextProvisional++;
    IndexPage p;
    p.leaf = leaf;
    p.tdefPage = tdefPage;
    setItems(p, items);
    m_pages.emplace(n, std::move(p));
    m_dirty.insert(n);
    m_created.push_back(n);
    return n;
}

void IndexTreeEdit::release(uint32_t n)
{
    // A provisional page simply disappears and commit skips it; a stored page is released to the
    // store only after commit's writes.
    m_pages.erase(n);
    m_dirty.erase(n);
    if (n < kProvisionalBase)
        m_freed.push_back(n);
}

std::vector<IndexTreeEdit::Step> IndexTreeEdit::findPath(const IndexEntry& e)
{
    std::vector<Step> path;
    uint32_t n = m_root;
    for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
        const IndexPage& p = load(n);
        if (p.leaf) {
            path.push_back({n, 0});
            return path;
        }
        if (p.entries.empty() && p.childTailPage == 0)
            damaged(n, "node page without children");
        // Node entries copy the last entry of each child's subtree, so the first entry not before
        // e leads to the child that holds, or would hold, e. With entries sorting as 10 and 20
        // plus a tail, a search for 15 takes slot 1 and a search for 25 takes the tail.
        auto it = std::find_if(p.entries.begin(), p.entries.end(),
                               [&](const IndexEntry& x) { return compareEntries(x, e) >= 0; });
        const uint32_t here = n;
        int slot;
        if (it != p.entries.end()) {
            slot = static_cast<int>(it - p.entries.begin());
            n = it->childPage;
        } else if (p.childTailPage != 0) {
            slot = kTail;
            n = p.childTailPage;
        } else {
            // With no tail and e beyond every entry, the search goes to the last entry's child,
            // where e would be appended.
            slot = static_cast<int>(p.entries.size()) - 1;
            n = p.entries.back().childPage;
        }
        path.push_back({here, slot});
    }
    damaged(m_root, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
}

IndexEntry IndexTreeEdit::subtreeLast(uint32_t n)
{
    for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
        const IndexPage& p = load(n);
        if (p.leaf) {
            if (p.entries.empty())
                damaged(n, "empty leaf below a node");
            // Returns a copy of the rightmost leaf's last entry with childPage cleared, for the
            // caller to point at the subtree's top page.
            IndexEntry last = p.entries.back();
            last.childPage = 0;
            return last;
        }
        if (p.childTailPage != 0)
            n = p.childTailPage;
        else if (!p.entries.empty())
            n = p.entries.back().childPage;
        else
            damaged(n, "node page without children");
    }
    damaged(n, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
}

std::vector<IndexEntry> IndexTreeEdit::children(uint32_t n)
{
    const IndexPage& p = load(n);
    std::vector<IndexEntry> items = p.entries;
    // Turns the child tail into an explicit item carrying its subtree's last entry, so a node's
    // children form one list that setItems splits back into entries and tail.
    if (p.childTailPage != 0) {
        const uint32_t tail = p.childTailPage;
        IndexEntry t = subtreeLast(tail);
        t.childPage = tail;
        items.push_back(std::move(t));
    }
    return items;
}

void IndexTreeEdit::setItems(IndexPage& p, const std::vector<IndexEntry>& items)
{
    // A node with one item keeps it as an entry with no tail; with two or more items, the last
    // item's child becomes the tail.
    if (p.leaf || items.size() < 2) {
        p.entries = items;
        p.childTailPage = 0;
    } else {
        p.entries.assign(items.begin(), items.end() - 1);
        p.childTailPage = items.back().childPage;
    }
}

// Sized without building the page: a split tries many ranges of one list.
bool IndexTreeEdit::itemsFit(bool leaf, std::span<const IndexEntry> items)
{
    // A node's last item becomes its child tail and takes no entry.
    const auto entries = !leaf && items.size() >= 2 ? items.first(items.size() - 1) : items;
    // Bytes each entry needs beyond its key: 4 on a leaf, 8 on a node.
    const std::size_t extra = leaf ? 4 : 8;
    std::size_t plain = 0;
    for (const IndexEntry& e : entries)
        plain += e.key.size() + extra;
    if (plain <= IndexPage::kMaxEntryBytes)
        return true;
    // When the plain sum is too large, the prefix shared by every key is counted once instead of
    // once per entry. Three leaf entries with 10-byte keys sharing 6 bytes sum to 42 plain and 42
    // - 6 * 2 = 30 with the prefix.
    const std::vector<uint8_t>& first = entries.front().key;
    std::size_t prefix = first.size();
    for (std::size_t i = 1; i < entries.size() && prefix > 0; ++i) {
        const std::vector<uint8_t>& k = entries[i].key;
        const std::size_t limit = std::min(prefix, k.size());
        std::size_t n = 0;
        while (n < limit && k[n] == first[n])
            ++n;
        prefix = n;
    }
    return plain - prefix * (entries.size() - 1) <= IndexPage::kMaxEntryBytes;
}

std::vector<std::vector<IndexEntry>> IndexTreeEdit::partition(bool leaf, std::span<const IndexEntry> items)
{
    if (itemsFit(leaf, items))
        return {std::vector<IndexEntry>(items.begin(), items.end())};
    // A single item that fits on no page cannot be split any further.
    if (items.size() < 2)
        throw Error(err::kIndexKeyTooLong, "an index entry does not fit on an index page");
    const std::size_t extra = leaf ? 4 : 8;
    std::size_t total = 0;
    for (const IndexEntry& e : items)
        total += e.key.size() + extra;
    // k stops at the first item that brings the left part to at least half the total weight;
    // weights 10, 10, 10, 10 give k = 2. The clamp keeps both parts non-empty, and each part is
    // split again if it still does not fit.
    std::size_t k = 0;
    std::size_t left = 0;
    while (k < items.size() && left * 2 < total)
        left += items[k++].key.size() + extra;
    k = std::clamp<std::size_t>(k, 1, items.size() - 1);
    auto pieces = partition(leaf, items.first(k));
    auto right = partition(leaf, items.subspan(k));
    pieces.insert(pieces.end(), std::make_move_iterator(right.begin()), std::make_move_iterator(right.end()));
    return pieces;
}

// Node pages are linked only to siblings under the same parent (as Jackcess
// writes them), so children that now belong to different parents lose the
// link between them. Leaves stay in one chain.
void IndexTreeEdit::cutChildLinks(const std::vector<std::vector<IndexEntry>>& pieces)
{
    // Only the last child of one piece and the first child of the next lose their mutual link.
    // Both are on one level, so checking one for being a leaf decides the pair.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const uint32_t a = pieces[i].back().childPage;
        const uint32_t b = pieces[i + 1].front().childPage;
        if (load(a).leaf)
            continue;
        modify(a).nextPage = 0;
        modify(b).prevPage = 0;
    }
}

IndexTreeEdit::Change IndexTreeEdit::settle(uint32_t n, bool lastChanged)
{
    IndexPage& p = modify(n);
    const bool isRoot = n == m_root;
    // An empty root stays in place and becomes an empty leaf. Any other empty page is unlinked
    // from its siblings and released, and its parent is told it left the tree.
    if (p.entries.empty() && p.childTailPage == 0) {
        if (isRoot) {
            p.leaf = true;
            return {lastChanged, false, {}};
        }
        const uint32_t prev = p.prevPage;
        const uint32_t next = p.nextPage;
        if (prev != 0)
            modify(prev).nextPage = next;
        if (next != 0)
            modify(next).prevPage = prev;
        release(n);
        return {false, true, {}};
    }
    // A page that fits needs nothing more; its parent only learns whether the subtree's last entry
    // changed.
    if (p.fits())
        return {lastChanged, false, {}};

    const bool leaf = p.leaf;
    const uint32_t tdef = p.tdefPage;
    const std::vector<IndexEntry> nodeItems = leaf ? std::vector<IndexEntry>{} : children(n);
    const auto pieces = partition(leaf, leaf ? std::span<const IndexEntry>(p.entries) : nodeItems);
    const auto entryFor = [](const std::vector<IndexEntry>& piece, uint32_t page) {
        IndexEntry e = piece.back();
        e.childPage = page;
        return e;
    };

    if (isRoot) {
        // The root keeps its page number: its contents move one level down.
        std::vector<IndexEntry> rootItems;
        uint32_t prev = 0;
        // Each piece becomes a new page, chained left to right with the first having no previous
        // sibling. New pages are already dirty, so load is enough.
        for (const auto& piece : pieces) {
            const uint32_t m = create(leaf, tdef, piece);
            load(m).prevPage = prev;
            if (prev != 0)
                load(prev).nextPage = m;
            prev = m;
            rootItems.push_back(entryFor(piece, m));
        }
        if (!leaf)
            cutChildLinks(pieces);
        IndexPage& root = modify(n);
        root.leaf = false;
        setItems(root, rootItems);
        // The root now holds one item per piece and is settled again. With many pieces it can
        // itself be too full and push its contents down another level.
        return settle(n, lastChanged);
    }

    Change change{lastChanged, false, {}};
    uint32_t prev = p.prevPage;
    // Every piece but the last becomes a new page to n's left, chained between n's old previous
    // sibling and n. n keeps the last piece, so its next link stays.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const uint32_t m = create(leaf, tdef, pieces[i]);
        load(m).prevPage = prev;
        if (prev != 0)
            modify(prev).nextPage = m;
        prev = m;
        // The parent inserts these entries before n's own.
        change.newLeft.push_back(entryFor(pieces[i], m));
    }
    IndexPage& kept = modify(n);
    kept.prevPage = prev;
    load(prev).nextPage = n;
    setItems(kept, pieces.back());
    if (!leaf)
        cutChildLinks(pieces);
    return change;
}

void IndexTreeEdit::propagate(const std::vector<Step>& path, Change change)
{
    // Walks from the leaf's parent up to the root; path[level + 1] is the child whose Change is
    // being handled.
    for (std::size_t level = path.size() - 1; level-- > 0;) {
        const uint32_t n = path[level].page;
        const int slot = path[level].slot;
        const uint32_t child = path[level + 1].page;

        // When no page was added or removed below, the parent at most refreshes its copy of the
        // child's last entry, and does nothing once that entry stays the same.
        if (!change.removed && change.newLeft.empty()) {
            if (!change.lastChanged)
                return;
            // A tail has no stored copy, but this node's subtree now ends differently too, so the
            // same change carries on upward.
            if (slot == kTail)
                continue;  // the node's bytes stay; its subtree's end moved
            IndexPage& p = modify(n);
            // The refreshed copy changes this node's own end only if it is the node's last entry
            // and there is no tail. settle may still split the node, since the new copy can be
            // longer.
            const bool wasLast = p.childTailPage == 0 && static_cast<std::size_t>(slot) + 1 == p.entries.size();
            IndexEntry e = subtreeLast(child);
            e.childPage = child;
            modify(n).entries.at(static_cast<std::size_t>(slot)) = std::move(e);
            change = settle(n, wasLast);
            continue;
        }

        const IndexPage& p = load(n);
        std::vector<IndexEntry> items = p.entries;
        if (p.childTailPage != 0) {
            const uint32_t tail = p.childTailPage;
            // When the changed child is the tail, its placeholder is overwritten or erased below,
            // so the subtree of a possibly released page is never read.
            IndexEntry t = tail == child ? IndexEntry{} : subtreeLast(tail);
            t.childPage = tail;
            items.push_back(std::move(t));
        }
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const IndexEntry& x) { return x.childPage == child; });
        if (it == items.end())
            damaged(n, "no entry for child page " + std::to_string(child));
        // Erasing the last child, or refreshing it after its end moved, changes this node's end.
        // Inserting new pages to its left never does.
        const bool wasLast = it + 1 == items.end();
        if (change.removed) {
            items.erase(it);
        } else {
            IndexEntry e = subtreeLast(child);
            e.childPage = child;
            *it = std::move(e);
            // The new left pages' entries go in just before the refreshed child entry, which keeps
            // key order.
            items.insert(it, change.newLeft.begin(), change.newLeft.end());
        }
        setItems(modify(n), items);
        change = settle(n, wasLast && (change.removed || change.lastChanged));
    }
}

void IndexTreeEdit::insertAt(const std::vector<Step>& path, std::size_t pos, IndexEntry e)
{
    const uint32_t leaf = path.back().page;
    IndexPage& p = modify(leaf);
    // Appending at the leaf's end makes the new entry the subtree's last, so parents must update
    // their copies.
    const bool last = pos == p.entries.size();
    p.entries.insert(p.entries.begin() + static_cast<std::ptrdiff_t>(pos), std::move(e));
    propagate(path, settle(leaf, last));
}

void IndexTreeEdit::eraseAt(const std::vector<Step>& path, std::size_t pos)
{
    const uint32_t leaf = path.back().page;
    IndexPage& p = modify(leaf);
    // Removing the final entry changes the leaf's last entry in the same way.
    const bool last = pos + 1 == p.entries.size();
    p.entries.erase(p.entries.begin() + static_cast<std::ptrdiff_t>(pos));
    propagate(path, settle(leaf, last));
}

void IndexTreeEdit::commit()
{
    // Every page is checked before any allocation, so a page that is still too full stops the
    // commit before anything is allocated or written.
    for (uint32_t n : m_dirty) {
        if (!m_pages.at(n).fits())
            damaged(n, "entries left over after a split");
    }
    std::map<uint32_t, uint32_t> real;
    // Real pages are allocated, in creation order, only for new pages still alive; released ones
    // need none.
    for (uint32_t n : m_created) {
        if (m_pages.count(n))
            real[n] = m_store.allocate();
    }
    const auto number = [&](uint32_t x) { return x >= kProvisionalBase ? real.at(x) : x; };

    std::vector<std::pair<uint32_t, IndexPageImage>> out;
    const auto encode = [&](uint32_t n) {
        // Without new pages there is no provisional number to replace, and
        // the page is encoded as it stands rather than copied entry by entry.
        if (m_created.empty()) {
            out.emplace_back(n, m_pages.at(n).encode(n));
            return;
        }
        // Renumbered where it stands: the edit ends with this commit.
        IndexPage& p = m_pages.at(n);
        p.prevPage = number(p.prevPage);
        p.nextPage = number(p.nextPage);
        p.childTailPage = number(p.childTailPage);
        for (IndexEntry& e : p.entries)
            e.childPage = number(e.childPage);
        out.emplace_back(number(n), p.encode(number(n)));
    };
    // Every image is built before the first write: new pages first, then changed stored pages.
    for (uint32_t n : m_created) {
        if (m_pages.count(n))
            encode(n);
    }
    for (uint32_t n : m_dirty) {
        if (n < kProvisionalBase)
            encode(n);
    }
    for (const auto& [n, image] : out)
        m_store.write(n, image);
    // Freed pages are released only after all writes.
    for (uint32_t n : m_freed)
        m_store.release(n);
    m_dirty.clear();
    m_created.clear();
    m_freed.clear();
}

}  // namespace jet
