#pragma once
// What each UCS-2 character contributes to a text key in the General sort
// order: its class and its codes. U+0000..U+00FF come from a table checked
// against Access-written indexes; higher characters from the run table in
// GeneralSortOrderRuns.cpp.

#include <array>
#include <cstdint>
#include <optional>

namespace jet::sortorder {

// How one character contributes to a key.
//  Simple:        inline bytes only.
//  International: the base letter's inline bytes plus "extra" bytes that
//                 order accented forms after the plain letter.
//  Unprintable:   no inline bytes; a code in a trailing list, with the position.
//  Modifier:      no inline bytes; adds its code to the previous extra byte
//                 (combining accents).
//  Flagged:       inline bytes, optional extra bytes, and a two-bit flag in
//                 a trailing group (kana: small or voiced forms).
//  Ignored:       nothing at all.
enum class CharClass : uint8_t { Ignored, Simple, International, Unprintable, Modifier, Flagged };

struct CharCode {
    CharClass cls = CharClass::Ignored;
    uint8_t inlineLength = 0;
    std::array<uint8_t, 4> inlineBytes{};
    uint8_t extraLength = 0;
    std::array<uint8_t, 2> extraBytes{};
    uint8_t code = 0;  // unprintable code, or what a modifier adds
    uint8_t flag = 0;  // Flagged: 2 or 3
};

// The character's code; nullopt for a character whose key is not known
// (surrogates, or a damaged run table).
std::optional<CharCode> generalCharCode(char16_t c);

}  // namespace jet::sortorder
