// The page cache the read path runs on: a page is read from its source once
// while it stays cached, the least recently used page is the one let go, and
// whatever was handed out stays valid and unchanged.

#include <gtest/gtest.h>

#include "jet/Error.h"
#include "jet/io/PageCache.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Page n holds the byte n throughout; counts the reads of each page.
class CountingSource : public jet::PageSource {
public:
    explicit CountingSource(std::uint32_t pages) : m_reads(pages, 0) {}
    std::uint64_t size() const override { return m_reads.size() * jet::kPageSize; }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const override
    {
        const auto number = static_cast<std::uint32_t>(offset / jet::kPageSize);
        ++m_reads.at(number);
        std::fill(out, out + length, static_cast<std::uint8_t>(number));
    }
    bool readOnly() const override { return true; }
    int reads(std::uint32_t number) const { return m_reads.at(number); }

private:
    mutable std::vector<int> m_reads;
};

TEST(PageCache, KeepsTheMostRecentlyUsedPagesAndReadsEachOnce)
{
    CountingSource source(10);
    jet::PageCache cache(source, 3);
    for (std::uint32_t n : {1u, 2u, 3u, 1u, 1u})
        EXPECT_EQ((*cache.page(n))[100], n);
    EXPECT_EQ(source.reads(1), 1);

    const jet::PagePtr two = cache.page(2);
    EXPECT_EQ(source.reads(2), 1);
    cache.page(3);
    cache.page(1);
    cache.page(4);  // 2 is the least recently used now: 4 takes its place
    cache.page(1);
    cache.page(3);
    EXPECT_EQ(source.reads(1), 1);
    EXPECT_EQ(source.reads(3), 1);
    cache.page(2);
    EXPECT_EQ(source.reads(2), 2);
    // What was handed out before is untouched by the page leaving the cache.
    EXPECT_EQ((*two)[0], 2);
    EXPECT_EQ((*two)[jet::kPageSize - 1], 2);
}

TEST(PageCache, InvalidateReadsAgainOnlyWhatItDrops)
{
    CountingSource source(5);
    jet::PageCache cache(source, 4);
    for (std::uint32_t n : {0u, 1u, 2u})
        cache.page(n);
    cache.invalidate(1);
    cache.page(0);
    cache.page(1);
    cache.page(2);
    EXPECT_EQ(source.reads(0), 1);
    EXPECT_EQ(source.reads(1), 2);
    EXPECT_EQ(source.reads(2), 1);
    cache.invalidate();
    for (std::uint32_t n : {0u, 1u, 2u})
        cache.page(n);
    EXPECT_EQ(source.reads(0), 2);
    EXPECT_EQ(source.reads(1), 3);
    EXPECT_EQ(source.reads(2), 2);
}

TEST(PageCache, APagePastTheEndIsDamageNamingThePage)
{
    CountingSource source(2);
    jet::PageCache cache(source);
    try {
        cache.page(2);
        FAIL() << "no error";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kCorrupt);
        EXPECT_NE(e.description().find("page 2"), std::string::npos) << e.description();
    }
}

}  // namespace
