#pragma once
// The key of one index entry, built column by column. Each column adds a flag
// byte (null or not, ascending or descending) and, unless null, its value
// encoded so that unsigned byte-wise comparison of whole keys gives the
// index's logical order. Descending columns store the ascending value bytes
// inverted.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace jet {

enum class KeyDirection : uint8_t { Ascending, Descending };

class IndexKey {
public:
    IndexKey& addNull(KeyDirection direction = KeyDirection::Ascending);
    IndexKey& addByte(uint8_t value, KeyDirection direction = KeyDirection::Ascending);
    IndexKey& addInteger(int16_t value, KeyDirection direction = KeyDirection::Ascending);
    IndexKey& addLong(int32_t value, KeyDirection direction = KeyDirection::Ascending);
    // Currency as stored: the amount times 10000.
    IndexKey& addCurrency(int64_t scaled, KeyDirection direction = KeyDirection::Ascending);
    IndexKey& addSingle(float value, KeyDirection direction = KeyDirection::Ascending);
    IndexKey& addDouble(double value, KeyDirection direction = KeyDirection::Ascending);
    // Days since 1899-12-30, as stored in rows.
    IndexKey& addDateTime(double days, KeyDirection direction = KeyDirection::Ascending);
    // Yes/No columns are never null in a key.
    IndexKey& addYesNo(bool value, KeyDirection direction = KeyDirection::Ascending);
    // General sort order; throws jet::Error (err::kIndexCharacter) for a
    // character it cannot encode, leaving the key unchanged.
    IndexKey& addText(std::u16string_view value, KeyDirection direction = KeyDirection::Ascending);

    // Binary columns: the bytes in 8-byte segments, each full one followed by
    // 0x09 when more follow, the last zero-padded and followed by its length.
    IndexKey& addBinary(std::span<const uint8_t> value, KeyDirection direction = KeyDirection::Ascending);
    // GUIDs as stored (Data1, Data2, Data3 little-endian); the key holds them in
    // the order they are written as text, as binary.
    IndexKey& addGuid(const std::array<uint8_t, 16>& stored, KeyDirection direction = KeyDirection::Ascending);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    int columnCount() const { return m_columns; }
    int nullCount() const { return m_nulls; }
    bool allNull() const { return m_columns > 0 && m_nulls == m_columns; }
    bool anyNull() const { return m_nulls > 0; }

private:
    void addValue(const uint8_t* bigEndian, std::size_t size, KeyDirection direction);

    std::vector<uint8_t> m_bytes;
    int m_columns = 0;
    int m_nulls = 0;
};

}  // namespace jet
