#pragma once
// Page 0: what kind of file this is, and the few settings Jet 4 keeps there.

#include "jet/io/PageSource.h"

#include <array>
#include <cstdint>

namespace jet {

struct Header {
    std::uint16_t codePage = 0;
    std::uint32_t databaseKey = 0;
    std::uint16_t sortOrder = 0;  // LCID of the default text sort order
    std::uint8_t sortVersion = 0;
    double created = 0;           // days since 1899-12-30
};

// XOR mask over file offsets 0x18..0x97 of page 0; applying it twice restores the bytes.
extern const std::array<std::uint8_t, 128> kHeaderMask;

// Reads and checks page 0. Each kind of file the engine cannot read gets its
// own error: empty, truncated, not Access, Jet 3, ACE, encrypted, password.
Header readHeader(const PageSource& source);

}  // namespace jet
