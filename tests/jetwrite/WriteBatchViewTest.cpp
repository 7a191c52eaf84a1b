// A batch lends unchanged pages without copying them; what it lends must
// still be the page as the batch leaves it, and the write list must not
// grow from looking.

#include "jet/Error.h"
#include "jet/io/MemoryPageSource.h"
#include "jet/io/PageCache.h"
#include "jet/io/WriteBatch.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> threePages()
{
    std::vector<std::uint8_t> bytes(3 * jet::kPageSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i / jet::kPageSize * 31 + i % 251);
    return bytes;
}

TEST(WriteBatchView, LendsThePageAsTheBatchLeavesIt)
{
    const std::vector<std::uint8_t> bytes = threePages();
    jet::MemoryPageSource source(bytes);
    jet::PageCache cache(source);
    jet::WriteBatch batch(cache, 3);

    const jet::Page& looked = batch.view(1);
    EXPECT_TRUE(std::equal(looked.begin(), looked.end(), bytes.begin() + jet::kPageSize));
    EXPECT_TRUE(batch.writes().empty());  // looking changes nothing

    batch.modify(1, jet::WriteRole::Row)[100] = 0xEE;
    EXPECT_EQ(batch.view(1)[100], 0xEE);
    EXPECT_EQ(batch.read(1)[100], 0xEE);
    EXPECT_EQ(batch.view(1)[101], bytes[jet::kPageSize + 101]);

    // A page first viewed, then read and changed: the write carries the
    // change and the image as the file held it.
    (void)batch.view(2);
    (void)batch.read(2);
    batch.modify(2, jet::WriteRole::Row)[7] ^= 0xFF;
    const std::vector<jet::WriteBatch::PageWrite> writes = batch.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].number, 2u);
    EXPECT_EQ((*writes[1].image)[7], static_cast<std::uint8_t>(bytes[2 * jet::kPageSize + 7] ^ 0xFF));
    ASSERT_TRUE(writes[1].before);
    EXPECT_EQ((*writes[1].before)[7], bytes[2 * jet::kPageSize + 7]);
}

TEST(WriteBatchView, RefusesAPagePastTheEnd)
{
    jet::MemoryPageSource source(threePages());
    jet::PageCache cache(source);
    jet::WriteBatch batch(cache, 3);
    try {
        (void)batch.view(3);
        FAIL() << "a page past the end was lent";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kCorrupt);
    }
    // A page the batch added is its own, and lent as it stands.
    const std::uint32_t added = batch.appendPage();
    EXPECT_EQ(added, 3u);
    EXPECT_EQ(batch.view(added)[0], 0);
}

}  // namespace
