/*
 * Checks the byte encoding that IndexKey produces for each column type against known keys from the
 * file format, and checks that byte order of keys follows value order. Each add call appends one
 * column to the key, so chained calls build multi-column keys; the descending direction is given
 * per column. The parameterized cases compare exact bytes, and the other tests compare whole keys
 * pairwise by byte order, which is the order the index relies on. Text keys are also checked for
 * their length limit, their refusal of unencodable characters, and leaving the key unchanged when
 * they fail.
 */
#include "IndexTestSupport.h"

#include "jet/Error.h"
#include "jet/index/IndexErrors.h"
#include "jet/index/IndexKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <random>
#include <string>

using jet::IndexKey;
using jet::KeyDirection;

namespace {

constexpr auto kDesc = KeyDirection::Descending;

// Shared by the ascending and descending GUID cases, so the two expected keys differ only by
// direction.
constexpr std::array<uint8_t, 16> kSampleGuid = {0xFF, 0x19, 0x96, 0x6F, 0x86, 0x8B, 0x11, 0xD0,
                                                 0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF};
const std::vector<uint8_t> kBytes123 = {1, 2, 3};

// One known key: name becomes the gtest case name through caseName, build appends the columns to
// an empty key, and expected is space-separated hex as read by hexBytes.
struct KeyCase {
    std::string name;
    std::function<void(IndexKey&)> build;
    std::string expected;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

class KeyEncoding : public ::testing::TestWithParam<KeyCase> {};

// Names must be valid gtest identifiers, so case names use letters and digits only.
std::string caseName(const ::testing::TestParamInfo<KeyCase>& p) { return p.param.name; }

TEST_P(KeyEncoding, MatchesKnownBytes)
{
    IndexKey key;
    GetParam().build(key);
    // Both sides go through hexText, so a mismatch prints as readable hex, and expected text with
    // odd spacing or lower case still compares equal.
    EXPECT_EQ(hexText(key.bytes()), hexText(hexBytes(GetParam().expected)));
}

// Known keys of the file format: values checked against Access-written
// indexes where available, the rest as the public Java engine writes them.
INSTANTIATE_TEST_SUITE_P(
    FormatExamples, KeyEncoding,
    ::testing::Values(
        KeyCase{"long2", [](IndexKey& k) { k.addLong(2); }, "7F 80 00 00 02"},
        KeyCase{"longMin", [](IndexKey& k) { k.addLong(std::numeric_limits<int32_t>::min()); }, "7F 00 00 00 00"},
        KeyCase{"long19Desc", [](IndexKey& k) { k.addLong(19, kDesc); }, "80 7F FF FF EC"},
        KeyCase{"integerMinus1", [](IndexKey& k) { k.addInteger(-1); }, "7F 7F FF"},
        KeyCase{"integerMinus1Desc", [](IndexKey& k) { k.addInteger(-1, kDesc); }, "80 80 00"},
        KeyCase{"date2000", [](IndexKey& k) { k.addDateTime(36526.0); }, "7F C0 E1 D5 C0 00 00 00 00"},
        KeyCase{"date2000Desc", [](IndexKey& k) { k.addDateTime(36526.0, kDesc); }, "80 3F 1E 2A 3F FF FF FF FF"},
        KeyCase{"doubleMinus1", [](IndexKey& k) { k.addDouble(-1.0); }, "7F 40 0F FF FF FF FF FF FF"},
        KeyCase{"doubleMinus1Desc", [](IndexKey& k) { k.addDouble(-1.0, kDesc); }, "80 BF F0 00 00 00 00 00 00"},
        KeyCase{"singleOne", [](IndexKey& k) { k.addSingle(1.0f); }, "7F BF 80 00 00"},
        KeyCase{"singleMinusOne", [](IndexKey& k) { k.addSingle(-1.0f); }, "7F 40 7F FF FF"},
        KeyCase{"currency", [](IndexKey& k) { k.addCurrency(123456); }, "7F 80 00 00 00 00 01 E2 40"},
        KeyCase{"currencyDesc", [](IndexKey& k) { k.addCurrency(123456, kDesc); }, "80 7F FF FF FF FF FE 1D BF"},
        KeyCase{"byte", [](IndexKey& k) { k.addByte(5); }, "7F 05"},
        KeyCase{"byteDesc", [](IndexKey& k) { k.addByte(5, kDesc); }, "80 FA"},
        KeyCase{"yes", [](IndexKey& k) { k.addYesNo(true); }, "7F 00"},
        KeyCase{"no", [](IndexKey& k) { k.addYesNo(false); }, "7F FF"},
        KeyCase{"yesDesc", [](IndexKey& k) { k.addYesNo(true, kDesc); }, "80 FF"},
        KeyCase{"null", [](IndexKey& k) { k.addNull(); }, "00"},
        KeyCase{"nullDesc", [](IndexKey& k) { k.addNull(kDesc); }, "FF"},
        KeyCase{"textAbc", [](IndexKey& k) { k.addText(u"abc"); }, "7F 4A 4C 4D 01 00"},
        KeyCase{"textABC", [](IndexKey& k) { k.addText(u"ABC"); }, "7F 4A 4C 4D 01 00"},
        KeyCase{"textSmith", [](IndexKey& k) { k.addText(u"Smith"); }, "7F 6B 60 59 6D 57 01 00"},
        KeyCase{"textDataAccessPages", [](IndexKey& k) { k.addText(u"DataAccessPages"); },
                "7F 4F 4A 6D 4A 4A 4D 4D 51 6B 6B 66 4A 55 51 6B 01 00"},
        KeyCase{"textONeilSmith", [](IndexKey& k) { k.addText(u"O'Neil-Smith"); },
                "7F 64 62 51 59 5E 6B 60 59 6D 57 01 01 01 01 80 0B 06 80 80 1B 06 82 00"},
        KeyCase{"textAUmlaut", [](IndexKey& k) { k.addText(u"\u00E4"); }, "7F 4A 01 13 00"},
        KeyCase{"textEmpty", [](IndexKey& k) { k.addText(u""); }, "7F 01 00"},
        KeyCase{"textAbcDesc", [](IndexKey& k) { k.addText(u"abc", kDesc); }, "80 B5 B3 B2 FE FF 00"},
        // GUIDs in their textual byte order ({6F9619FF-8B86-D011-B42D-00C04FC964FF},
        // stored FF 19 96 6F 86 8B 11 D0 B4 2D ...), two segments of eight.
        KeyCase{"guid", [](IndexKey& k) { k.addGuid(kSampleGuid); },
                "7F 6F 96 19 FF 8B 86 D0 11 09 B4 2D 00 C0 4F C9 64 FF 08"},
        // Descending: data and final length inverted, the separator kept.
        KeyCase{"guidDesc", [](IndexKey& k) { k.addGuid(kSampleGuid, kDesc); },
                "80 90 69 E6 00 74 79 2F EE 09 4B D2 FF 3F B0 36 9B 00 F7"},
        KeyCase{"binaryEmpty", [](IndexKey& k) { k.addBinary({}); }, "7F"},
        KeyCase{"binaryShort", [](IndexKey& k) { k.addBinary(kBytes123); }, "7F 01 02 03 00 00 00 00 00 03"},
        KeyCase{"binaryShortDesc", [](IndexKey& k) { k.addBinary(kBytes123, kDesc); },
                "80 FE FD FC FF FF FF FF FF FC"},
        KeyCase{"binaryEight", [](IndexKey& k) { k.addBinary(std::vector<uint8_t>(8, 0xAB)); },
                "7F AB AB AB AB AB AB AB AB 08"},
        KeyCase{"binaryNine", [](IndexKey& k) { k.addBinary(std::vector<uint8_t>(9, 0xAB)); },
                "7F AB AB AB AB AB AB AB AB 09 AB 00 00 00 00 00 00 00 01"},
        KeyCase{"binaryNineDesc", [](IndexKey& k) { k.addBinary(std::vector<uint8_t>(9, 0xAB), kDesc); },
                "80 54 54 54 54 54 54 54 54 09 54 FF FF FF FF FF FF FF FE"},
        KeyCase{"parentIdName",
                [](IndexKey& k) { k.addLong(0x0F000001).addText(u"MSysObjects"); },
                "7F 8F 00 00 01 7F 60 6B 76 6B 64 4C 5B 51 4D 6D 6B 01 00"}),
    caseName);

// Where the extra and unprintable lists meet plain characters.
INSTANTIATE_TEST_SUITE_P(
    TextClasses, KeyEncoding,
    ::testing::Values(
        // Placeholders 02 cover plain letters before an accented one...
        KeyCase{"plainThenAccent", [](IndexKey& k) { k.addText(u"a\u00E4"); }, "7F 4A 4A 01 02 13 00"},
        // ...but none follow the last accented one.
        KeyCase{"accentThenPlain", [](IndexKey& k) { k.addText(u"\u00E4a"); }, "7F 4A 4A 01 13 00"},
        KeyCase{"twoAccents", [](IndexKey& k) { k.addText(u"\u00E9t\u00E9"); }, "7F 51 6D 51 01 0E 02 0E 00"},
        KeyCase{"ordinalIsInternational", [](IndexKey& k) { k.addText(u"\u00AA"); }, "7F 4A 01 03 00"},
        KeyCase{"unprintableFirst", [](IndexKey& k) { k.addText(u"'a"); }, "7F 4A 01 01 01 01 80 07 06 80 00"},
        KeyCase{"unprintableLast", [](IndexKey& k) { k.addText(u"a-"); }, "7F 4A 01 01 01 01 80 0B 06 82 00"},
        KeyCase{"unprintableOnly", [](IndexKey& k) { k.addText(u"-"); }, "7F 01 01 01 01 80 07 06 82 00"},
        KeyCase{"accentAndUnprintable", [](IndexKey& k) { k.addText(u"\u00E4-b"); },
                "7F 4A 4C 01 13 01 01 01 80 0B 06 82 00"},
        KeyCase{"softHyphen", [](IndexKey& k) { k.addText(u"a\u00ADb"); }, "7F 4A 4C 01 01 01 01 80 0B 06 83 00"},
        KeyCase{"controlCharacter", [](IndexKey& k) { k.addText(u"\u0001"); }, "7F 01 01 01 01 80 07 06 03 00"},
        KeyCase{"c1Control", [](IndexKey& k) { k.addText(u"\u0080"); }, "7F 01 01 01 01 80 07 06 1E 00"},
        KeyCase{"nulIgnored", [](IndexKey& k) { k.addText(std::u16string(u"a\0b", 3)); }, "7F 4A 4C 01 00"},
        KeyCase{"tabIsSimple", [](IndexKey& k) { k.addText(u"\t"); }, "7F 08 03 01 00"},
        KeyCase{"twoByteSimple", [](IndexKey& k) { k.addText(u"^~"); }, "7F 2B 02 2B 0F 01 00"},
        KeyCase{"ligatures", [](IndexKey& k) { k.addText(u"\u00DF\u00C6\u00FE"); }, "7F 6B 6B 4A 51 6D 57 01 00"},
        KeyCase{"yDiaeresis", [](IndexKey& k) { k.addText(u"\u00FF"); }, "7F 76 01 13 00"},
        KeyCase{"trailingSpacesDropped", [](IndexKey& k) { k.addText(u" a  "); }, "7F 07 4A 01 00"},
        KeyCase{"onlySpaces", [](IndexKey& k) { k.addText(u"   "); }, "7F 01 00"},
        KeyCase{"unprintableDesc", [](IndexKey& k) { k.addText(u"a'", kDesc); },
                "80 B5 FE FE FE FE 7F F4 F9 7F FF 00"},
        KeyCase{"accentDesc", [](IndexKey& k) { k.addText(u"\u00E4", kDesc); }, "80 B5 FE EC FF 00"},
        KeyCase{"textThenLongDesc", [](IndexKey& k) { k.addText(u"N").addLong(1, kDesc); },
                "7F 62 01 00 80 7F FF FF FE"}),
    caseName);

// A 300-character text is cut to 255 characters before encoding. The exact key is the 7F flag, one
// byte per plain letter, and the two closing bytes 01 00, as in textAbc.
TEST(TextKey, KeepsOnlyTheFirst255Characters)
{
    IndexKey longer;
    longer.addText(std::u16string(300, u'a'));
    IndexKey exact;
    exact.addText(std::u16string(255, u'a'));
    EXPECT_EQ(longer.bytes(), exact.bytes());
    // 1 + 255 + 2 = 258 bytes; a longer key would mean the cut happens after encoding or not at
    // all.
    EXPECT_EQ(exact.bytes().size(), 1u + 255 + 2);
}

// Both halves of a surrogate pair are refused on their own. The error must name the character and
// leave the key as it was.
TEST(TextKey, RefusesCharactersWithoutKnownCodes)
{
    // Surrogates: the codes of characters beyond the Basic Multilingual Plane are not known.
    for (char16_t c : {static_cast<char16_t>(0xD83D), static_cast<char16_t>(0xDE00)}) {
        IndexKey key;
        // A column added before the failing one shows whether addText rolls back: the bytes and
        // the column count must both stay as they were.
        key.addLong(7);
        const auto before = key.bytes();
        try {
            key.addText(std::u16string(u"ab") + c);
            ADD_FAILURE() << "no error for " << static_cast<int>(c);
        } catch (const jet::Error& e) {
            // "U+" plus four hex digits and the terminator take 7 bytes, so 8 is enough for any
            // char16_t.
            char name[8];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
            EXPECT_EQ(e.number(), jet::err::kIndexCharacter);
            EXPECT_NE(e.description().find(name), std::string::npos) << e.description();
        }
        // Even though "ab" was encodable, nothing of the failed text column remains.
        EXPECT_EQ(key.bytes(), before);
        EXPECT_EQ(key.columnCount(), 1);
    }
}

// Each neighbour pair in the list must sort strictly ascending, and strictly the other way when
// the column is descending. So equal keys, such as an accidental case match, fail the test.
TEST(TextKey, OrdersLikeTheGeneralSortOrder)
{
    // Case-insensitive, accents after the plain letter, unprintables as tie-breakers.
    const std::vector<std::u16string> ordered = {
        u"", u" a", u"1", u"9", u"a", u"A'", u"\u00E1", u"\u00E4", u"ab", u"\u00C6", u"b", u"coop", u"co-op",
        u"z"};
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        IndexKey a, b;
        a.addText(ordered[i]);
        b.addText(ordered[i + 1]);
        EXPECT_LT(a.bytes(), b.bytes()) << i;
        IndexKey ad, bd;
        ad.addText(ordered[i], kDesc);
        bd.addText(ordered[i + 1], kDesc);
        EXPECT_GT(ad.bytes(), bd.bytes()) << i;
    }
}

// Byte order of keys equals the numeric order of values, reversed for
// descending columns, across signs and magnitudes.
template <typename T>
void expectOrderPreserved(std::vector<T> values, const std::function<void(IndexKey&, T, KeyDirection)>& add)
{
    // Sorting gives the expected order, and unique removes repeated random draws, because equal
    // values give equal keys and would fail the strict comparisons.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        IndexKey a, b, ad, bd;
        add(a, values[i], KeyDirection::Ascending);
        add(b, values[i + 1], KeyDirection::Ascending);
        add(ad, values[i], kDesc);
        add(bd, values[i + 1], kDesc);
        // ASSERT stops at the first broken pair, so one wrong encoding does not flood the log with
        // hundreds of failures.
        ASSERT_LT(a.bytes(), b.bytes()) << values[i] << " vs " << values[i + 1];
        ASSERT_GT(ad.bytes(), bd.bytes()) << values[i] << " vs " << values[i + 1];
    }
}

TEST(NumericKey, ByteOrderFollowsValueOrder)
{
    // A fixed seed keeps the random values, and so any failure, the same on every run.
    std::mt19937_64 rng(20261213);
    // The fixed values cross zero, tiny and huge magnitudes, where sign and exponent handling in
    // the encoding is most likely to go wrong.
    std::vector<double> doubles = {-1e300, -2.5, -1.0, -1e-300, 0.0, 1e-300, 1.0, 2.5, 1e300};
    std::vector<float> singles = {-3e38f, -1.0f, 0.0f, 1.0f, 3e38f};
    std::vector<int64_t> currencies = {std::numeric_limits<int64_t>::min(), -1, 0, 1,
                                       std::numeric_limits<int64_t>::max()};
    std::vector<int32_t> longs = {std::numeric_limits<int32_t>::min(), -1, 0, 1, std::numeric_limits<int32_t>::max()};
    std::vector<int16_t> integers = {-32768, -256, -1, 0, 1, 255, 32767};
    // Random doubles spread around zero with a wide scale, so both signs and many exponents occur.
    std::normal_distribution<double> normal(0.0, 1e6);
    for (int i = 0; i < 500; ++i) {
        doubles.push_back(normal(rng));
        singles.push_back(static_cast<float>(normal(rng)));
        // The raw 64-bit draws cover the whole range of each integer type; narrower types keep
        // only the low bits through the casts.
        currencies.push_back(static_cast<int64_t>(rng()));
        longs.push_back(static_cast<int32_t>(rng()));
        integers.push_back(static_cast<int16_t>(rng()));
    }
    expectOrderPreserved<double>(doubles, [](IndexKey& k, double v, KeyDirection d) { k.addDouble(v, d); });
    expectOrderPreserved<float>(singles, [](IndexKey& k, float v, KeyDirection d) { k.addSingle(v, d); });
    expectOrderPreserved<int64_t>(currencies, [](IndexKey& k, int64_t v, KeyDirection d) { k.addCurrency(v, d); });
    expectOrderPreserved<int32_t>(longs, [](IndexKey& k, int32_t v, KeyDirection d) { k.addLong(v, d); });
    expectOrderPreserved<int16_t>(integers, [](IndexKey& k, int16_t v, KeyDirection d) { k.addInteger(v, d); });
}

// Pairs are checked in neighbour order, ascending and descending, as in the text test.
TEST(BinaryKey, ByteOrderFollowsValueOrder)
{
    // Shorter values sort before longer ones that start with them, also
    // across a segment boundary and when the longer one goes on with zeros.
    // (An empty value has no bytes after the flag, so it sorts first in both
    // directions; it is left out.)
    const std::vector<std::vector<uint8_t>> ordered = {
        {0x00},
        {0x00, 0x00},
        {0x01},
        {1, 2, 3, 4, 5, 6, 7, 8},
        {1, 2, 3, 4, 5, 6, 7, 8, 0},
        {1, 2, 3, 4, 5, 6, 7, 8, 1},
        {1, 2, 3, 4, 5, 6, 7, 9},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    // Each neighbour pair is compared in both directions, so a length byte that sorts wrongly
    // shows up as one failing index.
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        IndexKey a, b, ad, bd;
        a.addBinary(ordered[i]);
        b.addBinary(ordered[i + 1]);
        ad.addBinary(ordered[i], kDesc);
        bd.addBinary(ordered[i + 1], kDesc);
        EXPECT_LT(a.bytes(), b.bytes()) << i;
        EXPECT_GT(ad.bytes(), bd.bytes()) << i;
    }
}

TEST(BinaryKey, GuidsSortInTextualOrderNotStoredOrder)
{
    // {00000001-...} is stored 01 00 00 00, {01000000-...} 00 00 00 01: in
    // stored order the first sorts last, in textual order first.
    std::array<uint8_t, 16> one{}, high{};
    // Only the first stored byte is set here, and only the fourth in high. Each lands in the first
    // textual group, which the encoding reverses, as the comment above explains.
    one[0] = 0x01;
    high[3] = 0x01;
    IndexKey a, b;
    a.addGuid(one);
    b.addGuid(high);
    EXPECT_LT(a.bytes(), b.bytes());
}

TEST(IndexKey, NullsSortFirstAscendingAndLastDescending)
{
    // The lowest Long value is the tightest test: a null must still sort before it ascending and
    // after it descending.
    IndexKey null, low;
    null.addNull();
    low.addLong(std::numeric_limits<int32_t>::min());
    EXPECT_LT(null.bytes(), low.bytes());
    IndexKey nullDesc, lowDesc;
    nullDesc.addNull(kDesc);
    lowDesc.addLong(std::numeric_limits<int32_t>::min(), kDesc);
    EXPECT_GT(nullDesc.bytes(), lowDesc.bytes());

    IndexKey mixed;
    // Two nulls in different directions still count as null columns. Mixed with a Long, they make
    // anyNull true and allNull false.
    mixed.addNull().addLong(1).addNull(kDesc);
    EXPECT_EQ(mixed.columnCount(), 3);
    EXPECT_EQ(mixed.nullCount(), 2);
    EXPECT_TRUE(mixed.anyNull());
    EXPECT_FALSE(mixed.allNull());
}

}  // namespace
