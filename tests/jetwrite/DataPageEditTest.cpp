// Data page changes keep every reader's invariants: rows packed from the end
// in slot order, flags kept, free space = 4082 - sum of rows - 2 per slot.

#include "jet/format/DataPage.h"
#include "jet/format/DataPageEdit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint8_t> rowOf(std::size_t length, std::uint8_t fill)
{
    return std::vector<std::uint8_t>(length, fill);
}

std::vector<std::uint8_t> stored(const jet::Page& page, std::uint16_t slot)
{
    const jet::RowExtent e = jet::rowExtent(jet::Bytes(page.data(), page.size()), slot);
    return {page.begin() + e.start, page.begin() + e.end};
}

void expectConsistent(const jet::Page& page)
{
    const jet::Bytes b(page.data(), page.size());
    const std::uint16_t count = jet::slotCount(b);
    std::size_t total = 0;
    for (std::uint16_t s = 0; s < count; ++s) {
        const jet::RowExtent e = jet::rowExtent(b, s);  // throws on overlap or gaps outside the page
        total += e.end - e.start;
    }
    // With five 50-byte rows this is 4082 - 250 - 10 = 3822.
    EXPECT_EQ(jet::pageFreeSpace(page), 4082 - total - 2u * count);
}

TEST(DataPageEdit, AppendsUntilFullAndNeverPastTheSlotLimit)
{
    jet::Page page{};
    jet::initDataPage(page, 42);
    EXPECT_EQ(jet::pageFreeSpace(page), 4082);
    int rows = 0;
    while (jet::appendRow(page, rowOf(100, static_cast<std::uint8_t>(rows))))
        ++rows;
    // Each 100-byte row costs 102 bytes with its slot: 40 rows use 4080, and the 2 bytes left hold
    // no more.
    EXPECT_EQ(rows, 4082 / 102);
    expectConsistent(page);
    EXPECT_EQ(stored(page, 7), rowOf(100, 7));

    jet::Page tiny{};
    jet::initDataPage(tiny, 42);
    int small = 0;
    while (jet::appendRow(tiny, rowOf(4, 1)))
        ++small;
    // Space alone would allow 4082 / 6 = 680 rows of 4 bytes, so the stop at 255 comes from the
    // slot limit.
    EXPECT_EQ(small, 255);
    expectConsistent(tiny);
}

TEST(DataPageEdit, ReplacingARowMovesTheRowsBelowAndKeepsTheirFlags)
{
    jet::Page page{};
    jet::initDataPage(page, 42);
    for (std::uint8_t i = 0; i < 5; ++i)
        ASSERT_TRUE(jet::appendRow(page, rowOf(50, i)));
    // Flags on the slots after the replaced one must survive their rows being moved.
    jet::setSlotFlags(page, 3, jet::slotflag::kOverflowStub);
    jet::setSlotFlags(page, 4, jet::slotflag::kDeleted);

    struct Step {
        std::size_t length;
        bool fits;
    };
    // Each step acts on the page the previous step left: after 300 the free space is 3572, after
    // 10 it is 3862, and after 0 it is 3872, so 3900 does not fit and leaves the page unchanged,
    // while 3500 fits.
    for (const Step step : {Step{300, true}, Step{10, true}, Step{0, true}, Step{3900, false}, Step{3500, true}}) {
        SCOPED_TRACE(step.length);
        const jet::Page before = page;
        EXPECT_EQ(jet::replaceRow(page, 1, rowOf(step.length, 0xAB)), step.fits);
        if (!step.fits) {
            EXPECT_EQ(page, before);
            continue;
        }
        expectConsistent(page);
        EXPECT_EQ(stored(page, 1), rowOf(step.length, 0xAB));
        for (std::uint16_t s : {0, 2, 3, 4})
            EXPECT_EQ(stored(page, s), rowOf(50, static_cast<std::uint8_t>(s)));
        const jet::Bytes b(page.data(), page.size());
        EXPECT_TRUE(jet::rowExtent(b, 3).overflowStub());
        EXPECT_TRUE(jet::rowExtent(b, 4).deleted());
        EXPECT_TRUE(jet::rowExtent(b, 2).live());
    }
}

}  // namespace
