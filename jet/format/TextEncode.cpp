/*
 * Turns UTF-8 into the stored Jet 4 bytes in two steps. utf16FromUtf8 checks the input strictly
 * and throws a type-mismatch Error through badText for bad lead bytes, truncated or bad
 * continuations, overlong forms, surrogates and values past U+10FFFF; it splits code points above
 * U+FFFF into surrogate pairs. encodeText then writes either the compressed or the plain form.
 */
#include "jet/format/TextEncode.h"

#include "jet/Error.h"
#include "jet/format/TextCodec.h"

namespace jet {

namespace {

[[noreturn]] void badText() { throw Error(err::kTypeMismatch, "type mismatch: the text is not valid UTF-8"); }

}  // namespace

std::u16string utf16FromUtf8(const std::string& utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        std::size_t len = 0;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1Fu;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0Fu;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07u;
            len = 4;
        } else {
            badText();
        }
        if (i + len > utf8.size())
            badText();
        for (std::size_t k = 1; k < len; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80)
                badText();
            c = (c << 6) | (cont & 0x3Fu);
        }
        // Indexed by sequence length: the smallest code point that length may carry. Example: C0
        // 80 decodes to 0 with len 2, which is below 0x80, so it throws.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kMinimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            badText();
        if (c >= 0x10000) {
            // Example: for U+1F600, c - 0x10000 = 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00
            // + 0x200 = 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

std::vector<std::uint8_t> encodeText(const std::u16string& text, bool allowCompression)
{
    std::vector<std::uint8_t> out;
    bool compress = allowCompression && text.size() >= 3 && text.size() <= 1024;
    // A zero unit would read back as a run toggle, and a unit above 0xFF does not fit one byte, so
    // either one forces the plain form.
    for (char16_t c : text)
        if (c == 0 || c > 0xFF)
            compress = false;
    if (compress) {
        out.reserve(2 + text.size());
        out.push_back(kCompressedTextMark0);
        out.push_back(kCompressedTextMark1);
        for (char16_t c : text)
            out.push_back(static_cast<std::uint8_t>(c));
        return out;
    }
    // Stored little-endian, a leading U+FEFF is FF FE, the compressed mark, so it is rejected.
    if (!text.empty() && text.front() == 0xFEFF)
        throw Error(err::kTypeMismatch, "type mismatch: a text may not start with a byte-order mark");
    out.reserve(2 * text.size());
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

}  // namespace jet
