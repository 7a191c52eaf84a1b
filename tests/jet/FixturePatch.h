#pragma once
// Builds the damaged or unusual files the tests need by editing a copy of a
// reference file in memory. The reference files have no deleted or relocated
// rows, no memos and only single-page definitions; these edits add them.
//
// Byte layouts relied on (Jet 4, 4096-byte pages, little-endian):
//  data page   0: 01 01, 2: u16 free bytes, 4: u32 owning TDEF page ("LVAL" for
//              long-value pages), 12: u16 slot count, 14: u16 slots. Rows are
//              packed downward from 4096; slot i ends where slot i-1 starts.
//              Slot flags: C000 deleted, 4000 stub (first 4 bytes = pointer
//              (page << 8 | row) to the data), 8000 the relocated data.
//  usage map   inline row: 00, u32 start page, bitmap (bit k = page start+k);
//              reference row: 01, u32 bitmap pages; bitmap page i (05 01 00 00,
//              then bits) covers pages i*32736 + k.
//  TDEF        0: 02 01, 4: u32 next definition page, 8: u32 length, 41: u16
//              max columns, 43: u16 variable columns, 45: u16 columns, 51: u32
//              real indexes; from 63 + 12*real: 25-byte column descriptors
//              (type at 0, column number at 5, variable slot at 7, flags at 15,
//              length at 23), then the names (u16 byte length + UCS-2).
//              Continuation pages carry bytes from offset 8 on.
//  row         u16 n, fixed area, variable data, u16 end, u16 slot starts
//              (last first), u16 v, null mask of ceil(n/8) bytes.
//  long value  u32 length | kind << 24 (80 inline, 40 one row, 00 chain),
//              u32 pointer to the first long-value row, u32 0, inline data.

#include "jet/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jettest {

std::vector<std::uint8_t> readFile(const std::string& path);
std::string fixturePath(const std::string& name);

class FixturePatch {
public:
    explicit FixturePatch(const std::string& fixtureName);

    std::vector<std::uint8_t>& bytes() { return m_bytes; }
    jet::Database open() const;
    // Writes the bytes to `path` (for tools that read files).
    void save(const std::string& path) const;

    // Where the table's n-th row (in stored order) is listed.
    jet::RowId rowLocation(const std::string& table, std::size_t n) const;
    std::vector<std::uint8_t> rowBytes(jet::RowId at) const;

    void setSlotFlags(jet::RowId at, std::uint16_t flags);
    // Appends an empty data page whose owner field is `owner` (a TDEF page, or "LVAL").
    std::uint32_t appendDataPage(std::uint32_t owner);
    static std::uint32_t lvalOwner();
    // Adds a row to a data page; returns its row number.
    std::uint8_t addRow(std::uint32_t page, const std::vector<std::uint8_t>& row, std::uint16_t flags = 0);
    void addToOwnedMap(const std::string& table, std::uint32_t page);

    // Moves the table's n-th row to a new page and leaves a stub pointing to it.
    jet::RowId relocate(const std::string& table, std::size_t n);
    // Rewrites the n-th row with new bytes for one variable column (relocating it).
    void replaceVarColumn(const std::string& table, std::size_t n, const std::string& column,
                          const std::vector<std::uint8_t>& stored);
    // Changes a column's type code in the table definition (first page).
    void setColumnType(const std::string& table, const std::string& column, std::uint8_t type);
    // Adds `count` variable text columns with long names, so the definition
    // spans several pages; existing rows have fewer columns, so they read as null.
    void growDefinition(const std::string& table, int count);

private:
    std::uint8_t* page(std::uint32_t number) { return m_bytes.data() + std::size_t(number) * jet::kPageSize; }
    std::vector<std::uint8_t> m_bytes;
};

std::uint32_t rowPointer(jet::RowId at);
// Compressed-unicode form of Latin-1 text given as UTF-8.
std::vector<std::uint8_t> compressedText(const std::u16string& text);
std::vector<std::uint8_t> ucs2Text(const std::u16string& text);
std::vector<std::uint8_t> longValueHeader(std::uint32_t length, std::uint8_t kind, std::uint32_t firstRow);

}  // namespace jettest
