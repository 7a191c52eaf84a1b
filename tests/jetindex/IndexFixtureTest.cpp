// Reads the indexes of files written by an independent engine page by page
// and checks them against the keys our encoders give for the rows the files
// are known to hold: this cross-checks the page decoder, the key encoders and
// the tree walk at once.

#include "IndexTestSupport.h"
#include "MemoryIndexPageStore.h"

#include "jet/index/IndexKey.h"
#include "jet/index/IndexTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

using jet::IndexKey;
using jet::IndexTree;
using jet::IndexTreeSummary;

namespace {

using KeySet = std::multiset<std::vector<uint8_t>>;

// A tree found in a file: its root page, the TDEF page named in the root's header, and validate's
// summary. keys() collects the entry keys into a multiset, so comparisons ignore order but still
// count duplicates.
struct FoundTree {
    uint32_t root = 0;
    uint32_t tdef = 0;
    IndexTreeSummary summary;
    KeySet keys() const
    {
        KeySet out;
        for (const auto& e : summary.entries)
            out.insert(e.key);
        return out;
    }
};

// Loads a test data file whole into a MemoryIndexPageStore, where page n holds the file's bytes
// from n × 4096 onward. findTrees then locates every index tree in it.
class FileIndexes {
public:
    // The store is built with 0 pages here because the page count is not known until the file has
    // been read; it is replaced below.
    explicit FileIndexes(const std::string& name) : store(0)
    {
        std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that is empty or does not end on a page boundary is rejected rather than partly
        // loaded.
        if (bytes.empty() || bytes.size() % jet::kPageSize != 0)
            throw std::runtime_error("cannot read " + name);
        pageCount = static_cast<uint32_t>(bytes.size() / jet::kPageSize);
        store = MemoryIndexPageStore(pageCount);  // new pages go after the file's end
        for (uint32_t n = 0; n < pageCount; ++n)
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(n) * 4096, 4096, store.pages[n].begin());
        findTrees();
    }

    // Every entry points at a live row of a data page of the index's table,
    // and no two entries at the same row.
    void expectRowPointersValid(const FoundTree& t) const
    {
        // Holds each (data page, row) pair seen so far, to catch two entries that point at one
        // row.
        std::set<std::pair<uint32_t, uint8_t>> rows;
        for (const auto& e : t.summary.entries) {
            ASSERT_LT(e.dataPage, pageCount);
            const auto& page = store.pages.at(e.dataPage);
            EXPECT_EQ(page[0], 0x01) << "page " << e.dataPage;
            // Bytes 4–6 of a data page hold, little-endian, the TDEF page of its table, which must
            // be the TDEF page named by the index's root.
            EXPECT_EQ(page[4] | (page[5] << 8) | (page[6] << 16), static_cast<int>(t.tdef));
            // Bytes 12–13 hold the page's row count, and the row slots follow from byte 14, two
            // bytes each. Row r's slot is therefore at 14 + 2r; for example, row 3 reads bytes 20
            // and 21.
            const int rowCount = page[12] | (page[13] << 8);
            ASSERT_LT(e.dataRow, rowCount);
            const int slot = page[14 + 2 * e.dataRow] | (page[15 + 2 * e.dataRow] << 8);
            EXPECT_EQ(slot & 0x8000, 0) << "deleted row " << int(e.dataRow) << " of page " << e.dataPage;
            // insert's second member is false when the pair was already in the set, meaning two
            // entries point at one row.
            EXPECT_TRUE(rows.insert({e.dataPage, e.dataRow}).second) << "two entries for one row";
        }
    }

    MemoryIndexPageStore store;
    uint32_t pageCount = 0;
    std::vector<FoundTree> trees;
    std::set<uint32_t> indexPages;

private:
    // The first pass collects the index pages and every page that some index page points to: entry
    // children, the tail child of a non-leaf page, and both sibling links of a leaf. The second
    // pass treats each index page that nothing points to as a root and validates the tree under
    // it.
    void findTrees()
    {
        std::set<uint32_t> children;
        for (const auto& [n, image] : store.pages) {
            // Only pages whose type byte is 0x03 or 0x04 and whose byte 1 is 0x01 count as index
            // pages; page 0 never does.
            if ((image[0] != 0x03 && image[0] != 0x04) || image[1] != 0x01 || n == 0)
                continue;
            indexPages.insert(n);
            const jet::IndexPage p = jet::IndexPage::decode(image, n);
            for (const auto& e : p.entries)
                children.insert(e.childPage);
            if (!p.leaf && p.childTailPage != 0)
                children.insert(p.childTailPage);
            if (p.leaf)
                for (uint32_t link : {p.prevPage, p.nextPage})
                    if (link != 0)
                        children.insert(link);
        }
        for (uint32_t n : indexPages) {
            if (children.count(n))
                continue;
            FoundTree t;
            t.root = n;
            // The tests read the summary's entries, pages, leaf count and depth.
            t.summary = IndexTree(store, n).validate();
            t.tdef = jet::IndexPage::decode(store.pages.at(n), n).tdefPage;
            trees.push_back(std::move(t));
        }
    }
};

struct ExpectedIndex {
    std::string table;
    std::string index;
    KeySet keys;
};

// Calls forEachRow with a callback that encodes each IndexKey it is given and adds the bytes to
// the set, so tests can state the expected rows as plain loops.
template <typename F>
KeySet keysOf(F&& forEachRow)
{
    KeySet out;
    forEachRow([&](const IndexKey& k) { out.insert(k.bytes()); });
    return out;
}

// Writes n in decimal, one UTF-16 unit per digit; for example, 12 becomes u"12". It is used for
// the text section IDs.
std::u16string numberText(int n)
{
    const std::string s = std::to_string(n);
    return {s.begin(), s.end()};
}

// The indexes of each table must be exactly the trees of one TDEF page,
// matched by their keys, and that page must be the only one that fits.
void expectIndexesFound(FileIndexes& file, const std::vector<ExpectedIndex>& expected)
{
    // Found trees are grouped by TDEF page and expected indexes by table, each as a multiset of
    // key sets. A table matches a TDEF page when the two collections are equal in any order. For
    // example, ReceivedData's two empty indexes need a TDEF page with exactly two empty trees.
    std::map<uint32_t, std::multiset<KeySet>> treesOfTdef;
    for (const FoundTree& t : file.trees)
        treesOfTdef[t.tdef].insert(t.keys());
    std::map<std::string, std::multiset<KeySet>> indexesOfTable;
    for (const ExpectedIndex& x : expected)
        indexesOfTable[x.table].insert(x.keys);

    for (const auto& [table, indexes] : indexesOfTable) {
        SCOPED_TRACE(table);
        std::vector<uint32_t> matches;
        for (const auto& [tdef, trees] : treesOfTdef)
            if (trees == indexes)
                matches.push_back(tdef);
        // Exactly one TDEF page must match. None means that some keys differ; two means the
        // expected keys cannot tell the tables apart. Every tree of the matched page then has its
        // row pointers checked.
        ASSERT_EQ(matches.size(), 1u) << "TDEF pages whose indexes hold the expected keys";
        for (const FoundTree& t : file.trees)
            if (t.tdef == matches.front())
                file.expectRowPointersValid(t);
    }
}

// Two sections of 4 tables over 4 rounds give 2 Section keys, 8 Tables keys and 32 RoundData keys.
// PlayerNames has IDs 1001 to 1060 (60 keys), and PlayerNumbers has 2 × 4 × 4 = 32 keys ending in
// a direction letter as text.
TEST(FixtureIndexes, NumericEventFileHoldsTheKeysOfItsRows)
{
    FileIndexes file("event-numeric.bws");
    const int sections = 2, tables = 4, rounds = 4;
    std::vector<ExpectedIndex> expected;
    expected.push_back({"Section", "PrimaryKey", keysOf([&](auto add) {
                            for (int s = 1; s <= sections; ++s)
                                add(IndexKey().addLong(s));
                        })});
    expected.push_back({"Tables", "SectionTable", keysOf([&](auto add) {
                            for (int s = 1; s <= sections; ++s)
                                for (int t = 1; t <= tables; ++t)
                                    add(IndexKey().addLong(s).addLong(t));
                        })});
    expected.push_back({"RoundData", "SectionTableRound", keysOf([&](auto add) {
                            for (int s = 1; s <= sections; ++s)
                                for (int t = 1; t <= tables; ++t)
                                    for (int r = 1; r <= rounds; ++r)
                                        add(IndexKey().addLong(s).addLong(t).addLong(r));
                        })});
    expected.push_back({"PlayerNames", "ID", keysOf([&](auto add) {
                            for (int id = 1001; id <= 1060; ++id)
                                add(IndexKey().addLong(id));
                        })});
    expected.push_back({"PlayerNumbers", "PrimaryKey", keysOf([&](auto add) {
                            for (int s = 1; s <= sections; ++s)
                                for (int t = 1; t <= tables; ++t)
                                    for (auto d : {u"N", u"E", u"S", u"W"})
                                        add(IndexKey().addLong(s).addLong(t).addText(d));
                        })});
    // ReceivedData holds no rows, so both of its indexes expect an empty key set.
    expected.push_back({"ReceivedData", "PrimaryKey", {}});
    expected.push_back({"ReceivedData", "SectionTableRoundBoard", {}});
    expectIndexesFound(file, expected);
}

// Here section IDs are the texts "1" to "3", with 3, 5 and 2 tables. That gives 10 Tables keys, 50
// RoundData keys and 40 PlayerNumbers keys; PlayerNames has IDs 2001 to 2045.
TEST(FixtureIndexes, TextEventFileHoldsTheKeysOfItsRows)
{
    FileIndexes file("event-text.bws");
    const std::vector<int> tablesOf = {3, 5, 2};
    const int rounds = 5;
    std::vector<ExpectedIndex> expected;
    expected.push_back({"Section", "PrimaryKey", keysOf([&](auto add) {
                            for (int s = 1; s <= 3; ++s)
                                add(IndexKey().addText(numberText(s)));
                        })});
    expected.push_back({"Tables", "SectionTable", keysOf([&](auto add) {
                            for (int s = 1; s <= 3; ++s)
                                for (int t = 1; t <= tablesOf[s - 1]; ++t)
                                    add(IndexKey().addText(numberText(s)).addLong(t));
                        })});
    expected.push_back({"RoundData", "SectionTableRound", keysOf([&](auto add) {
                            for (int s = 1; s <= 3; ++s)
                                for (int t = 1; t <= tablesOf[s - 1]; ++t)
                                    for (int r = 1; r <= rounds; ++r)
                                        add(IndexKey().addText(numberText(s)).addLong(t).addLong(r));
                        })});
    expected.push_back({"PlayerNames", "ID", keysOf([&](auto add) {
                            for (int id = 2001; id <= 2045; ++id)
                                add(IndexKey().addLong(id));
                        })});
    expected.push_back({"PlayerNumbers", "PrimaryKey", keysOf([&](auto add) {
                            for (int s = 1; s <= 3; ++s)
                                for (int t = 1; t <= tablesOf[s - 1]; ++t)
                                    for (auto d : {u"N", u"E", u"S", u"W"})
                                        add(IndexKey().addText(numberText(s)).addLong(t).addText(d));
                        })});
    expected.push_back({"ReceivedData", "PrimaryKey", {}});
    expected.push_back({"ReceivedData", "SectionTableRoundBoard", {}});
    expectIndexesFound(file, expected);
}

// No page may appear in two trees, and together the trees must reach exactly the set of index
// pages, so no index page is left outside every tree.
TEST(FixtureIndexes, EveryIndexPageBelongsToOneValidTree)
{
    for (const char* name : {"event-numeric.bws", "event-text.bws", "BMPlayerDB.mdb"}) {
        SCOPED_TRACE(name);
        FileIndexes file(name);
        std::set<uint32_t> reached;
        for (const FoundTree& t : file.trees)
            for (uint32_t n : t.summary.pages)
                EXPECT_TRUE(reached.insert(n).second) << "page " << n << " in two trees";
        EXPECT_EQ(reached, file.indexPages);
    }
}

// The catalog (its TDEF is always page 2) indexes (ParentId, Name): every
// table sits under the "Tables" container, Id 0x0F000001.
TEST(FixtureIndexes, CatalogIndexHoldsEveryTableName)
{
    const std::vector<std::u16string> names = {u"MSysObjects", u"MSysACEs",      u"MSysQueries",
                                               u"MSysRelationships", u"Section", u"Tables",
                                               u"RoundData",   u"Settings",      u"PlayerNames",
                                               u"PlayerNumbers", u"ReceivedData"};
    for (const char* fileName : {"event-numeric.bws", "event-text.bws"}) {
        SCOPED_TRACE(fileName);
        FileIndexes file(fileName);
        int catalogTrees = 0;
        for (const FoundTree& t : file.trees) {
            // This skips trees of other TDEF pages, empty trees, and trees whose first key is 5
            // bytes long: one flag byte plus one Long's four bytes, as longOfKey reads. Exactly
            // one tree may remain, and it must hold every name.
            if (t.tdef != 2 || t.summary.entries.empty() || t.summary.entries.front().key.size() == 5)
                continue;  // the Id index has one Long column
            ++catalogTrees;
            const KeySet keys = t.keys();
            for (const auto& name : names)
                EXPECT_EQ(keys.count(IndexKey().addLong(0x0F000001).addText(name).bytes()), 1u)
                    << std::string(name.begin(), name.end());
            file.expectRowPointersValid(t);
        }
        EXPECT_EQ(catalogTrees, 1);
    }
}

// Byte 0 is the key's flag byte, and bytes 1–4 hold the value big-endian with its sign bit
// flipped. For example, 10068 = 0x2754 is stored as 80 00 27 54, and the XOR restores 0x00002754.
int32_t longOfKey(const std::vector<uint8_t>& key)
{
    const uint32_t raw = (uint32_t{key[1]} << 24) | (uint32_t{key[2]} << 16) | (uint32_t{key[3]} << 8) | key[4];
    return static_cast<int32_t>(raw ^ 0x80000000u);
}

// Chooses the player database's ID index by its size: the first tree with exactly 500 entries. It
// throws when there is none.
const FoundTree& playerIdTree(const FileIndexes& file)
{
    auto it = std::find_if(file.trees.begin(), file.trees.end(),
                           [](const FoundTree& t) { return t.summary.entries.size() == 500; });
    if (it == file.trees.end())
        throw std::runtime_error("no index of 500 entries");
    return *it;
}

// The 500 IDs must be distinct, the lowest 10068 and the highest 99859, and all of them must sit
// in a single leaf.
TEST(FixtureIndexes, PlayerDatabaseIdIndexIsOneCompressedLeaf)
{
    FileIndexes file("BMPlayerDB.mdb");
    const FoundTree& t = playerIdTree(file);
    std::set<int32_t> ids;
    for (const auto& e : t.summary.entries) {
        ASSERT_EQ(e.key.size(), 5u);
        ASSERT_EQ(e.key[0], 0x7F);
        ids.insert(longOfKey(e.key));
    }
    EXPECT_EQ(ids.size(), 500u);
    EXPECT_EQ(*ids.begin(), 10068);
    EXPECT_EQ(*ids.rbegin(), 99859);
    // 500 entries of 9 bytes fit one leaf only by sharing the prefix 7F 80.
    EXPECT_EQ(t.summary.depth, 1);
    const auto& root = file.store.pages.at(t.root);
    EXPECT_EQ(root[24], 2);
    // Bytes 2–3 must equal the space left after the entries. The first entry takes all 9 bytes,
    // and each of the other 499 takes 7 once the 2-byte prefix is dropped: 3616 − (9 + 3493) =
    // 114.
    EXPECT_EQ(root[2] | (root[3] << 8), 3616 - (9 + 499 * 7));
    file.expectRowPointersValid(t);
}

// Our insert and delete on a tree another engine built: grow it, then empty it.
TEST(FixtureIndexes, PlayerDatabaseIdIndexTakesOurInsertsAndDeletes)
{
    // The test adds 3000 new IDs to a tree the other engine built, refuses one duplicate, and
    // checks that the tree grew to two levels. It then removes every entry in a random order until
    // only the root remains, as an empty leaf.
    FileIndexes file("BMPlayerDB.mdb");
    const FoundTree& found = playerIdTree(file);
    const uint32_t root = found.root;
    IndexTree tree(file.store, root);
    const jet::IndexRules unique{true, false, true};

    std::vector<jet::IndexEntry> live = found.summary.entries;
    std::mt19937 rng(777);
    std::set<int32_t> used;
    for (const auto& e : live)
        used.insert(longOfKey(e.key));
    for (int i = 0; i < 3000; ++i) {
        int32_t id;
        // Draws again until the ID is new to used, which starts with the file's 500 IDs. No
        // duplicate therefore reaches the unique index.
        do
            id = static_cast<int32_t>(rng() % 200000);
        while (!used.insert(id).second);
        // Made-up data pointers of 100 rows per page; for example, i = 250 gives page 5002, row
        // 50.
        const uint32_t page = 5000 + static_cast<uint32_t>(i / 100);
        const auto row = static_cast<uint8_t>(i % 100);
        ASSERT_TRUE(tree.insert(IndexKey().addLong(id), page, row, unique));
        // live mirrors the tree's contents, so each removal below can name the exact page and row
        // of its entry.
        live.push_back({IndexKey().addLong(id).bytes(), page, row, 0});
    }
    // 10068 is the file's lowest existing ID, so a unique insert of it must throw.
    EXPECT_THROW(tree.insert(IndexKey().addLong(10068), 6000, 1, unique), jet::Error);
    IndexTreeSummary grown = tree.validate();
    EXPECT_EQ(grown.entries.size(), 3500u);
    EXPECT_GE(grown.leafCount, 5u);
    EXPECT_EQ(grown.depth, 2);

    // The same seeded generator makes the removal order random but the same on every run.
    std::shuffle(live.begin(), live.end(), rng);
    for (std::size_t i = 0; i < live.size(); ++i) {
        IndexKey k;
        // The key is rebuilt from its decoded value, so remove is given a freshly encoded key
        // rather than the stored bytes.
        k.addLong(longOfKey(live[i].key));
        ASSERT_TRUE(tree.remove(k, live[i].dataPage, live[i].dataRow, unique));
        // This checks after every 500th removal. After removal i, live.size() − i − 1 entries must
        // remain; for example, i = 0 leaves 3499.
        if (i % 500 == 0) {
            EXPECT_EQ(tree.validate().entries.size(), live.size() - i - 1);
        }
    }
    const IndexTreeSummary empty = tree.validate();
    EXPECT_TRUE(empty.entries.empty());
    // Once every entry is gone, the tree must have shrunk back to its root alone, and that root
    // must be a leaf again.
    EXPECT_EQ(empty.pages, std::vector<uint32_t>{root});
    EXPECT_TRUE(jet::IndexPage::decode(file.store.pages.at(root), root).leaf);
}

}  // namespace
