// Text as stored: UCS-2 and compressed unicode, and name folding.

#include "jet/format/TextCodec.h"

#include <gtest/gtest.h>

namespace {

std::string decode(std::vector<std::uint8_t> bytes) { return jet::decodeText(jet::Bytes(bytes.data(), bytes.size())); }

TEST(TextCodecTest, DecodesBothForms)
{
    EXPECT_EQ(decode({}), "");
    EXPECT_EQ(decode({'N', 0}), "N");
    EXPECT_EQ(decode({0x41, 0x01, 0x42, 0x00}), "ŁB");
    EXPECT_EQ(decode({0xFF, 0xFE, 'S', 0xF8, 'r'}), "Sør");
    // 00 toggles to two-byte characters and back.
    EXPECT_EQ(decode({0xFF, 0xFE, 'a', 0x00, 0x41, 0x01, 0x00, 'b'}), "aŁb");
    EXPECT_EQ(decode({0xFF, 0xFE}), "");
    // A surrogate pair joins; a lone one becomes U+FFFD; an odd byte is dropped.
    EXPECT_EQ(decode({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(decode({0x3D, 0xD8, 'x', 0}), "\xEF\xBF\xBDx");
    EXPECT_EQ(decode({'x', 0, 'y'}), "x");
    EXPECT_EQ(decode({0xFF, 0xFE, 0x00, 0x41}), "");
}

TEST(TextCodecTest, NamesMatchWithoutRegardToCase)
{
    EXPECT_TRUE(jet::namesEqual("PairNS", "pairns"));
    EXPECT_TRUE(jet::namesEqual("ÅRSTALL", "årstall"));
    EXPECT_TRUE(jet::namesEqual("ŁÓDŹ", "łódź"));
    EXPECT_FALSE(jet::namesEqual("Round", "Rounds"));
    EXPECT_FALSE(jet::namesEqual("×", "÷"));
}

}  // namespace
