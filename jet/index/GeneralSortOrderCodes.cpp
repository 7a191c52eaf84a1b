/*
 * Tells, for any UCS-2 character, how it enters a General-sort-order text key. U+0000..U+00FF are
 * looked up in a 256-entry table computed at compile time by buildTable. Higher characters are
 * found by a binary search over the run table, and their codes are worked out from the run's first
 * code plus the character's offset, counted by advance. Inconsistent runs, unknown kinds and
 * characters in no run give nullopt; appendGeneralTextKey turns that into an error.
 */
#include "jet/index/GeneralSortOrderCodes.h"

#include "jet/index/GeneralSortOrderRuns.h"

#include <algorithm>

namespace jet::sortorder {

namespace {

// The braces fill CharCode in member order (class, inline length and bytes, extra length and
// bytes, code, flag); bytes not given stay zero.
constexpr CharCode simple(uint8_t a) { return {CharClass::Simple, 1, {a, 0, 0, 0}, 0, {}, 0, 0}; }
constexpr CharCode simple(uint8_t a, uint8_t b) { return {CharClass::Simple, 2, {a, b, 0, 0}, 0, {}, 0, 0}; }
constexpr CharCode intl(uint8_t a, uint8_t extra)
{
    return {CharClass::International, 1, {a, 0, 0, 0}, 1, {extra, 0}, 0, 0};
}
// No inline bytes at all; the code is what the text tail writes in its trailing list, together
// with the character's place.
constexpr CharCode unprintable(uint8_t code) { return {CharClass::Unprintable, 0, {}, 0, {}, code, 0}; }

// Inline bytes of the letters A..Z (lower case shares them).
constexpr std::array<uint8_t, 26> kLetters = {
    0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5C, 0x5E, 0x60,
    0x62, 0x64, 0x66, 0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};

constexpr std::array<uint8_t, 10> kDigits = {0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40, 0x42, 0x44, 0x46, 0x48};

// Each character U+0001..U+00FF gets an explicit entry below, so only U+0000 keeps the default
// Ignored code and adds nothing to a key.
constexpr std::array<CharCode, 256> buildTable()
{
    std::array<CharCode, 256> t{};
    t[0x00] = CharCode{};
    // The three unprintable ranges give unbroken codes: U+0001..U+0008 take 0x03..0x0A,
    // U+000E..U+001F take 0x0B..0x1C, and U+007F..U+009F take 0x1D..0x3D.
    for (unsigned c = 0x01; c <= 0x08; ++c) t[c] = unprintable(static_cast<uint8_t>(c + 0x02));
    // U+0009 (tab) gives inline bytes 08 03 and U+000D gives 08 07.
    for (unsigned c = 0x09; c <= 0x0D; ++c) t[c] = simple(0x08, static_cast<uint8_t>(c - 0x06));
    for (unsigned c = 0x0E; c <= 0x1F; ++c) t[c] = unprintable(static_cast<uint8_t>(c - 0x03));
    for (unsigned c = 0x7F; c <= 0x9F; ++c) t[c] = unprintable(static_cast<uint8_t>(c - 0x62));

    t[' '] = simple(0x07);  t['!'] = simple(0x09);  t['"'] = simple(0x0A);  t['#'] = simple(0x0C);
    // The apostrophe and the hyphen (and U+00AD below) add no inline bytes, so "can't" and "cant"
    // share their inline part and differ only in the trailing list.
    t['$'] = simple(0x0E);  t['%'] = simple(0x10);  t['&'] = simple(0x12);  t['\''] = unprintable(0x80);
    t['('] = simple(0x14);  t[')'] = simple(0x16);  t['*'] = simple(0x18);  t['+'] = simple(0x2C);
    t[','] = simple(0x1A);  t['-'] = unprintable(0x82);  t['.'] = simple(0x1C);  t['/'] = simple(0x1E);
    for (unsigned d = 0; d < 10; ++d) t['0' + d] = simple(kDigits[d]);
    t[':'] = simple(0x20);  t[';'] = simple(0x22);  t['<'] = simple(0x2E);  t['='] = simple(0x30);
    t['>'] = simple(0x32);  t['?'] = simple(0x24);  t['@'] = simple(0x26);
    // Both cases get the same single inline byte and no extra or flag, so ASCII letters of either
    // case give identical keys.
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
    // The superscript digits U+00B2, U+00B3 and U+00B9 reuse the inline bytes of the digits 2, 3
    // and 1 from kDigits.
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
    // Index 0x17 is skipped so that U+00D7 and U+00F7, already set above, are not overwritten by
    // the empty placeholder in kAccented.
    for (unsigned i = 0; i < kAccented.size(); ++i) {
        if (i == 0xD7 - 0xC0) continue;
        t[0xC0 + i] = kAccented[i];
        t[0xE0 + i] = kAccented[i];
    }
    // U+00DF and U+00FF lie just past the 31 shared entries, so the loop never reaches them and
    // they must be set on their own.
    t[0xDF] = simple(0x6B, 0x6B);
    t[0xFF] = intl(0x76, 0x13);
    return t;
}

constexpr std::array<CharCode, 256> kLatinTable = buildTable();

// The run holding c, found by its first character; the runs cover
// U+0100..U+FFFF without gaps, in order.
const CodeRun* runOf(char16_t c)
{
    // upper_bound returns the first run that starts above c, so only the run before it can hold c;
    // if there is none, c lies before every run.
    const CodeRun* end = kCodeRuns + kCodeRunCount;
    const CodeRun* after =
        std::upper_bound(kCodeRuns, end, c, [](char16_t x, const CodeRun& r) { return x < r.first; });
    if (after == kCodeRuns)
        return nullptr;
    const CodeRun* run = after - 1;
    // c is at least run->first here, so the difference is c's offset. An offset at or past count
    // is a gap: a run at 0x0100 with count 0x80 rejects 0x0185.
    if (static_cast<uint32_t>(c) - run->first >= run->count)
        return nullptr;
    return run;
}

// The code `steps` places after `code`: the last byte wraps from FF to 02.
uint32_t advance(uint32_t code, uint32_t steps)
{
    // A code whose last byte is 00 or 01 first walks up one by one, each step counted, until that
    // byte reaches 02: 0x1200 with 3 steps uses two of them to reach 0x1202.
    for (; steps > 0 && (code & 0xFF) < 2; --steps)
        ++code;
    if (steps == 0)
        return code;
    // The low byte is counted from 02 in base 254 and carries into the upper bytes: 0x34FE plus 3
    // gives low 255, which carries 1 and leaves 1, so the result is 0x3503.
    const uint32_t low = (code & 0xFF) - 2 + steps;
    return ((code >> 8) + low / 254) << 8 | (low % 254 + 2);
}

std::optional<CharCode> fromRun(const CodeRun& run, char16_t c)
{
    CharCode code;
    switch (run.kind) {
    // A default CharCode is Ignored, so characters of an 'X' run add nothing to the key.
    case 'X': return code;
    case 'S': code.cls = CharClass::Simple; break;
    case 'I': code.cls = CharClass::International; break;
    case 'Z': code.cls = CharClass::Flagged; break;
    case 'U': code.cls = CharClass::Unprintable; break;
    case 'P': code.cls = CharClass::Modifier; break;
    // 'Q' and any other kind byte give nullopt, which makes the character impossible to index.
    default: return std::nullopt;
    }
    // Refusing lengths above 4 inline or 2 extra bytes keeps the copy loops below inside the fixed
    // arrays.
    if (run.inlineLength > code.inlineBytes.size() || run.extraLength > code.extraBytes.size())
        return std::nullopt;
    if (code.cls == CharClass::Unprintable || code.cls == CharClass::Modifier) {
        if (run.extraLength != 1)
            return std::nullopt;
        // Only the low byte of the advanced code is kept.
        code.code = static_cast<uint8_t>(run.step ? advance(run.extra, c - run.first) : run.extra);
        return code;
    }
    // A run that contradicts its kind is treated like damage: a missing inline code, an
    // International run with no extra bytes, or a Flagged run with a flag other than 2 or 3.
    if (run.inlineLength == 0 || (code.cls == CharClass::International && run.extraLength == 0) ||
        (code.cls == CharClass::Flagged && run.flag != 2 && run.flag != 3))
        return std::nullopt;
    // Only the inline code steps with the offset; every character of the run shares the same extra
    // bytes.
    const uint32_t value = run.step ? advance(run.inlineCode, c - run.first) : run.inlineCode;
    code.inlineLength = run.inlineLength;
    // Stored most significant byte first: with length 2 and value 0x3503 the bytes are 35 03, and
    // any higher bytes of value are dropped.
    for (uint8_t i = 0; i < run.inlineLength; ++i)
        code.inlineBytes[i] = static_cast<uint8_t>(value >> (8 * (run.inlineLength - 1 - i)));
    code.extraLength = run.extraLength;
    for (uint8_t i = 0; i < run.extraLength; ++i)
        code.extraBytes[i] = static_cast<uint8_t>(run.extra >> (8 * (run.extraLength - 1 - i)));
    code.flag = run.flag;
    return code;
}

}  // namespace

std::optional<CharCode> generalCharCode(char16_t c)
{
    // No run lookup is needed for U+0000..U+00FF; the table entry is returned even when it is
    // Ignored.
    if (c <= 0xFF)
        return kLatinTable[c];
    const CodeRun* run = runOf(c);
    if (run == nullptr)
        return std::nullopt;
    return fromRun(*run, c);
}

}  // namespace jet::sortorder
