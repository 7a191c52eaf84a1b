#pragma once
// Page 0: what kind of file this is, and the few settings Jet 4 keeps there.

#include "jet/io/PageSource.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace jet {

// Page 0. From kMaskStart on, the bytes are stored XORed with kHeaderMask.
namespace dbheader {
inline constexpr std::size_t kSignature = 0;         // 00 01 00 00
inline constexpr std::size_t kEngineName = 4;        // "Standard Jet DB" and a NUL
inline constexpr std::size_t kEngineNameLength = 16;
inline constexpr std::size_t kVersion = 0x14;        // u32: 1 for Jet 4
inline constexpr std::size_t kMaskStart = 0x18;
inline constexpr std::size_t kCodePage = 0x3C;       // u16
inline constexpr std::size_t kDatabaseKey = 0x3E;    // u32: not 0 when encrypted
inline constexpr std::size_t kPassword = 0x42;       // XORed with the creation date's whole days
inline constexpr std::size_t kPasswordLength = 40;
inline constexpr std::size_t kSortOrder = 0x6E;      // u16 LCID
inline constexpr std::size_t kSortVersion = 0x71;    // u8
inline constexpr std::size_t kCreated = 0x72;        // double
inline constexpr std::size_t kCommitState = 0xE00;   // 256 u16, as Jet writes them in a new file
inline constexpr std::size_t kCommitStateWords = 256;
}  // namespace dbheader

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
