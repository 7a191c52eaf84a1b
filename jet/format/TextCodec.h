#pragma once
// Jet 4 text: UCS-2 little-endian, or "compressed unicode" (FF FE, then runs
// of one-byte Latin-1 characters and two-byte UCS-2 characters separated by 00
// toggles). Everything leaves the engine as UTF-8.

#include "jet/format/Bytes.h"

#include <string>

namespace jet {

// The two bytes a compressed text starts with.
inline constexpr std::uint8_t kCompressedTextMark0 = 0xFF;
inline constexpr std::uint8_t kCompressedTextMark1 = 0xFE;

// Decodes a stored text or memo value (either form).
std::string decodeText(Bytes stored);
// Decodes plain UCS-2LE (object names in table definitions are never compressed).
std::string decodeUcs2(Bytes stored);

void appendUtf8(std::string& out, char32_t c);

// Jet compares object names without regard to case; the folding covers ASCII,
// Latin-1 and Latin Extended-A, which is what Access names contain in practice.
std::string foldCase(const std::string& utf8);
bool namesEqual(const std::string& a, const std::string& b);

}  // namespace jet
