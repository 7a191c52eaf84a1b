#include "jet/index/GeneralSortOrder.h"

#include "jet/Error.h"
#include "jet/index/IndexErrors.h"

#include <array>
#include <cstdio>
#include <string>

namespace jet {

namespace {

// How one character contributes to a key.
//  Simple:        inline bytes only.
//  International: the base letter's inline bytes plus one "extra" byte that
//                 orders accented forms after the plain letter.
//  Unprintable:   no inline bytes; a code in a trailing list, with the position.
//  Ignored:       nothing at all.
enum class CharClass : uint8_t { Ignored, Simple, International, Unprintable };

struct CharCode {
    CharClass cls = CharClass::Ignored;
    uint8_t inlineLength = 0;
    std::array<uint8_t, 2> inlineBytes{};
    uint8_t code = 0;  // extra byte (International) or unprintable code
};

constexpr CharCode simple(uint8_t a) { return {CharClass::Simple, 1, {a, 0}, 0}; }
constexpr CharCode simple(uint8_t a, uint8_t b) { return {CharClass::Simple, 2, {a, b}, 0}; }
constexpr CharCode intl(uint8_t a, uint8_t extra) { return {CharClass::International, 1, {a, 0}, extra}; }
constexpr CharCode unprintable(uint8_t code) { return {CharClass::Unprintable, 0, {0, 0}, code}; }

// Inline bytes of the letters A..Z (lower case shares them).
constexpr std::array<uint8_t, 26> kLetters = {
    0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5C, 0x5E, 0x60,
    0x62, 0x64, 0x66, 0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};

constexpr std::array<uint8_t, 10> kDigits = {0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40, 0x42, 0x44, 0x46, 0x48};

constexpr std::array<CharCode, 256> buildTable()
{
    std::array<CharCode, 256> t{};
    t[0x00] = CharCode{};
    for (unsigned c = 0x01; c <= 0x08; ++c) t[c] = unprintable(static_cast<uint8_t>(c + 0x02));
    for (unsigned c = 0x09; c <= 0x0D; ++c) t[c] = simple(0x08, static_cast<uint8_t>(c - 0x06));
    for (unsigned c = 0x0E; c <= 0x1F; ++c) t[c] = unprintable(static_cast<uint8_t>(c - 0x03));
    for (unsigned c = 0x7F; c <= 0x9F; ++c) t[c] = unprintable(static_cast<uint8_t>(c - 0x62));

    t[' '] = simple(0x07);  t['!'] = simple(0x09);  t['"'] = simple(0x0A);  t['#'] = simple(0x0C);
    t['$'] = simple(0x0E);  t['%'] = simple(0x10);  t['&'] = simple(0x12);  t['\''] = unprintable(0x80);
    t['('] = simple(0x14);  t[')'] = simple(0x16);  t['*'] = simple(0x18);  t['+'] = simple(0x2C);
    t[','] = simple(0x1A);  t['-'] = unprintable(0x82);  t['.'] = simple(0x1C);  t['/'] = simple(0x1E);
    for (unsigned d = 0; d < 10; ++d) t['0' + d] = simple(kDigits[d]);
    t[':'] = simple(0x20);  t[';'] = simple(0x22);  t['<'] = simple(0x2E);  t['='] = simple(0x30);
    t['>'] = simple(0x32);  t['?'] = simple(0x24);  t['@'] = simple(0x26);
    for (unsigned l = 0; l < 26; ++l) {
        t['A' + l] = simple(kLetters[l]);
        t['a' + l] = simple(kLetters[l]);
    }
    t['['] = simple(0x27);  t['\\'] = simple(0x29);  t[']'] = simple(0x2A);
    t['^'] = simple(0x2B, 0x02);  t['_'] = simple(0x2B, 0x03);  t['`'] = simple(0x2B, 0x07);
    t['{'] = simple(0x2B, 0x09);  t['|'] = simple(0x2B, 0x0B);  t['}'] = simple(0x2B, 0x0D);
    t['~'] = simple(0x2B, 0x0F);

    t[0xA0] = simple(0x08, 0x02);  t[0xA1] = simple(0x2B, 0x10);  t[0xA2] = simple(0x34, 0xA6);
    t[0xA3] = simple(0x34, 0xA7);  t[0xA4] = simple(0x34, 0xA8);  t[0xA5] = simple(0x34, 0xA9);
    t[0xA6] = simple(0x2B, 0x11);  t[0xA7] = simple(0x34, 0xAA);  t[0xA8] = simple(0x2B, 0x12);
    t[0xA9] = simple(0x34, 0xAB);  t[0xAA] = intl(0x4A, 0x03);     t[0xAB] = simple(0x33, 0x05);
    t[0xAC] = simple(0x34, 0xAC);  t[0xAD] = unprintable(0x83);    t[0xAE] = simple(0x34, 0xAD);
    t[0xAF] = simple(0x2B, 0x13);  t[0xB0] = simple(0x34, 0xAE);  t[0xB1] = simple(0x33, 0x04);
    t[0xB2] = simple(0x3A);        t[0xB3] = simple(0x3C);        t[0xB4] = simple(0x2B, 0x14);
    t[0xB5] = simple(0x34, 0xAF);  t[0xB6] = simple(0x34, 0xB0);  t[0xB7] = simple(0x34, 0xB1);
    t[0xB8] = simple(0x2B, 0x15);  t[0xB9] = simple(0x38);        t[0xBA] = intl(0x64, 0x03);
    t[0xBB] = simple(0x33, 0x07);  t[0xBC] = simple(0x37, 0x12);  t[0xBD] = simple(0x37, 0x16);
    t[0xBE] = simple(0x37, 0x1A);  t[0xBF] = simple(0x2B, 0x16);
    t[0xD7] = simple(0x33, 0x09);  t[0xF7] = simple(0x33, 0x0A);
    // U+00C0..U+00DE and their lower-case forms U+00E0..U+00FE share codes.
    constexpr std::array<CharCode, 31> kAccented = {
        intl(0x4A, 0x0F), intl(0x4A, 0x0E), intl(0x4A, 0x12), intl(0x4A, 0x19),   // C0..C3
        intl(0x4A, 0x13), intl(0x4A, 0x1A), simple(0x4A, 0x51), intl(0x4D, 0x1C), // C4..C7
        intl(0x51, 0x0F), intl(0x51, 0x0E), intl(0x51, 0x12), intl(0x51, 0x13),   // C8..CB
        intl(0x59, 0x0F), intl(0x59, 0x0E), intl(0x59, 0x12), intl(0x59, 0x13),   // CC..CF
        intl(0x4F, 0x68), intl(0x62, 0x19), intl(0x64, 0x0F), intl(0x64, 0x0E),   // D0..D3
        intl(0x64, 0x12), intl(0x64, 0x19), intl(0x64, 0x13), CharCode{},         // D4..D7
        intl(0x64, 0x21), intl(0x6F, 0x0F), intl(0x6F, 0x0E), intl(0x6F, 0x12),   // D8..DB
        intl(0x6F, 0x13), intl(0x76, 0x0E), simple(0x6D, 0x57)};                  // DC..DE
    for (unsigned i = 0; i < kAccented.size(); ++i) {
        if (i == 0xD7 - 0xC0) continue;
        t[0xC0 + i] = kAccented[i];
        t[0xE0 + i] = kAccented[i];
    }
    t[0xDF] = simple(0x6B, 0x6B);
    t[0xFF] = intl(0x76, 0x13);
    return t;
}

constexpr std::array<CharCode, 256> kTable = buildTable();

constexpr std::size_t kMaxCharacters = 255;
constexpr uint8_t kEndText = 0x01;
constexpr uint8_t kExtraPlaceholder = 0x02;
constexpr uint8_t kUnprintableSeparator = 0x06;

[[noreturn]] void throwUnknownCharacter(char16_t c)
{
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    throw Error(err::kIndexCharacter,
                std::string("cannot index the character ") + name + " in a text key");
}

}  // namespace

void appendGeneralTextKey(std::vector<uint8_t>& key, std::u16string_view text, bool descending)
{
    text = text.substr(0, std::min(text.size(), kMaxCharacters));
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);

    std::vector<uint8_t> out;
    std::vector<uint8_t> extra;
    bool haveExtra = false;
    std::vector<uint8_t> unprintables;
    std::size_t inlineCount = 0;  // characters that produced inline bytes

    for (char16_t c : text) {
        if (c > 0xFF)
            throwUnknownCharacter(c);
        const CharCode& code = kTable[c];
        switch (code.cls) {
        case CharClass::Ignored:
            break;
        case CharClass::Simple:
            out.insert(out.end(), code.inlineBytes.begin(), code.inlineBytes.begin() + code.inlineLength);
            ++inlineCount;
            break;
        case CharClass::International:
            out.push_back(code.inlineBytes[0]);
            // One extra byte per inline character so far; plain ones hold a placeholder.
            extra.resize(inlineCount, kExtraPlaceholder);
            extra.push_back(code.code);
            haveExtra = true;
            ++inlineCount;
            break;
        case CharClass::Unprintable: {
            // With Latin-1 only, the extra list never covers more characters
            // than have inline bytes, so the position is the inline count.
            const unsigned position = static_cast<unsigned>(7 + 4 * inlineCount);
            unprintables.push_back(static_cast<uint8_t>(0x80 | (position >> 8)));
            unprintables.push_back(static_cast<uint8_t>(position & 0xFF));
            unprintables.push_back(kUnprintableSeparator);
            unprintables.push_back(code.code);
            break;
        }
        }
    }

    out.push_back(kEndText);
    while (!extra.empty() && extra.back() <= kExtraPlaceholder)
        extra.pop_back();
    if (haveExtra)
        out.insert(out.end(), extra.begin(), extra.end());
    if (!unprintables.empty()) {
        out.push_back(kEndText);
        out.push_back(kEndText);
        out.push_back(kEndText);
        out.insert(out.end(), unprintables.begin(), unprintables.end());
    }
    out.push_back(0x00);
    if (descending) {
        for (uint8_t& b : out)
            b = static_cast<uint8_t>(~b);
        out.push_back(0x00);
    }
    key.insert(key.end(), out.begin(), out.end());
}

}  // namespace jet
