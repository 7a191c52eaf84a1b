#pragma once
// Text keys in the Jet 4 "General" sort order (LCID 0x0409, version 0), the
// order Access 2000-2003 uses for text indexes. Every character of the Basic
// Multilingual Plane is encoded except the surrogates: the codes of
// characters outside it are not known to this engine, and a wrong code would
// put the entry at a place where Access does not look for it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace jet {

// Appends the key bytes of one text value (everything after the column's flag
// byte) to key. Throws jet::Error (err::kIndexCharacter) naming the first
// character that cannot be encoded; key is then left unchanged.
void appendGeneralTextKey(std::vector<uint8_t>& key, std::u16string_view text, bool descending);

}  // namespace jet
