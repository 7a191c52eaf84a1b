// Text keys of characters above U+00FF in the General sort order. Each
// expected key is worked out by hand from the characters' codes (given next
// to each case as class, inline bytes, extra bytes) and the rules: inline
// bytes, 01, the extra list (02 for each earlier inline character without
// one, trailing 00-02 dropped), then for unprintables 01 01 01 and per
// character 8000|(7+4*place) 06 code, then 00.

#include "IndexTestSupport.h"

#include "jet/Error.h"
#include "jet/index/IndexErrors.h"
#include "jet/index/IndexKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using jet::IndexKey;
using jet::KeyDirection;

namespace {

struct TextCase {
    std::string name;
    std::u16string text;
    std::string ascending;
    std::string descending;  // empty: not checked
};

std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.name; }

class WorkedTextKey : public ::testing::TestWithParam<TextCase> {};

TEST_P(WorkedTextKey, MatchesTheCodes)
{
    IndexKey asc;
    asc.addText(GetParam().text);
    EXPECT_EQ(hexText(asc.bytes()), "7F " + GetParam().ascending);
    if (!GetParam().descending.empty()) {
        IndexKey desc;
        desc.addText(GetParam().text, KeyDirection::Descending);
        EXPECT_EQ(hexText(desc.bytes()), "80 " + GetParam().descending);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, WorkedTextKey,
    ::testing::Values(
        // Ł I 5E/1F, ó I 64/0E, d S 4F, ź I 78/0E: extra list 1F 0E 02 0E.
        TextCase{"polish", u"\u0141\u00F3d\u017A", "5E 64 4F 78 01 1F 0E 02 0E 00", "A1 9B B0 87 FE E0 F1 FD F1 FF 00"},
        // D 4F, v 71, o 64, ř I 69/14, á I 4A/0E, k 5C: three placeholders first.
        TextCase{"czech", u"Dvo\u0159\u00E1k", "4F 71 64 69 4A 5C 01 02 02 02 14 0E 00",
                 "B0 8E 9B 96 B5 A3 FE FD FD FD EB F1 FF 00"},
        // П 7947, р 7948, и 793B, в 7931, е 7936, т 794A: all simple.
        TextCase{"cyrillic", u"\u041F\u0440\u0438\u0432\u0435\u0442", "79 47 79 48 79 3B 79 31 79 36 79 4A 01 00",
                 "86 B8 86 B7 86 C4 86 CE 86 C9 86 B5 FE FF 00"},
        // ё I 7936/13: the letter е with an extra byte.
        TextCase{"cyrillicIo", u"\u0451", "79 36 01 13 00", ""},
        // α 790C, β 790D, γ 790E.
        TextCase{"greek", u"\u03B1\u03B2\u03B3", "79 0C 79 0D 79 0E 01 00", "86 F3 86 F2 86 F1 FE FF 00"},
        // 日 B756, 本 B8A9.
        TextCase{"cjk", u"\u65E5\u672C", "B7 56 B8 A9 01 00", "48 A9 47 56 FE FF 00"},
        // œ S 6451 (o e), ﬁ S 5359 (f i), ĳ S 595B (i j): spelled out as two letters.
        TextCase{"ligatureOe", u"\u0153", "64 51 01 00", "9B AE FE FF 00"},
        TextCase{"ligatureFi", u"\uFB01", "53 59 01 00", "AC A6 FE FF 00"},
        TextCase{"ligatureIj", u"\u0133", "59 5B 01 00", "A6 A4 FE FF 00"},
        // Ǆ I 4F78 with two extra bytes 02 14.
        TextCase{"twoExtraBytes", u"\u01C4", "4F 78 01 02 14 00", ""},
        // ‘ S 2B37, ’ S 2B38, “ S 2B3B, ” S 2B3C, … S 34B9.
        TextCase{"singleQuotes", u"\u2018a\u2019", "2B 37 4A 2B 38 01 00", "D4 C8 B5 D4 C7 FE FF 00"},
        TextCase{"doubleQuotes", u"\u201Ca\u201D", "2B 3B 4A 2B 3C 01 00", "D4 C4 B5 D4 C3 FE FF 00"},
        TextCase{"ellipsis", u"a\u2026", "4A 34 B9 01 00", "B5 CB 46 FE FF 00"},
        // – U 89 and — U 8B are unprintable like '-': place 1 gives 80 0B.
        TextCase{"enDash", u"1\u20132", "38 3A 01 01 01 01 80 0B 06 89 00", "C7 C5 FE FE FE FE 7F F4 F9 76 FF 00"},
        TextCase{"emDash", u"a\u2014b", "4A 4C 01 01 01 01 80 0B 06 8B 00", "B5 B3 FE FE FE FE 7F F4 F9 74 FF 00"},
        // Both at place 0: 80 07 twice.
        TextCase{"dashesOnly", u"\u2013\u2014", "01 01 01 01 80 07 06 89 80 07 06 8B 00", ""}),
    [](const ::testing::TestParamInfo<TextCase>& p) { return p.param.name; });

INSTANTIATE_TEST_SUITE_P(Modifiers, WorkedTextKey,
                         ::testing::Values(
                             // Combining acute U+0301 is P 0C: it adds 0C to the extra byte of the
                             // letter before it (a placeholder 02 for e), giving é's own 0E.
                             TextCase{"combiningAcute", u"e\u0301", "51 01 0E 00", "AE FE F1 FF 00"},
                             TextCase{"precomposedAcute", u"\u00E9", "51 01 0E 00", "AE FE F1 FF 00"},
                             // At the start it stands alone in the extra list.
                             TextCase{"leadingCombining", u"\u0301a", "4A 01 0C 00", ""},
                             // Kana are Z: ぁ 7F02 with flag 2, あ 7F02 with flag 3. Trailing 3s
                             // are dropped; the rest pack three to a byte under 80 (2 -> A0), then
                             // FF 02 80 FF 80.
                             TextCase{"smallKana", u"\u3041\u3042", "7F 02 7F 02 01 01 01 A0 FF 02 80 FF 80 00",
                                      "80 FD 80 FD FE FE FE 5F 00 FD 7F 00 7F FF 00"},
                             // Only flags of 3: no flag byte, the closing bytes stay.
                             TextCase{"plainKana", u"\u3042", "7F 02 01 01 01 FF 02 80 FF 80 00", ""},
                             // Flags and an unprintable: FF between them, then 01 and the unprintable list.
                             TextCase{"kanaAndDash", u"\u3041-",
                                      "7F 02 01 01 01 A0 FF 02 80 FF 80 FF 01 80 0B 06 82 00", ""},
                             // が is か (7F0A) with extra byte 03.
                             TextCase{"voicedKana", u"\u304C", "7F 0A 01 03 01 01 FF 02 80 FF 80 00", ""}),
                         [](const ::testing::TestParamInfo<TextCase>& p) { return p.param.name; });

std::vector<uint8_t> keyOf(const std::u16string& text, KeyDirection direction = KeyDirection::Ascending)
{
    IndexKey key;
    key.addText(text, direction);
    return key.bytes();
}

void expectAscending(const std::vector<std::u16string>& ordered)
{
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_LT(keyOf(ordered[i]), keyOf(ordered[i + 1])) << "position " << i;
        EXPECT_GT(keyOf(ordered[i], KeyDirection::Descending), keyOf(ordered[i + 1], KeyDirection::Descending))
            << "position " << i;
    }
}

TEST(TextKeyOrder, AccentsOnlyBreakTies)
{
    expectAscending({u"Lodz", u"\u0141\u00F3d\u017A", u"Lodzia"});
    expectAscending({u"Dvorak", u"Dvo\u0159\u00E1k", u"Dvoraks"});
    EXPECT_EQ(keyOf(u"\u0141\u00D3D\u0179"), keyOf(u"\u0142\u00F3d\u017A"));  // case does not count
}

TEST(TextKeyOrder, CyrillicAndGreekAlphabets)
{
    // А Б В Г Д Е Ё Ж З И Й К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я
    std::vector<std::u16string> cyrillic;
    for (char16_t c : std::u16string(u"\u0410\u0411\u0412\u0413\u0414\u0415\u0401\u0416\u0417\u0418\u0419\u041A"
                                     u"\u041B\u041C\u041D\u041E\u041F\u0420\u0421\u0422\u0423\u0424\u0425\u0426"
                                     u"\u0427\u0428\u0429\u042A\u042B\u042C\u042D\u042E\u042F"))
        cyrillic.push_back(std::u16string(1, c));
    expectAscending(cyrillic);
    expectAscending({u"\u0410\u043D\u043D\u0430", u"\u0411\u043E\u0440\u0438\u0441", u"\u0412\u0435\u0440\u0430"});
    std::vector<std::u16string> greek;
    for (char16_t c = u'\u03B1'; c <= u'\u03C9'; ++c)
        if (c != u'\u03C2')  // final sigma sorts with sigma
            greek.push_back(std::u16string(1, c));
    expectAscending(greek);
    // Latin before Greek before Cyrillic.
    expectAscending({u"z", u"\u03B1", u"\u0430"});
}

TEST(TextKey, RefusesSurrogatesNamingThem)
{
    for (const std::u16string& text :
         {std::u16string(u"a\U0001F600"), std::u16string(1, static_cast<char16_t>(0xDC00))}) {
        IndexKey key;
        try {
            key.addText(text);
            ADD_FAILURE() << "no error";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kIndexCharacter);
            const char16_t first = text.size() > 1 ? text[1] : text[0];
            char name[8];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(first));
            EXPECT_NE(e.description().find(name), std::string::npos) << e.description();
        }
        EXPECT_TRUE(key.bytes().empty());
    }
}

TEST(TextKey, EveryBasicPlaneCharacterOutsideSurrogatesHasAKey)
{
    // A gap or a damaged run in the table would refuse a character.
    for (unsigned c = 1; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        IndexKey key;
        ASSERT_NO_THROW(key.addText(std::u16string(1, static_cast<char16_t>(c)))) << std::hex << c;
    }
}

}  // namespace
