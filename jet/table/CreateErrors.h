#pragma once
// Error numbers of creating databases and tables (numbered as Access users
// know them), beside the engine's common ones in Error.h.

namespace jet::err {

inline constexpr int kDatabaseExists = 3204;   // a file already stands at that path
inline constexpr int kTableExists = 3010;      // a table of that name already exists
inline constexpr int kBadName = 3125;          // not a valid table, field or index name
inline constexpr int kDuplicateField = 3191;   // a field or index defined twice
inline constexpr int kBadTableDesign = 3259;   // invalid field type, size, key or layout

}  // namespace jet::err
