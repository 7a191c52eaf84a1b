#pragma once
// The bytes every page other than page 0 starts with: its type, then a byte
// that is 0x01 on every page Jet 4 writes. The rest of each header belongs to
// its kind of page (DataPage.h, TableDef.h, IndexPage.h, UsageMap.h).

#include <cstddef>
#include <cstdint>

namespace jet {

namespace pagehdr {
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kMarker = 1;
inline constexpr std::uint8_t kMarkerValue = 0x01;
// Type, marker and a u16 (free space on data, definition and index pages):
// what a freed page has zeroed, so that nothing takes it for what it was.
inline constexpr std::size_t kClearedWhenFreed = 4;
}  // namespace pagehdr

namespace pagetype {
inline constexpr std::uint8_t kData = 0x01;
inline constexpr std::uint8_t kTableDef = 0x02;
inline constexpr std::uint8_t kIndexNode = 0x03;
inline constexpr std::uint8_t kIndexLeaf = 0x04;
inline constexpr std::uint8_t kUsageBitmap = 0x05;
}  // namespace pagetype

}  // namespace jet
