#include "jet/index/GeneralSortOrder.h"

#include "jet/Error.h"
#include "jet/index/GeneralSortOrderCodes.h"
#include "jet/index/IndexErrors.h"

#include <cstdio>
#include <string>

namespace jet {

namespace {

using sortorder::CharClass;
using sortorder::CharCode;

constexpr std::size_t kMaxCharacters = 255;
constexpr uint8_t kEndText = 0x01;
constexpr uint8_t kExtraPlaceholder = 0x02;
constexpr uint8_t kUnprintableSeparator = 0x06;
constexpr uint8_t kFlagGroupStart = 0x80;
constexpr uint8_t kFlagTrailing = 0x03;  // the common flag: trailing ones say nothing
constexpr uint8_t kFlagGroupEnd[] = {0xFF, 0x02, 0x80, 0xFF, 0x80};
constexpr uint8_t kFlagGroupBeforeUnprintables = 0xFF;

[[noreturn]] void throwUnknownCharacter(char16_t c)
{
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    throw Error(err::kIndexCharacter, std::string("cannot index the character ") + name +
                                          " in a text key: its place in the General sort order is not known");
}

// The bytes that follow a text's inline codes: one extra code per inline
// character up to the last international one, and the codes of unprintable
// characters with the place they were left out at.
class TextTail {
public:
    void addExtra(std::size_t position, const uint8_t* bytes, std::size_t size)
    {
        cover(position);
        m_extra.insert(m_extra.end(), bytes, bytes + size);
        ++m_extraChars;
    }

    // A combining mark changes the code of the character before it; at the
    // very start it stands alone and does not count as a character's place.
    void modifyExtra(std::size_t position, uint8_t amount)
    {
        cover(position);
        if (m_extra.empty()) {
            m_extra.push_back(amount);
            m_modifierPrefix = 1;
        } else {
            m_extra.back() = static_cast<uint8_t>(m_extra.back() + amount);
        }
    }

    void addUnprintable(std::size_t position, uint8_t code)
    {
        // The place counts extra bytes once an extra list exists, even if
        // none of it is written in the end.
        const std::size_t place =
            m_started ? m_extra.size() + (position - m_extraChars) - m_modifierPrefix : position;
        const unsigned mark = static_cast<unsigned>(0x8000 | ((7 + 4 * place) & 0x7FFF));
        m_unprintables.push_back(static_cast<uint8_t>(mark >> 8));
        m_unprintables.push_back(static_cast<uint8_t>(mark & 0xFF));
        m_unprintables.push_back(kUnprintableSeparator);
        m_unprintables.push_back(code);
    }

    void addFlag(uint8_t flag) { m_flags.push_back(flag); }

    void writeTo(std::vector<uint8_t>& out)
    {
        while (!m_extra.empty() && m_extra.back() <= kExtraPlaceholder)
            m_extra.pop_back();
        out.insert(out.end(), m_extra.begin(), m_extra.end());
        if (m_flags.empty() && m_unprintables.empty())
            return;
        out.push_back(kEndText);
        out.push_back(kEndText);
        if (!m_flags.empty()) {
            writeFlags(out);
            if (!m_unprintables.empty())
                out.push_back(kFlagGroupBeforeUnprintables);
        }
        if (!m_unprintables.empty()) {
            out.push_back(kEndText);
            out.insert(out.end(), m_unprintables.begin(), m_unprintables.end());
        }
    }

private:
    // Placeholders for the inline characters before position that have no
    // extra code of their own.
    void cover(std::size_t position)
    {
        m_started = true;
        if (m_extraChars < position) {
            m_extra.insert(m_extra.end(), position - m_extraChars, kExtraPlaceholder);
            m_extraChars = position;
        }
    }

    // Three two-bit flags a byte, under a common top bit; the group's end
    // marker is written even when every flag was trimmed.
    void writeFlags(std::vector<uint8_t>& out)
    {
        while (!m_flags.empty() && m_flags.back() == kFlagTrailing)
            m_flags.pop_back();
        for (std::size_t i = 0; i < m_flags.size(); i += 3) {
            uint8_t b = kFlagGroupStart;
            for (std::size_t k = 0; k < 3 && i + k < m_flags.size(); ++k)
                b = static_cast<uint8_t>(b | (m_flags[i + k] & 0x03) << (2 * (2 - k)));
            out.push_back(b);
        }
        out.insert(out.end(), std::begin(kFlagGroupEnd), std::end(kFlagGroupEnd));
    }

    std::vector<uint8_t> m_extra;
    std::size_t m_extraChars = 0;      // inline characters the extra list covers
    std::size_t m_modifierPrefix = 0;  // a leading modifier's byte, not a character's
    bool m_started = false;
    std::vector<uint8_t> m_unprintables;
    std::vector<uint8_t> m_flags;
};

}  // namespace

void appendGeneralTextKey(std::vector<uint8_t>& key, std::u16string_view text, bool descending)
{
    text = text.substr(0, std::min(text.size(), kMaxCharacters));
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);

    std::vector<uint8_t> out;
    TextTail tail;
    std::size_t inlineCount = 0;  // characters that produced inline bytes

    for (char16_t c : text) {
        const std::optional<CharCode> found = sortorder::generalCharCode(c);
        if (!found)
            throwUnknownCharacter(c);
        const CharCode& code = *found;
        const std::size_t position = inlineCount;
        if (code.inlineLength > 0) {
            out.insert(out.end(), code.inlineBytes.begin(), code.inlineBytes.begin() + code.inlineLength);
            ++inlineCount;
        }
        switch (code.cls) {
        case CharClass::Ignored:
        case CharClass::Simple: break;
        case CharClass::International: tail.addExtra(position, code.extraBytes.data(), code.extraLength); break;
        case CharClass::Unprintable: tail.addUnprintable(position, code.code); break;
        case CharClass::Modifier: tail.modifyExtra(position, code.code); break;
        case CharClass::Flagged:
            if (code.extraLength > 0)
                tail.addExtra(position, code.extraBytes.data(), code.extraLength);
            tail.addFlag(code.flag);
            break;
        }
    }

    out.push_back(kEndText);
    tail.writeTo(out);
    out.push_back(0x00);
    if (descending) {
        for (uint8_t& b : out)
            b = static_cast<uint8_t>(~b);
        out.push_back(0x00);
    }
    key.insert(key.end(), out.begin(), out.end());
}

}  // namespace jet
