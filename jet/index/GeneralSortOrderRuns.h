#pragma once
// The General sort order's codes for characters above U+00FF, as runs of
// consecutive characters that share a class and whose codes follow each
// other. About 3000 runs describe all 63 232 characters of U+0100..U+FFFF
// outside the surrogates: neighbouring letters of one script mostly take
// neighbouring codes, so a run holds only its first character's code.

#include <cstddef>
#include <cstdint>

namespace jet::sortorder {

struct CodeRun {
    char16_t first;  // first character of the run
    uint16_t count;  // characters in the run
    // 'S' simple, 'I' international (inline + extra bytes), 'U' unprintable
    // (code in `extra`), 'P' adds `extra` to the previous extra byte,
    // 'Z' international with a two-bit flag, 'X' ignored, 'Q' unknown.
    char kind;
    // 0: every character of the run has the same code; 1: each next
    // character has the next code (inline bytes, or for 'U' and 'P' the
    // code in `extra`), counted in a space whose last byte runs 02..FF
    // (00 and 01 would end the text early).
    uint8_t step;
    uint8_t inlineLength;  // 0-4 bytes
    uint32_t inlineCode;   // the first character's inline bytes, big-endian
    uint8_t extraLength;   // 0-2 bytes
    uint16_t extra;        // big-endian
    uint8_t flag;          // 'Z': 2 or 3
};

extern const CodeRun kCodeRuns[];
extern const std::size_t kCodeRunCount;

}  // namespace jet::sortorder
