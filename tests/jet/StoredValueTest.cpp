// Decoding a stored value of every Jet 4 type from its bytes, with the byte
// patterns of the format (little-endian; decimal words most significant first).

#include "jet/table/RowDecoder.h"

#include <gtest/gtest.h>

namespace {

using jet::ColumnType;

// One stored value: its column type, its raw bytes, the text toText must give, and the value type
// decodeStored must produce.
struct Case {
    ColumnType type;
    std::vector<std::uint8_t> stored;
    std::string text;
    jet::ValueType valueType;
};

TEST(StoredValueTest, EveryType)
{
    // Numbers are little-endian: {0x50, 0xC3, 0, 0} is 0xC350 = 50000, and Currency counts
    // ten-thousandths, so 0x01E240 = 123456 reads 12.3456. A Decimal is a sign byte (0x80
    // negative) then four 32-bit words, most significant first; the last word 0x04D2 = 1234 at
    // scale 2 with the sign set reads -12.34.
    const Case cases[] = {
        {ColumnType::Byte, {0xFE}, "254", jet::ValueType::Byte},
        {ColumnType::Integer, {0xFE, 0xFF}, "-2", jet::ValueType::Int16},
        {ColumnType::Long, {0x50, 0xC3, 0x00, 0x00}, "50000", jet::ValueType::Int32},
        {ColumnType::Long, {0xFF, 0xFF, 0xFF, 0x80}, "-2130706433", jet::ValueType::Int32},
        {ColumnType::Currency, {0x40, 0xE2, 0x01, 0, 0, 0, 0, 0}, "12.3456", jet::ValueType::Currency},
        {ColumnType::Currency, {0xC0, 0x1D, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-12.3456", jet::ValueType::Currency},
        {ColumnType::Single, {0x00, 0x00, 0xC0, 0x3F}, "1.5", jet::ValueType::Single},
        {ColumnType::Double, {0, 0, 0, 0, 0, 0, 0xF4, 0xBF}, "-1.25", jet::ValueType::Double},
        {ColumnType::DateTime, {0, 0, 0, 0, 0xC0, 0xD5, 0xE1, 0x40}, "2000-01-01 00:00:00", jet::ValueType::DateTime},
        {ColumnType::DateTime, {0xAB, 0xAA, 0xAA, 0xAA, 0xD8, 0x26, 0xE6, 0x40}, "2024-03-15 18:30:00",
         jet::ValueType::DateTime},
        {ColumnType::Text, {0xFF, 0xFE, 'N', 'S'}, "NS", jet::ValueType::Text},
        {ColumnType::Text, {'E', 0, 'W', 0}, "EW", jet::ValueType::Text},
        {ColumnType::Binary, {0x01, 0xFF}, "01FF", jet::ValueType::Binary},
        {ColumnType::Guid,
         {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
         "{00112233-4455-6677-8899-AABBCCDDEEFF}", jet::ValueType::Guid},
        {ColumnType::Decimal, {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, "0.01", jet::ValueType::Decimal},
        {ColumnType::Decimal, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD2, 0x04, 0, 0}, "-12.34",
         jet::ValueType::Decimal},
        // 2^32 + 5 with scale 2: the second-least significant word carries.
        {ColumnType::Decimal, {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}, "42949673.01",
         jet::ValueType::Decimal},
    };
    for (const Case& c : cases) {
        jet::Column column;
        column.name = "c";
        column.type = c.type;
        // Scale 2 is what turns the Decimal magnitudes 1 and 1234 into 0.01 and -12.34; one column
        // is rebuilt for each case with that case's type.
        column.scale = 2;
        const jet::Value v = jet::decodeStored(column, jet::Bytes(c.stored.data(), c.stored.size()));
        EXPECT_EQ(v.type(), c.valueType) << c.text;
        EXPECT_EQ(v.toText(), c.text);
    }
}

// A Double needs eight bytes, so three are a damaged value: decodeStored must throw a jet::Error
// numbered kCorrupt. FAIL runs only if nothing was thrown, and an exception of another type
// escapes and fails the test.
TEST(StoredValueTest, ShortValueIsDamage)
{
    jet::Column column;
    column.type = ColumnType::Double;
    const std::uint8_t three[3] = {1, 2, 3};
    try {
        jet::decodeStored(column, jet::Bytes(three, 3));
        FAIL();
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kCorrupt);
    }
}

}  // namespace
