#pragma once
// The definitions of Jet's four system tables in a newly created database,
// with the pages Jet gives them: definitions on pages 2-5, every usage map a
// row of page 6, index roots on pages 7-13, rows on pages 14 (MSysObjects) and
// 15 (MSysACEs). Row counts are left 0 for the rows to be appended.

#include "jet/table/TableLayout.h"

namespace jet::systables {

inline constexpr std::uint32_t kObjectsPage = 2;
inline constexpr std::uint32_t kAcesPage = 3;
inline constexpr std::uint32_t kQueriesPage = 4;
inline constexpr std::uint32_t kRelationshipsPage = 5;
inline constexpr std::uint32_t kMapPage = 6;
inline constexpr std::uint32_t kObjectsDataPage = 14;
inline constexpr std::uint32_t kAcesDataPage = 15;
inline constexpr std::uint32_t kPageCount = 16;
inline constexpr std::uint16_t kMapRows = 31;

TableLayout objects();
TableLayout aces();
TableLayout queries();
TableLayout relationships();

// The pages whose bits are set in usage-map row `row` of page 6.
std::vector<std::uint32_t> mapRowPages(std::uint16_t row);

}  // namespace jet::systables
