#pragma once
// The column properties Access keeps outside the table definition, in the
// table's LvProp blob in MSysObjects, that decide what a new row holds where
// the caller set nothing: Required (Null is not allowed) and DefaultValue.
//
// Blob: "MR2\0", then chunks [u32 length][u16 type][body]. Type 0x80 lists
// the property names ([u16 byte length][UCS-2]); types 0 and 1 hold values for
// the table or one column: [u32][u16 name length][UCS-2 name], then entries
// [u16 length][u8 flag][u8 type][u16 name index][u16 value length][value].

#include "jet/Database.h"
#include "jet/Value.h"

#include <map>
#include <optional>
#include <string>

namespace jet {

namespace propblob {
inline constexpr std::size_t kChunks = 4;           // after "MR2\0"
// A chunk.
inline constexpr std::size_t kChunkLength = 0;      // u32, header included
inline constexpr std::size_t kChunkType = 4;        // u16
inline constexpr std::size_t kChunkBody = 6;
// The body of a table's or a column's chunk.
inline constexpr std::size_t kTargetNameLength = 4; // u16
inline constexpr std::size_t kTargetName = 6;
// A name in the names chunk.
inline constexpr std::size_t kNameLength = 0;       // u16
inline constexpr std::size_t kName = 2;
// An entry of a table's or a column's chunk.
inline constexpr std::size_t kEntryLength = 0;      // u16
inline constexpr std::size_t kEntryType = 3;        // u8
inline constexpr std::size_t kEntryNameIndex = 4;   // u16
inline constexpr std::size_t kEntryValueLength = 6; // u16
inline constexpr std::size_t kEntryValue = 8;
}  // namespace propblob

struct ColumnProperties {
    bool required = false;
    std::optional<std::string> defaultValue;  // the expression as Access stores it
};

// By folded column name. Empty when the table has no property blob; a blob
// this code cannot follow is ignored (the properties are advice for writers,
// never needed to read the file).
std::map<std::string, ColumnProperties> readColumnProperties(Database& db, const std::string& table);
std::map<std::string, ColumnProperties> parseColumnProperties(const Blob& blob);

// One table's properties, read again only when a page they were read from
// (MSysObjects' rows and its long values) holds other bytes, or the catalog's
// definition was read again.
class ColumnPropertiesCache {
public:
    const std::map<std::string, ColumnProperties>& of(Database& db, const std::string& table);

private:
    bool current(Database& db, const std::string& table);

    bool m_read = false;
    std::string m_table;
    std::int32_t m_id = 0;
    std::shared_ptr<const TableDef> m_catalogDef;
    PageLog m_pages;
    std::map<std::string, ColumnProperties> m_properties;
};

// The value of a default expression, for the literal forms Access users
// write: numbers, quoted text, True/False/Yes/No, Date(), Time(), Now().
// nullopt for anything else (the column then stays Null).
std::optional<Value> evaluateDefault(const std::string& expression);

}  // namespace jet
