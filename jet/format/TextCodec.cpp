/*
 * Turns stored Jet text into UTF-8 and folds case for comparing names. decodeText looks for the FF
 * FE mark and falls back to decodeUcs2 when it is absent. Both decoders feed UTF-16 units to a
 * Utf16Sink, which pairs surrogates and writes bytes through appendUtf8; finish() must run last so
 * that a trailing high surrogate is not lost. foldCase lowers letters on decoded code points, and
 * namesEqual compares two folded strings.
 */
#include "jet/format/TextCodec.h"

namespace jet {

// Picks the sequence length from the code point. Example: U+00E9 is below 0x800, so it becomes
// 0xC0|(0xE9>>6)=0xC3, then 0x80|0x29=0xA9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// Joins surrogate pairs; a lone surrogate becomes U+FFFD so the output is valid UTF-8.
class Utf16Sink {
public:
    explicit Utf16Sink(std::string& out) : m_out(out) {}
    void put(char16_t u)
    {
        if (m_high != 0) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                // Example: the pair 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(m_out, 0x10000 + ((static_cast<char32_t>(m_high) - 0xD800) << 10) + (u - 0xDC00));
                m_high = 0;
                return;
            }
            // A high surrogate followed by anything but a low one becomes U+FFFD, and u is then
            // handled on its own below.
            appendUtf8(m_out, 0xFFFD);
            m_high = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            m_high = u;
        else if (u >= 0xDC00 && u <= 0xDFFF)
            appendUtf8(m_out, 0xFFFD);
        else
            appendUtf8(m_out, u);
    }
    void finish()
    {
        if (m_high != 0)
            appendUtf8(m_out, 0xFFFD);
        m_high = 0;
    }

private:
    std::string& m_out;
    char16_t m_high = 0;
};

}  // namespace

std::string decodeUcs2(Bytes stored)
{
    std::string out;
    out.reserve(stored.size());
    Utf16Sink sink(out);
    // The i + 1 < size bound drops a trailing odd byte.
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2)
        sink.put(static_cast<char16_t>(stored.data()[i] | (stored.data()[i + 1] << 8)));
    sink.finish();
    return out;
}

std::string decodeText(Bytes stored)
{
    const std::uint8_t* d = stored.data();
    if (stored.size() < 2 || d[0] != kCompressedTextMark0 || d[1] != kCompressedTextMark1)
        return decodeUcs2(stored);
    std::string out;
    out.reserve(stored.size());
    Utf16Sink sink(out);
    bool compressed = true;
    std::size_t i = 2;
    while (i < stored.size()) {
        // Decoding starts in one-byte mode after the mark, and each 00 byte switches between
        // one-byte and two-byte runs.
        if (d[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            // A one-byte character is Latin-1, whose value is its code point.
            sink.put(d[i]);
            ++i;
        } else {
            if (i + 1 >= stored.size())
                break;  // a dangling half character carries nothing
            sink.put(static_cast<char16_t>(d[i] | (d[i + 1] << 8)));
            i += 2;
        }
    }
    sink.finish();
    return out;
}

std::string foldCase(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = b;
        std::size_t len = 1;
        // Only two-byte sequences are decoded. Three- and four-byte sequences, stray continuation
        // bytes and a lead byte at the end are copied byte by byte unchanged.
        if (b >= 0xC0 && b < 0xE0 && i + 1 < utf8.size()) {
            c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        }
        if (len == 1) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : utf8[i];
            ++i;
            continue;
        }
        // Latin-1 capitals U+00C0..U+00DE, except U+00D7, lie 0x20 below their small letters.
        if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 0x20;
        else if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
                 c != 0x17F) {
            // Latin Extended-A pairs capital and small letters as even/odd,
            // except the range 0x139-0x148 and 0x179-0x17E, which pair odd/even.
            const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
            // Example: U+0100 is even outside the odd ranges and becomes U+0101. U+0139 is odd
            // inside them and becomes U+013A. The excluded code points stay as they are.
            if (oddCapitals ? (c % 2 == 1) : (c % 2 == 0))
                c += 1;
        }
        appendUtf8(out, c);
        i += len;
    }
    return out;
}

bool namesEqual(const std::string& a, const std::string& b)
{
    return foldCase(a) == foldCase(b);
}

}  // namespace jet
