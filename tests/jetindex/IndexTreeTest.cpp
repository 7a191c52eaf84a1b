/*
 * Drives IndexTree over an in-memory page store and checks it against a std::set model that is
 * ordered with compareEntries. Each fixture writes an empty root leaf first; after each batch of
 * inserts, removes or replaces, validate must report exactly the model's entries in order and
 * reach every page the store holds. Refused changes are checked to leave the store untouched: no
 * page writes, allocations or releases, and the same page bytes. The tests cover unique,
 * ignore-nulls and required rules, lookups of keys spread over several leaves, and detection of
 * damaged pages, both by validate and by a change about to touch such a page.
 */
#include "IndexTestSupport.h"
#include "MemoryIndexPageStore.h"

#include "jet/Error.h"
#include "jet/index/IndexErrors.h"
#include "jet/index/IndexKey.h"
#include "jet/index/IndexTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <set>

using jet::IndexEntry;
using jet::IndexKey;
using jet::IndexRules;
using jet::IndexTree;

namespace {

// Root and TDEF page numbers for every fixture; the damage tests check that links to the root and
// to another TDEF page are noticed.
constexpr uint32_t kRoot = 10;
constexpr uint32_t kTdef = 9;

struct Row {
    IndexKey key;
    uint32_t page;
    uint8_t row;
};

// Orders the model with the tree's own entry comparison, so iteration order matches the leaf order
// that validate reports.
struct ModelLess {
    bool operator()(const IndexEntry& a, const IndexEntry& b) const { return compareEntries(a, b) < 0; }
};
using Model = std::set<IndexEntry, ModelLess>;

// Leaf entries carry no child page, so the child is always 0 here.
IndexEntry entryOf(const Row& r) { return IndexEntry{r.key.bytes(), r.page, r.row, 0}; }

class IndexTreeFixture : public ::testing::Test {
protected:
    // store is declared before tree, so it is built first; the tree is handed the store and root
    // page at construction. The empty root must be written before any call on the tree.
    IndexTreeFixture() : store(100), tree(store, kRoot) { IndexTree::writeEmptyRoot(store, kRoot, kTdef); }

    // The tree is valid and its leaves hold exactly the model, in order.
    void expectMatchesModel(const Model& model)
    {
        // validate throws on any structural fault, which fails the test before the comparison
        // starts.
        const auto summary = tree.validate();
        ASSERT_EQ(summary.entries.size(), model.size());
        auto it = model.begin();
        for (const IndexEntry& e : summary.entries) {
            ASSERT_TRUE(sameEntry(e, *it)) << hexText(e.key) << " vs " << hexText(it->key);
            ++it;
        }
        // Every page the store holds beside the root is reached by the tree.
        EXPECT_EQ(summary.pages.size(), store.pages.size());
    }

    MemoryIndexPageStore store;
    IndexTree tree;
};

// Prints the seed so a log of a failing run shows what to reuse; the seed is fixed.
unsigned seedFor(const char* what)
{
    const unsigned seed = 20261213;
    std::cout << what << ": random seed " << seed << "\n";
    return seed;
}

Row randomLongRow(std::mt19937& rng, int i)
{
    // Data pages stay within 1..0xFFFFFF, the three bytes a row pointer holds; 0x1000000 is
    // refused later in RefusesWhatWouldBreakTheIndex.
    Row r{IndexKey(), static_cast<uint32_t>(1 + (rng() % 0xFFFFFF)), static_cast<uint8_t>(i % 256)};
    r.key.addLong(static_cast<int32_t>(rng()));
    return r;
}

// Text keys of 1 to 120 characters mix plain letters, spaces, accented letters and unprintables,
// followed by a descending Long of 0..49. So keys vary in length and many share a text prefix.
Row randomTextLongRow(std::mt19937& rng, int i)
{
    static const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz \u00E9\u00F8-'";
    std::u16string text(1 + rng() % 120, u'a');
    for (auto& c : text)
        c = letters[rng() % letters.size()];
    // The page is i / 200 and the row is i % 200, so every i gets its own row pointer and no entry
    // repeats.
    Row r{IndexKey(), static_cast<uint32_t>(1 + i / 200), static_cast<uint8_t>(i % 200)};
    r.key.addText(text).addLong(static_cast<int32_t>(rng() % 50), jet::KeyDirection::Descending);
    return r;
}

struct GrowthCase {
    const char* name;
    std::function<Row(std::mt19937&, int)> make;
    // The least depth the tree must reach after all inserts; the longer text keys fit fewer per
    // page, so they need a deeper tree.
    int minDepth;
};

class IndexTreeGrowth : public IndexTreeFixture, public ::testing::WithParamInterface<GrowthCase> {};

std::string growthName(const ::testing::TestParamInfo<GrowthCase>& p) { return p.param.name; }

TEST_P(IndexTreeGrowth, RandomInsertsThenDeletesKeepTheTreeValid)
{
    std::mt19937 rng(seedFor(GetParam().name));
    Model model;
    std::vector<Row> rows;
    for (int i = 0; i < 20000; ++i) {
        Row r = GetParam().make(rng, i);
        // Default rules have no unique check, so repeated random keys are allowed.
        ASSERT_TRUE(tree.insert(r.key, r.page, r.row, IndexRules{}));
        model.insert(entryOf(r));
        rows.push_back(std::move(r));
        // A full check every 2500 steps catches a broken split near where it happened, without
        // checking after each of the 20000 changes.
        if (i % 2500 == 0) {
            expectMatchesModel(model);
        }
    }
    expectMatchesModel(model);
    const auto grown = tree.validate();
    EXPECT_GE(grown.depth, GetParam().minDepth);
    std::cout << GetParam().name << ": " << grown.leafCount << " leaves, " << grown.nodeCount << " nodes, depth "
              << grown.depth << "\n";

    // Removing in random order rather than insertion order exercises merges and emptied leaves all
    // over the tree.
    std::shuffle(rows.begin(), rows.end(), rng);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(tree.remove(rows[i].key, rows[i].page, rows[i].row, IndexRules{}));
        model.erase(entryOf(rows[i]));
        if (i % 2500 == 0) {
            expectMatchesModel(model);
        }
    }
    expectMatchesModel(model);
    EXPECT_EQ(store.pages.size(), 1u);  // only the root, an empty leaf again
    const auto root = jet::IndexPage::decode(store.pages.at(kRoot), kRoot);
    EXPECT_TRUE(root.leaf);
    EXPECT_EQ(root.childTailPage, 0u);
    // Every page allocated during growth must have been released again by the end.
    EXPECT_EQ(static_cast<int>(store.released.size()), store.allocations);
}

INSTANTIATE_TEST_SUITE_P(Keys, IndexTreeGrowth,
                         ::testing::Values(GrowthCase{"long", randomLongRow, 2},
                                           GrowthCase{"textLong", randomTextLongRow, 3}),
                         growthName);

TEST_F(IndexTreeFixture, AscendingAndDescendingRunsAndInterleavedDeletes)
{
    Model model;
    std::mt19937 rng(seedFor("runs"));
    std::vector<Row> rows;
    // An AutoNumber-like rising run, a falling run, then random removals and re-inserts.
    for (int i = 0; i < 6000; ++i) {
        // Values rise from 0 to 2999, then fall from 97000 to 94001, so all 6000 are distinct and
        // pass the unique rule. The rising run keeps appending at the right edge of the tree, and
        // the falling run at the left edge of its range.
        const int32_t v = i < 3000 ? i : 100000 - i;
        Row r{IndexKey(), static_cast<uint32_t>(1 + i / 100), static_cast<uint8_t>(i % 100)};
        r.key.addLong(v);
        ASSERT_TRUE(tree.insert(r.key, r.page, r.row, IndexRules{true, false, true}));
        model.insert(entryOf(r));
        rows.push_back(std::move(r));
    }
    expectMatchesModel(model);
    for (int round = 0; round < 4000; ++round) {
        // Each round toggles one row: it is removed if the model holds it and put back otherwise,
        // so removes and re-inserts interleave at random places.
        const std::size_t k = rng() % rows.size();
        Row& r = rows[k];
        if (model.count(entryOf(r))) {
            ASSERT_TRUE(tree.remove(r.key, r.page, r.row, IndexRules{}));
            model.erase(entryOf(r));
        } else {
            ASSERT_TRUE(tree.insert(r.key, r.page, r.row, IndexRules{}));
            model.insert(entryOf(r));
        }
    }
    expectMatchesModel(model);
}

// A rejected change reads but never writes, allocates or releases.
void expectRefusedUntouched(MemoryIndexPageStore& store, const std::function<void()>& change, int number)
{
    const auto pages = store.pages;
    const int writes = store.writes;
    const int allocations = store.allocations;
    const std::size_t released = store.released.size();
    try {
        change();
        ADD_FAILURE() << "accepted";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), number) << e.description();
    }
    EXPECT_EQ(store.writes, writes);
    EXPECT_EQ(store.allocations, allocations);
    EXPECT_EQ(store.released.size(), released);
    EXPECT_TRUE(store.pages == pages);
}

TEST_F(IndexTreeFixture, UniqueIndexRefusesEveryDuplicateAndChangesNothing)
{
    // IndexRules fields are used in this file as unique, ignore nulls and required, in that order.
    const IndexRules unique{true, false, false};
    Model model;
    for (int i = 0; i < 3000; ++i) {
        IndexKey k;
        // Key text takes one of 26 letters, and the Long of i makes every key unique. The data
        // page 1000 + i lets the loop below rebuild the key from an entry.
        k.addText(u"Name " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26))).addLong(i);
        ASSERT_TRUE(tree.insert(k, 1000 + static_cast<uint32_t>(i), 5, unique));
        model.insert(IndexEntry{k.bytes(), 1000 + static_cast<uint32_t>(i), 5, 0});
    }
    const auto summary = tree.validate();
    ASSERT_GE(summary.leafCount, 3u);
    // The same keys at rows before and after the existing one land at either
    // end of a leaf for the first and last entries of each leaf.
    for (const IndexEntry& e : summary.entries) {
        IndexKey again;
        const int i = static_cast<int>(e.dataPage) - 1000;
        // Upper case gives the same bytes, because text keys are case-insensitive; the assert
        // proves the probe really is a duplicate.
        again.addText(u"NAME " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))).addLong(i);
        ASSERT_EQ(again.bytes(), e.key);
        // Data page 1 sorts before the existing row's page 1000 + i, and 99999 sorts after it. So
        // the probe lands on either side of the existing entry, which may be on a neighbouring
        // leaf.
        for (uint32_t page : {1u, 99999u})
            expectRefusedUntouched(store, [&] { tree.insert(again, page, 0, unique); }, jet::err::kDuplicateKey);
        // Spot-checks the check-only call on a sample of entries; it must refuse in the same way
        // and write nothing.
        if (e.dataPage % 97 == 0) {
            expectRefusedUntouched(store, [&] { tree.checkInsert(again, 1, 0, unique); }, jet::err::kDuplicateKey);
        }
    }
    expectMatchesModel(model);
}

TEST_F(IndexTreeFixture, ReplaceMovesAnEntryWithoutCollidingWithItself)
{
    const IndexRules unique{true, false, true};
    Model model;
    const auto key = [](int v) { return IndexKey().addLong(v); };
    // Rows repeat every 200 entries on page 20, but the Long keys differ, so every entry is
    // distinct.
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(tree.insert(key(i), 20, static_cast<uint8_t>(i % 200), unique));
        model.insert(IndexEntry{key(i).bytes(), 20, static_cast<uint8_t>(i % 200), 0});
    }
    // Same key, row moved to another page: not a duplicate of itself.
    tree.replace(key(700), 20, 700 % 200, key(700), 31, 4, unique);
    model.erase(IndexEntry{key(700).bytes(), 20, 700 % 200, 0});
    model.insert(IndexEntry{key(700).bytes(), 31, 4, 0});
    // New key at the far end of the index, so the entry changes leaf.
    tree.replace(key(3), 20, 3, key(5000), 20, 3, unique);
    model.erase(IndexEntry{key(3).bytes(), 20, 3, 0});
    model.insert(IndexEntry{key(5000).bytes(), 20, 3, 0});
    expectMatchesModel(model);

    // Onto another row's key: refused whole, the old entry stays.
    expectRefusedUntouched(store, [&] { tree.checkReplace(key(10), 20, 10, key(11), 20, 10, unique); },
                           jet::err::kDuplicateKey);
    // The failed replace must not have removed the old entry first: the store must be exactly as
    // before.
    expectRefusedUntouched(store, [&] { tree.replace(key(10), 20, 10, key(11), 20, 10, unique); },
                           jet::err::kDuplicateKey);
    // The third rule field is required, so a null key is refused with the null error rather than
    // the duplicate one.
    expectRefusedUntouched(store, [&] { tree.replace(key(10), 20, 10, IndexKey().addNull(), 20, 10, unique); },
                           jet::err::kIndexNull);
    expectMatchesModel(model);
}

TEST_F(IndexTreeFixture, LookupFindsEveryRowOfAKeyAcrossLeaves)
{
    // 1200 rows share "Smith" (more than one leaf holds), between other names.
    std::mt19937 rng(seedFor("lookup"));
    std::vector<std::pair<uint32_t, uint8_t>> smiths;
    for (int i = 0; i < 3000; ++i) {
        // Two of every five rows are Smiths, so about 1200 candidates.
        const bool smith = i % 5 < 2;
        const uint32_t page = 1 + rng() % 5000;
        const auto row = static_cast<uint8_t>(rng() % 200);
        // A Smith row repeated at the same page and row would be the same entry twice, which
        // insert refuses as corrupt, so such draws are skipped.
        if (smith && std::find(smiths.begin(), smiths.end(), std::pair{page, row}) != smiths.end())
            continue;
        IndexKey k;
        k.addText(smith ? u"SMITH" : (i % 5 == 2 ? u"Smart" : u"Smythe"));
        ASSERT_TRUE(tree.insert(k, page, row, IndexRules{}));
        if (smith)
            smiths.emplace_back(page, row);
    }
    ASSERT_GE(tree.validate().leafCount, 3u);
    // Sorted by page, then row, the order in which entries with one key are expected back from
    // lookup.
    std::sort(smiths.begin(), smiths.end());

    IndexKey smith;
    smith.addText(u"smith");
    // The lower-case probe encodes to the same key as "SMITH".
    const auto found = tree.lookup(smith);
    ASSERT_EQ(found.size(), smiths.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].dataPage, smiths[i].first);
        EXPECT_EQ(found[i].dataRow, smiths[i].second);
    }
    IndexKey missing;
    missing.addText(u"Smit");
    // lookup matches whole keys: "Smit" is a prefix of "Smith" but finds nothing.
    EXPECT_TRUE(tree.lookup(missing).empty());
}

TEST_F(IndexTreeFixture, NullRules)
{
    IndexKey allNull;
    allNull.addNull().addNull();
    IndexKey someNull;
    someNull.addLong(1).addNull();

    // Many all-null keys may share a unique index.
    EXPECT_TRUE(tree.insert(allNull, 1, 0, IndexRules{true, false, false}));
    EXPECT_TRUE(tree.insert(allNull, 1, 1, IndexRules{true, false, false}));
    // Ignore-nulls leaves such rows out, in both directions.
    expectRefusedUntouched(store, [&] {
        if (!tree.insert(allNull, 1, 2, IndexRules{true, true, false}))
            throw jet::Error(0, "skipped");
    }, 0);
    // The row was never stored, so remove under the same rule reports false rather than an error.
    EXPECT_FALSE(tree.remove(allNull, 1, 2, IndexRules{false, true, false}));
    // Required keys take no null column.
    expectRefusedUntouched(store, [&] { tree.insert(someNull, 1, 3, IndexRules{false, false, true}); },
                           jet::err::kIndexNull);
    // Required wins over ignore nulls: an all-null key is refused, not skipped.
    expectRefusedUntouched(store, [&] { tree.insert(allNull, 1, 3, IndexRules{false, true, true}); },
                           jet::err::kIndexNull);
    EXPECT_EQ(tree.validate().entries.size(), 2u);
}

TEST_F(IndexTreeFixture, ValidateChecksTheIndexRules)
{
    const IndexRules unique{true, false, false};
    const IndexRules ignoreNulls{false, true, false};
    IndexKey allNull;
    allNull.addNull().addNull(jet::KeyDirection::Descending);
    IndexKey partlyNull;
    partlyNull.addNull().addLong(0);
    // Entries go in under default rules, so only validate applies unique and ignore nulls to what
    // is stored.
    ASSERT_TRUE(tree.insert(allNull, 1, 1, IndexRules{}));
    ASSERT_TRUE(tree.insert(allNull, 1, 2, IndexRules{}));
    ASSERT_TRUE(tree.insert(partlyNull, 2, 1, IndexRules{}));
    EXPECT_NO_THROW(tree.validate(unique));  // all-null keys may repeat
    // Stored all-null entries break the ignore-nulls rule.
    EXPECT_THROW(tree.validate(ignoreNulls), jet::Error);

    ASSERT_TRUE(tree.insert(partlyNull, 2, 2, IndexRules{}));
    EXPECT_NO_THROW(tree.validate());
    // Two rows with the same partly null key are duplicates under unique, unlike all-null keys.
    EXPECT_THROW(tree.validate(unique), jet::Error);
}

TEST_F(IndexTreeFixture, RefusesWhatWouldBreakTheIndex)
{
    IndexKey k;
    k.addLong(5);
    ASSERT_TRUE(tree.insert(k, 7, 1, IndexRules{}));
    // The same row twice, a row that has no entry, a key no page can hold.
    expectRefusedUntouched(store, [&] { tree.insert(k, 7, 1, IndexRules{}); }, jet::err::kCorrupt);
    expectRefusedUntouched(store, [&] { tree.remove(k, 7, 2, IndexRules{}); }, jet::err::kCorrupt);
    IndexKey huge;
    // Unprintable characters cost several extra bytes each, so two 250-character columns make a
    // key too long for any page.
    huge.addText(std::u16string(250, u'-')).addText(std::u16string(250, u'\''));
    expectRefusedUntouched(store, [&] { tree.insert(huge, 7, 3, IndexRules{}); }, jet::err::kIndexKeyTooLong);
    // 0x1000000 needs a fourth byte, which a row pointer does not have.
    expectRefusedUntouched(store, [&] { tree.insert(k, 0x1000000, 3, IndexRules{}); }, jet::err::kUnsupported);
}

// validate must notice each kind of damage to a multi-level tree.
TEST_F(IndexTreeFixture, ValidateFindsDamage)
{
    // Keys are multiples of 7 on pages 50..69, enough for at least three leaves under a node root.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(tree.insert(IndexKey().addLong(i * 7), 50 + static_cast<uint32_t>(i / 100),
                                static_cast<uint8_t>(i % 100), IndexRules{}));
    const auto summary = tree.validate();
    ASSERT_GE(summary.leafCount, 3u);
    const auto rootPage = jet::IndexPage::decode(store.pages.at(kRoot), kRoot);
    ASSERT_FALSE(rootPage.leaf);
    const uint32_t firstLeaf = rootPage.entries.front().childPage;
    // If the root has only one entry, the second leaf is its tail child.
    const uint32_t secondLeaf = rootPage.entries.size() > 1 ? rootPage.entries[1].childPage : rootPage.childTailPage;

    using Edit = std::function<void(jet::IndexPage&)>;
    const std::vector<std::tuple<std::string, uint32_t, Edit>> damages = {
        {"entries swapped", firstLeaf, [](jet::IndexPage& p) { std::swap(p.entries[0], p.entries[1]); }},
        {"next link lost", firstLeaf, [](jet::IndexPage& p) { p.nextPage = 0; }},
        {"prev link wrong", secondLeaf, [](jet::IndexPage& p) { p.prevPage = kRoot; }},
        {"leaf emptied", firstLeaf, [](jet::IndexPage& p) { p.entries.clear(); }},
        {"last entry dropped", firstLeaf, [](jet::IndexPage& p) { p.entries.pop_back(); }},
        {"leaf with tail", firstLeaf, [](jet::IndexPage& p) { p.childTailPage = 3; }},
        {"other table", secondLeaf, [](jet::IndexPage& p) { p.tdefPage = 8; }},
        {"node entry changed", kRoot, [](jet::IndexPage& p) { p.entries[0].dataRow ^= 1; }},
        {"tail removed", kRoot, [](jet::IndexPage& p) { p.childTailPage = 0; }},
        {"child twice", kRoot, [](jet::IndexPage& p) { p.childTailPage = p.entries.front().childPage; }},
        {"child is the root", kRoot, [](jet::IndexPage& p) { p.entries[0].childPage = kRoot; }},
        {"root linked", kRoot, [](jet::IndexPage& p) { p.nextPage = 12; }},
    };
    // Each page is decoded, edited, then re-encoded, so it stays well-formed on its own and only
    // the tree-wide checks of validate can catch the damage. The saved image is put back before
    // the next case.
    for (const auto& [name, page, edit] : damages) {
        SCOPED_TRACE(name);
        const auto saved = store.pages.at(page);
        jet::IndexPage p = jet::IndexPage::decode(saved, page);
        edit(p);
        store.pages[page] = p.encode(page);
        try {
            tree.validate();
            ADD_FAILURE() << "not noticed";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kCorrupt);
            EXPECT_NE(e.description().find("index page"), std::string::npos);
        }
        store.pages[page] = saved;
    }
    // Proves every page was restored, since all 2000 entries are found again.
    EXPECT_EQ(tree.validate().entries.size(), 2000u);
}


// A change refuses a page it is about to change when that page is out of key
// order or its sibling links disagree, naming the page, and writes nothing.
TEST_F(IndexTreeFixture, ChangesRefuseADamagedPage)
{
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(tree.insert(IndexKey().addLong(i * 7), 50 + static_cast<uint32_t>(i / 100),
                                static_cast<uint8_t>(i % 100), IndexRules{}));
    const auto rootPage = jet::IndexPage::decode(store.pages.at(kRoot), kRoot);
    ASSERT_FALSE(rootPage.leaf);
    const uint32_t firstLeaf = rootPage.entries.front().childPage;
    const uint32_t secondLeaf = rootPage.entries.size() > 1 ? rootPage.entries[1].childPage : rootPage.childTailPage;
    // Keys that land on the first and on the second leaf: the first leaf
    // holds the keys 0, 7, ... up to 7 * (its entry count - 1).
    const auto onFirstLeaf = jet::IndexPage::decode(store.pages.at(firstLeaf), firstLeaf).entries.size();
    // Both swap cases edit entries up to index 5, so the first leaf must hold more than six.
    ASSERT_GT(onFirstLeaf, 6u);
    const IndexKey onFirst = IndexKey().addLong(1);
    const IndexKey onSecond = IndexKey().addLong(static_cast<int32_t>(7 * onFirstLeaf + 1));

    using Edit = std::function<void(jet::IndexPage&)>;
    struct Case {
        const char* name;
        uint32_t damaged;
        Edit edit;
        const IndexKey* key;
        // The page the error must name, which can differ from the damaged one. For example, a lost
        // next link on the first leaf is found when the insert reaches the second leaf, whose prev
        // link no longer matches.
        uint32_t refusedPage;
    };
    const std::vector<Case> cases = {
        {"entries swapped", firstLeaf, [](jet::IndexPage& p) { std::swap(p.entries[3], p.entries[4]); }, &onFirst,
         firstLeaf},
        {"entry repeated", firstLeaf, [](jet::IndexPage& p) { p.entries[5] = p.entries[4]; }, &onFirst, firstLeaf},
        {"next link lost", firstLeaf, [](jet::IndexPage& p) { p.nextPage = 0; }, &onSecond, secondLeaf},
        {"prev link to a node", secondLeaf, [&](jet::IndexPage& p) { p.prevPage = kRoot; }, &onSecond, secondLeaf},
        {"prev link to another leaf", secondLeaf, [&](jet::IndexPage& p) { p.prevPage = secondLeaf + 1; }, &onFirst,
         firstLeaf},
        {"linked to itself", firstLeaf, [&](jet::IndexPage& p) { p.prevPage = firstLeaf; }, &onFirst, firstLeaf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = store.pages.at(c.damaged);
        jet::IndexPage p = jet::IndexPage::decode(saved, c.damaged);
        c.edit(p);
        store.pages[c.damaged] = p.encode(c.damaged);
        const auto pages = store.pages;
        const int writes = store.writes;
        try {
            // Page 3, row 3 is not used by the rows above, so the insert would succeed on a sound
            // tree.
            tree.insert(*c.key, 3, 3, IndexRules{});
            ADD_FAILURE() << "accepted";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kCorrupt) << e.description();
            EXPECT_NE(e.description().find("index page " + std::to_string(c.refusedPage) + " "), std::string::npos)
                << e.description();
        }
        // Only writes and page bytes are compared here.
        EXPECT_EQ(store.writes, writes);
        EXPECT_TRUE(store.pages == pages);
        store.pages[c.damaged] = saved;
    }
    // After every case is restored, the tree is whole again with all 2000 entries.
    EXPECT_EQ(tree.validate().entries.size(), 2000u);
}

}  // namespace
