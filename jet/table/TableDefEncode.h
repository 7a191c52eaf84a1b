#pragma once
// A table definition in its stored form: the logical definition buffer, and
// the pages it occupies (the first page, then continuation pages of type 0x02
// chained through their header, each carrying 4088 more bytes).

#include "jet/io/PageSource.h"
#include "jet/table/TableLayout.h"

#include <cstdint>
#include <vector>

namespace jet {

inline constexpr std::uint32_t kTableDefConstant = 0x659;
inline constexpr std::uint32_t kRealIndexConstant = 0x783;

// The logical buffer, header page bytes included (their free-space and
// next-page fields left zero); its size is the definition length.
std::vector<std::uint8_t> encodeTableDefinition(const TableLayout& layout);

// How many pages a definition of `length` bytes takes.
std::size_t tableDefinitionPageCount(std::size_t length);

// The definition's pages; `pageNumbers` gives where each one goes (first page
// first) and must have tableDefinitionPageCount entries.
std::vector<Page> tableDefinitionPages(const std::vector<std::uint8_t>& buffer,
                                       const std::vector<std::uint32_t>& pageNumbers);

}  // namespace jet
