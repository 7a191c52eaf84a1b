/*
 * Tests the conversion between IndexPage, a decoded index page with header fields and a list of
 * entries, and IndexPageImage, its fixed-size byte image. encode takes the page number so that
 * errors can name it, and decode takes it for the same reason. The tests check the byte layout of
 * leaf and node pages, that a shared key prefix is used only when entries would not fit without
 * one, and that oversized pages are refused. They also check that damaged images are refused with
 * the corrupt error and the page number, and that whatever decode accepts encodes back to the same
 * page.
 */
#include "IndexTestSupport.h"

#include "jet/Error.h"
#include "jet/index/IndexKey.h"
#include "jet/index/IndexPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using jet::IndexEntry;
using jet::IndexPage;
using jet::IndexPageImage;

namespace {

// Builds an entry with a single ascending Long column. A child of 0 is the leaf form; node entries
// pass a child page.
IndexEntry longEntry(int32_t value, uint32_t page, uint8_t row, uint32_t child = 0)
{
    jet::IndexKey key;
    key.addLong(value);
    return IndexEntry{key.bytes(), page, row, child};
}

// Header fields get distinct values so the layout test can find each one at its offset. Values
// start at 1000 so that every key up to 1599 shares the three bytes 7F 80 00, which the
// compression tests rely on. Row numbers wrap past 255 through the uint8_t cast.
IndexPage leafOfLongs(int count, int32_t first = 1000)
{
    IndexPage p;
    p.leaf = true;
    p.tdefPage = 0x123456;
    p.prevPage = 77;
    p.nextPage = 99;
    for (int i = 0; i < count; ++i)
        p.entries.push_back(longEntry(first + i, 0x010203 + static_cast<uint32_t>(i), static_cast<uint8_t>(i)));
    return p;
}

// ASSERT on the entry count stops before the loop could index past the shorter list.
void expectSamePage(const IndexPage& a, const IndexPage& b)
{
    EXPECT_EQ(a.leaf, b.leaf);
    EXPECT_EQ(a.tdefPage, b.tdefPage);
    EXPECT_EQ(a.prevPage, b.prevPage);
    EXPECT_EQ(a.nextPage, b.nextPage);
    EXPECT_EQ(a.childTailPage, b.childTailPage);
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        EXPECT_EQ(a.entries[i].key, b.entries[i].key) << i;
        EXPECT_EQ(a.entries[i].dataPage, b.entries[i].dataPage) << i;
        EXPECT_EQ(a.entries[i].dataRow, b.entries[i].dataRow) << i;
        EXPECT_EQ(a.entries[i].childPage, b.entries[i].childPage) << i;
    }
}

TEST(IndexPage, LeafLayoutMatchesTheFormat)
{
    // Each entry is 5 key bytes, a 3-byte data page and 1 row byte, so 9 bytes each and 27 in all.
    const IndexPage p = leafOfLongs(3);
    const IndexPageImage image = p.encode(5);
    // 04 marks a leaf page; the node test below expects 03.
    EXPECT_EQ(image[0], 0x04);
    EXPECT_EQ(image[1], 0x01);
    EXPECT_EQ(image[2] | (image[3] << 8), 3616 - 27);  // free space
    EXPECT_EQ(image[4], 0x56);                         // TDEF page, little-endian
    EXPECT_EQ(image[5], 0x34);
    EXPECT_EQ(image[6], 0x12);
    EXPECT_EQ(image[12], 77);
    EXPECT_EQ(image[16], 99);
    EXPECT_EQ(image[24], 0);  // no prefix when the entries fit without
    // Nine-byte entries end at 9, 18, 27: mask bytes 00 02 04 08.
    EXPECT_EQ(hexText({image.begin() + 27, image.begin() + 32}), "00 02 04 08 00");
    // Key BE, then row pointer as 3-byte BE page and row.
    EXPECT_EQ(hexText({image.begin() + 480, image.begin() + 489}), "7F 80 00 03 E8 01 02 03 00");
}

TEST(IndexPage, NodeEntriesCarryTheChildPageBigEndian)
{
    IndexPage p;
    p.leaf = false;
    p.tdefPage = 2;
    p.childTailPage = 0x0A0B0C;
    p.entries.push_back(longEntry(5, 14, 4, 0x01020304));
    const IndexPageImage image = p.encode(3);
    // Node type byte; the child tail page sits at offsets 20..22, little-endian like the TDEF
    // page.
    EXPECT_EQ(image[0], 0x03);
    EXPECT_EQ(image[20] | (image[21] << 8) | (image[22] << 16), 0x0A0B0C);
    // A node entry is the leaf form plus a 4-byte big-endian child page, 13 bytes here.
    EXPECT_EQ(hexText({image.begin() + 480, image.begin() + 493}), "7F 80 00 00 05 00 00 0E 04 01 02 03 04");
    expectSamePage(IndexPage::decode(image, 3), p);
}

// The counts sit on both sides of the limit. 402 entries need 3618 bytes, which is more than the
// 3616 free; with the 3-byte prefix they take 9 + 401 × 6 = 2415. 600 entries take 9 + 599 × 6 =
// 3603, which still fits.
TEST(IndexPage, CompressesOnlyWhenTheEntriesWouldNotFitOtherwise)
{
    // 401 entries of 9 bytes fit plainly (3609 bytes); 402 need the prefix.
    for (int count : {0, 1, 401, 402, 600}) {
        const IndexPage p = leafOfLongs(count);
        const IndexPageImage image = p.encode(9);
        const int prefix = image[24] | (image[25] << 8);
        EXPECT_EQ(prefix, count > 401 ? 3 : 0) << count;  // 7F 80 00 shared by 1000..1599
        // Only the first entry is stored whole; each later one drops the three shared bytes.
        const int stored = count > 401 ? 9 + (count - 1) * 6 : count * 9;
        EXPECT_EQ(image[2] | (image[3] << 8), 3616 - stored) << count;
        expectSamePage(IndexPage::decode(image, 9), p);
    }
}

TEST(IndexPage, RefusesEntriesThatDoNotFit)
{
    // 450 nine-byte entries plus a 1-byte null key entry come to 4055 plain bytes. Because the
    // null key starts with 00, no prefix is shared, so compression cannot bring the total under
    // the limit.
    IndexPage p = leafOfLongs(450);
    jet::IndexKey null;
    null.addNull();
    p.entries.insert(p.entries.begin(), IndexEntry{null.bytes(), 1, 1, 0});  // no prefix shared
    ASSERT_GT(p.plainSize(), IndexPage::kMaxEntryBytes);
    EXPECT_FALSE(p.fits());
    try {
        p.encode(41);
        ADD_FAILURE() << "no error";
    } catch (const jet::Error& e) {
        // The refusal must name the page number passed to encode.
        EXPECT_NE(e.description().find("41"), std::string::npos);
    }
}

struct Damage {
    std::string name;
    std::function<void(IndexPageImage&)> apply;
};

// Each damage turns a good page into one that must be refused with the
// page's number, never read past its bounds.
TEST(IndexPage, RefusesDamagedPages)
{
    // A compressed page is the base, so prefix damage can be tested too; 321 is the number each
    // error must name.
    const IndexPageImage good = leafOfLongs(402).encode(321);  // prefix 3
    const std::vector<Damage> damages = {
        {"data page type", [](IndexPageImage& p) { p[0] = 0x01; }},
        {"second byte", [](IndexPageImage& p) { p[1] = 0x00; }},
        {"free space", [](IndexPageImage& p) { p[2] ^= 1; }},
        {"mask bit past the page", [](IndexPageImage& p) { p[27 + 452] |= 0x40; }},
        {"entry without key", [](IndexPageImage& p) { p[27] |= 0x04; }},
        {"prefix longer than first entry", [](IndexPageImage& p) { p[24] = 0x20; }},
        {"huge prefix", [](IndexPageImage& p) { p[25] = 0x7F; }},
        {"mask cleared", [](IndexPageImage& p) { std::fill(p.begin() + 27, p.begin() + 480, 0); }},
    };
    for (const Damage& d : damages) {
        // Every damage starts from a fresh copy, so each case tests one fault alone.
        IndexPageImage bad = good;
        d.apply(bad);
        try {
            IndexPage::decode(bad, 321);
            ADD_FAILURE() << d.name << ": accepted";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kCorrupt) << d.name;
            EXPECT_NE(e.description().find("321"), std::string::npos) << d.name << ": " << e.description();
        }
    }
}

TEST(IndexPage, RandomDamageIsEitherReadOrRefused)
{
    // Damage falls only in the first 480 bytes (header and mask), where the entry layout is
    // described, not in the entry data itself.
    const IndexPageImage good = leafOfLongs(402).encode(8);
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> where(0, 479);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        IndexPageImage bad = good;
        for (int k = 0; k < 3; ++k)
            bad[static_cast<std::size_t>(where(rng))] = static_cast<uint8_t>(rng());
        try {
            const IndexPage p = IndexPage::decode(bad, 8);
            // What was read must encode back to a page that reads the same.
            if (p.fits())
                expectSamePage(IndexPage::decode(p.encode(8), 8), p);
        } catch (const jet::Error& e) {
            // Any other error number, or any other exception, stops the loop at once.
            ASSERT_EQ(e.number(), jet::err::kCorrupt);
            ++refused;
        }
    }
    // Guards against damage that never happens to be refused, which would make the round-trip
    // check the only check.
    EXPECT_GT(refused, 0);
}

}  // namespace
