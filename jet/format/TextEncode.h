#pragma once
// Text into its stored Jet 4 form. Compressed ("FF FE" + one byte a
// character) only when the column allows it and every character is
// U+0001..U+00FF, for 3 to 1024 characters, as Access itself writes; else
// plain UCS-2LE. A plain text never starts with U+FEFF (readers would take
// it for compressed).

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

// UTF-8 to UTF-16 code units; throws 13 for bytes that are not UTF-8.
std::u16string utf16FromUtf8(const std::string& utf8);
std::vector<std::uint8_t> encodeText(const std::u16string& text, bool allowCompression);

}  // namespace jet
