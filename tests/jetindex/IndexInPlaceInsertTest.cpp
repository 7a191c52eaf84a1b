// The in-place insert must leave exactly the pages the full rewrite leaves,
// take itself out of every case it does not handle, and never trust a page
// whose bytes changed since it was checked.

#include "IndexTestSupport.h"
#include "MemoryIndexPageStore.h"

#include "jet/Error.h"
#include "jet/index/IndexInPlaceInsert.h"
#include "jet/index/IndexKey.h"
#include "jet/index/IndexPageLayout.h"
#include "jet/index/IndexTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using jet::IndexKey;
using jet::IndexRules;
using jet::IndexTree;

namespace {

constexpr uint32_t kRoot = 10;
constexpr uint32_t kTdef = 9;

IndexKey longKey(int32_t v) { return IndexKey().addLong(v); }

// Text keys that share a long lead, so a full leaf compresses its entries.
IndexKey textKey(int v, const std::u16string& lead = u"Section A table twelve round ")
{
    std::u16string s = lead;
    for (int d = 100000; d > 0; d /= 10)
        s += static_cast<char16_t>(u'0' + (v / d) % 10);
    return IndexKey().addText(s);
}

struct Start {
    std::function<IndexKey(int)> key;
    int count;  // -1: as many as one leaf holds
    int step;   // keys 0, step, 2 * step, ... inserted in this order (negative: falling)
};

MemoryIndexPageStore build(const Start& start)
{
    MemoryIndexPageStore store(100);
    IndexTree::writeEmptyRoot(store, kRoot, kTdef);
    for (int i = 0; start.count < 0 || i < start.count; ++i) {
        const int v = start.step > 0 ? i * start.step : (start.count - i) * -start.step;
        MemoryIndexPageStore next = store;
        IndexTree(next, kRoot).insertByRewrite(start.key(v), 1000 + static_cast<uint32_t>(i / 50),
                                               static_cast<uint8_t>(i % 50), IndexRules{});
        if (start.count < 0 && next.allocations > 0)
            break;
        store = next;
    }
    return store;
}

std::string firstDifference(const MemoryIndexPageStore& a, const MemoryIndexPageStore& b)
{
    if (a.pages.size() != b.pages.size())
        return std::to_string(a.pages.size()) + " pages vs " + std::to_string(b.pages.size());
    for (const auto& [n, image] : a.pages) {
        auto it = b.pages.find(n);
        if (it == b.pages.end())
            return "page " + std::to_string(n) + " only on one side";
        for (std::size_t i = 0; i < image.size(); ++i)
            if (image[i] != it->second[i])
                return "page " + std::to_string(n) + " byte " + std::to_string(i);
    }
    return {};
}

struct Case {
    const char* name;
    Start start;
    IndexKey key;
    bool inPlace;
    std::size_t leaves;           // of the start, so that each case tests the shape it names (0: four or more)
    std::size_t leavesAfter = 0;  // where the insert must change the shape
};

// About 400 five-byte keys fill a leaf uncompressed; one more makes it
// compress, far more split it. Only splits are left to the rewrite.
const Case kCases[] = {
    {"first entry of an empty index", {longKey, 0, 1}, longKey(5), true, 1},
    {"plain page, first entry", {longKey, 50, 2}, longKey(-1), true, 1},
    {"plain page, middle entry", {longKey, 50, 2}, longKey(51), true, 1},
    {"plain page, last entry", {longKey, 50, 2}, longKey(500), true, 1},
    {"plain page that compresses", {longKey, 401, 2}, longKey(1001), true, 1},
    {"compressed page, middle entry", {[](int v) { return textKey(v); }, 100, 2}, textKey(41), true, 1},
    {"compressed page, last entry, prefix kept", {[](int v) { return textKey(v); }, 100, 2}, textKey(999), true, 1},
    {"compressed page, last entry, prefix shortened",
     {[](int v) { return textKey(v); }, 100, 2},
     textKey(1, u"Section B"),
     true,
     1},
    {"compressed page, new first entry, prefix kept", {[](int v) { return textKey(v + 10); }, 100, 2}, textKey(1),
     true, 1},
    {"compressed page, new first entry, prefix shortened",
     {[](int v) { return textKey(v); }, 100, 2},
     textKey(1, u"Section A table twelve r"),
     true,
     1},
    {"compressed page full: split", {[](int v) { return textKey(v); }, -1, 2}, textKey(41), false, 1, 2},
    {"falling keys, plain page", {longKey, 120, -3}, longKey(1), true, 1},
    {"two leaves, append to the tail leaf", {longKey, 700, 1}, longKey(5000), true, 2},
    {"two leaves, middle of the first leaf", {longKey, 700, 2}, longKey(101), true, 2},
    {"two leaves, first of the tail leaf", {longKey, 700, 2}, longKey(799), true, 2},
    {"many leaves, middle leaf", {longKey, 3000, 2}, longKey(2001), true, 0},
    {"many leaves of text, middle leaf", {[](int v) { return textKey(v); }, 3000, 2}, textKey(2001), true, 0},
};

class InPlaceInsert : public ::testing::TestWithParam<Case> {};

TEST_P(InPlaceInsert, LeavesTheSamePagesAsTheRewrite)
{
    const Case& c = GetParam();
    MemoryIndexPageStore rewritten = build(c.start);
    const std::size_t leaves = IndexTree(rewritten, kRoot).validate().leafCount;
    if (c.leaves > 0) {
        EXPECT_EQ(leaves, c.leaves);
    } else {
        EXPECT_GE(leaves, 4u);
    }
    MemoryIndexPageStore inPlace = rewritten;
    ASSERT_TRUE(IndexTree(rewritten, kRoot).insertByRewrite(c.key, 77, 7, IndexRules{}));
    if (c.leavesAfter > 0) {
        EXPECT_EQ(IndexTree(rewritten, kRoot).validate().leafCount, c.leavesAfter);
    }

    const int writes = inPlace.writes;
    EXPECT_EQ(jet::insertInPlace(inPlace, kRoot, c.key.bytes(), 77, 7, false), c.inPlace);
    if (c.inPlace) {
        EXPECT_EQ(inPlace.writes, writes + 1);
    } else {
        EXPECT_EQ(inPlace.writes, writes);
        ASSERT_TRUE(IndexTree(inPlace, kRoot).insert(c.key, 77, 7, IndexRules{}));
    }
    EXPECT_EQ(firstDifference(inPlace, rewritten), "");
    EXPECT_NO_THROW(IndexTree(inPlace, kRoot).validate());
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlaceInsert, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             std::string name;
                             for (const char* s = p.param.name; *s; ++s)
                                 name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return name;
                         });

// Long runs of inserts in every order stay byte for byte on the rewrite's
// track, through compression, splits and new levels.
TEST(InPlaceInsert, RunsMatchTheRewriteAfterEveryInsert)
{
    struct Run {
        const char* name;
        std::function<IndexKey(std::mt19937&, int)> key;
    };
    const Run runs[] = {
        {"rising", [](std::mt19937&, int i) { return longKey(i); }},
        {"falling", [](std::mt19937&, int i) { return longKey(-i); }},
        {"random text", [](std::mt19937& rng, int) { return textKey(static_cast<int>(rng() % 90000)); }},
        {"text and long", [](std::mt19937& rng, int i) {
             return textKey(static_cast<int>(rng() % 40), i % 2 ? u"A" : u"Board ").addLong(static_cast<int32_t>(rng()),
                                                                                           jet::KeyDirection::Descending);
         }},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        std::mt19937 rng(20261213);
        MemoryIndexPageStore a(100);
        IndexTree::writeEmptyRoot(a, kRoot, kTdef);
        MemoryIndexPageStore b = a;
        int inPlace = 0;
        const int total = 2500;
        for (int i = 0; i < total; ++i) {
            const IndexKey key = run.key(rng, i);
            const auto page = 1 + static_cast<uint32_t>(i / 100);
            const auto row = static_cast<uint8_t>(i % 100);
            if (jet::insertInPlace(a, kRoot, key.bytes(), page, row, false)) {
                ++inPlace;
            } else {
                ASSERT_TRUE(IndexTree(a, kRoot).insertByRewrite(key, page, row, IndexRules{}));
            }
            ASSERT_TRUE(IndexTree(b, kRoot).insertByRewrite(key, page, row, IndexRules{}));
            ASSERT_EQ(firstDifference(a, b), "") << "after insert " << i;
        }
        EXPECT_GT(inPlace, total * 9 / 10);
        EXPECT_LT(inPlace, total);  // some splits
        EXPECT_EQ(IndexTree(a, kRoot).validate().entries.size(), static_cast<std::size_t>(total));
    }
}

// What the in-place path leaves to the rewrite is still refused there, with
// nothing written.
TEST(InPlaceInsert, RefusalsComeFromTheRewrite)
{
    MemoryIndexPageStore store = build({longKey, 1500, 2});
    IndexTree tree(store, kRoot);
    const IndexRules unique{true, false, false};
    struct Refusal {
        const char* name;
        IndexKey key;
        uint32_t page;
        uint8_t row;
        IndexRules rules;
        int number;
    };
    const Refusal refusals[] = {
        {"same key in a unique index", longKey(400), 5, 5, unique, jet::err::kDuplicateKey},
        {"same key, first entry of its leaf", longKey(0), 1, 1, unique, jet::err::kDuplicateKey},
        {"same key, last entry of the index", longKey(2998), 1, 1, unique, jet::err::kDuplicateKey},
        {"an entry the index already holds", longKey(400), 1004, 0, IndexRules{}, jet::err::kCorrupt},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(jet::insertInPlace(store, kRoot, r.key.bytes(), r.page, r.row, r.rules.unique));
        const auto pages = store.pages;
        const int writes = store.writes;
        try {
            tree.insert(r.key, r.page, r.row, r.rules);
            ADD_FAILURE() << "accepted";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), r.number) << e.description();
        }
        EXPECT_EQ(store.writes, writes);
        EXPECT_TRUE(store.pages == pages);
    }
}

// A page checked once and changed behind the tree's back (another process,
// or damage) is checked again: the insert follows the bytes it reads now.
TEST(InPlaceInsert, FollowsPagesChangedSinceTheyWereChecked)
{
    MemoryIndexPageStore store = build({longKey, 40, 2});
    IndexTree tree(store, kRoot);
    ASSERT_TRUE(tree.insert(longKey(3), 1, 1, IndexRules{}));  // the root leaf is now known

    // Another writer's version of the same page: other entries entirely.
    MemoryIndexPageStore other = build({longKey, 30, 5});
    store.pages[kRoot] = other.pages.at(kRoot);
    MemoryIndexPageStore expected = store;
    ASSERT_TRUE(IndexTree(expected, kRoot).insertByRewrite(longKey(12), 2, 2, IndexRules{}));
    ASSERT_TRUE(tree.insert(longKey(12), 2, 2, IndexRules{}));
    EXPECT_EQ(firstDifference(store, expected), "");

    // The same page damaged: two entries' keys swapped in place.
    auto damaged = store.pages.at(kRoot);
    const std::size_t area = jet::IndexPage::kEntriesOffset;
    for (std::size_t i = 1; i < 5; ++i)
        std::swap(damaged[area + 9 * 2 + i], damaged[area + 9 * 3 + i]);
    store.pages[kRoot] = damaged;
    EXPECT_FALSE(jet::insertInPlace(store, kRoot, longKey(13).bytes(), 2, 3, false));
    try {
        tree.insert(longKey(13), 2, 3, IndexRules{});
        ADD_FAILURE() << "accepted";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kCorrupt) << e.description();
    }
    EXPECT_TRUE(store.pages.at(kRoot) == damaged);
}

// A layout reads every entry where decode finds it, and only pages in the
// form encode writes get one: other forms and damage go to the rewrite.
TEST(InPlaceInsert, LayoutAgreesWithDecodeAndRefusesOtherForms)
{
    for (const Start& start : {Start{longKey, 300, 3}, Start{[](int v) { return textKey(v); }, 150, 1},
                               Start{longKey, 2000, 1}}) {
        const MemoryIndexPageStore store = build(start);
        for (const auto& [n, image] : store.pages) {
            SCOPED_TRACE("page " + std::to_string(n));
            const auto layout = jet::IndexPageLayout::ofCanonical(image, n);
            ASSERT_TRUE(layout.has_value());
            const jet::IndexPage page = jet::IndexPage::decode(image, n);
            ASSERT_EQ(layout->count(), page.entries.size());
            for (std::size_t i = 0; i < page.entries.size(); ++i) {
                const jet::IndexEntry& e = page.entries[i];
                const jet::IndexProbe probe(e.key, e.dataPage, e.dataRow);
                ASSERT_EQ(jet::compareInPlace(image, *layout, i, probe), 0) << i;
                if (i > 0) {
                    ASSERT_LT(jet::compareInPlace(image, *layout, i - 1, probe), 0) << i;
                }
                if (!page.leaf) {
                    ASSERT_EQ(jet::childInPlace(image, *layout, i), e.childPage) << i;
                }
            }
        }
    }

    const MemoryIndexPageStore store = build({[](int v) { return textKey(v); }, 150, 1});
    const jet::IndexPageImage canonical = store.pages.at(kRoot);
    ASSERT_GT(jet::IndexPage::decode(canonical, kRoot).entries.size(), 100u);
    const auto edited = [&](const std::function<void(jet::IndexPageImage&)>& edit) {
        jet::IndexPageImage image = canonical;
        edit(image);
        return jet::IndexPageLayout::ofCanonical(image, kRoot).has_value();
    };
    EXPECT_FALSE(edited([](jet::IndexPageImage& p) { p[jet::kPageSize - 1] = 1; }));  // a byte left in free space
    EXPECT_FALSE(edited([](jet::IndexPageImage& p) { p[8] = 1; }));                   // an unknown header byte
    EXPECT_FALSE(edited([](jet::IndexPageImage& p) { p[jet::indexpage::kMask + 3] ^= 0x10; }));  // an end moved
    EXPECT_FALSE(edited([&](jet::IndexPageImage& p) {
        jet::IndexPage page = jet::IndexPage::decode(canonical, kRoot);
        std::swap(page.entries[10], page.entries[11]);
        p = page.encode(kRoot);
    }));
    // Entries that fit uncompressed, stored with a prefix all the same.
    EXPECT_FALSE(edited([&](jet::IndexPageImage& p) {
        jet::IndexPage page = jet::IndexPage::decode(canonical, kRoot);
        page.entries.resize(20);
        p = page.encode(kRoot);
        p[jet::indexpage::kPrefixLength] = 1;
    }));
}

}  // namespace
