/*
 * Builds an index key column by column. Each column begins with a marker byte: 0x7F or 0x80 for a
 * value, 0x00 or 0xFF for a null. The marker is followed by big-endian bytes arranged so that an
 * unsigned byte-by-byte comparison follows the value's order. A descending column inverts its data
 * bytes. m_columns counts every column added and m_nulls the null ones; text columns get their
 * bytes from appendGeneralTextKey.
 */
#include "jet/index/IndexKey.h"

#include "jet/index/GeneralSortOrder.h"

#include <bit>
#include <type_traits>

namespace jet {

namespace {

// Nulls sort before every value in an ascending column (0x00 < 0x7F) and after every value in a
// descending one (0xFF > 0x80).
constexpr uint8_t kAscendingValue = 0x7F;
constexpr uint8_t kAscendingNull = 0x00;
constexpr uint8_t kDescendingValue = 0x80;
constexpr uint8_t kDescendingNull = 0xFF;

template <typename U>
void toBigEndian(U value, uint8_t* out)
{
    for (std::size_t i = 0; i < sizeof(U); ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * (sizeof(U) - 1 - i)));
}

// Signed integers: flipping the top bit maps the signed range onto the
// unsigned one in order.
template <typename S>
void signedBytes(S value, uint8_t* out)
{
    using U = std::make_unsigned_t<S>;
    // For int16: -32768 becomes 0x0000, -1 (0xFFFF) becomes 0x7FFF and 0 becomes 0x8000, so byte
    // order matches numeric order.
    const U flipped = static_cast<U>(static_cast<U>(value) ^ (U{1} << (8 * sizeof(U) - 1)));
    toBigEndian(flipped, out);
}

// IEEE numbers: positive values get their sign bit set so they sort above
// all negatives; negatives are inverted so larger magnitudes sort lower.
template <typename U>
void floatBytes(U raw, uint8_t* out)
{
    constexpr U kSign = U{1} << (8 * sizeof(U) - 1);
    // 1.0f (0x3F800000) becomes 0xBF800000. -1.0f becomes 0x407FFFFF and -2.0f becomes 0x3FFFFFFF,
    // so -2 sorts below -1; -0.0 becomes 0x7FFFFFFF, just below +0.0 at 0x80000000.
    raw = (raw & kSign) ? static_cast<U>(~raw) : static_cast<U>(raw | kSign);
    toBigEndian(raw, out);
}

}  // namespace

// Inverting every data byte reverses the column's order, while the marker still leads so that
// nulls stay apart from values.
void IndexKey::addValue(const uint8_t* bigEndian, std::size_t size, KeyDirection direction)
{
    const bool descending = direction == KeyDirection::Descending;
    m_bytes.push_back(descending ? kDescendingValue : kAscendingValue);
    for (std::size_t i = 0; i < size; ++i)
        m_bytes.push_back(descending ? static_cast<uint8_t>(~bigEndian[i]) : bigEndian[i]);
    ++m_columns;
}

// A null has only its marker and no data bytes, so its key is one byte shorter than any value's.
IndexKey& IndexKey::addNull(KeyDirection direction)
{
    m_bytes.push_back(direction == KeyDirection::Descending ? kDescendingNull : kAscendingNull);
    ++m_columns;
    ++m_nulls;
    return *this;
}

IndexKey& IndexKey::addByte(uint8_t value, KeyDirection direction)
{
    addValue(&value, 1, direction);
    return *this;
}

IndexKey& IndexKey::addInteger(int16_t value, KeyDirection direction)
{
    uint8_t b[2];
    signedBytes(value, b);
    addValue(b, sizeof b, direction);
    return *this;
}

IndexKey& IndexKey::addLong(int32_t value, KeyDirection direction)
{
    uint8_t b[4];
    signedBytes(value, b);
    addValue(b, sizeof b, direction);
    return *this;
}

// The value is the currency already scaled to an integer and is encoded as a signed 64-bit number.
IndexKey& IndexKey::addCurrency(int64_t scaled, KeyDirection direction)
{
    uint8_t b[8];
    signedBytes(scaled, b);
    addValue(b, sizeof b, direction);
    return *this;
}

IndexKey& IndexKey::addSingle(float value, KeyDirection direction)
{
    uint8_t b[4];
    floatBytes(std::bit_cast<uint32_t>(value), b);
    addValue(b, sizeof b, direction);
    return *this;
}

IndexKey& IndexKey::addDouble(double value, KeyDirection direction)
{
    uint8_t b[8];
    floatBytes(std::bit_cast<uint64_t>(value), b);
    addValue(b, sizeof b, direction);
    return *this;
}

IndexKey& IndexKey::addDateTime(double days, KeyDirection direction)
{
    return addDouble(days, direction);
}

IndexKey& IndexKey::addYesNo(bool value, KeyDirection direction)
{
    // True sorts first.
    const uint8_t b = value ? 0x00 : 0xFF;
    // Descending inverts the byte, so there false sorts first.
    addValue(&b, 1, direction);
    return *this;
}

IndexKey& IndexKey::addBinary(std::span<const uint8_t> value, KeyDirection direction)
{
    // A descending key inverts the data and the final length but keeps the
    // 0x09 separators as they are: that is how Access writes it.
    constexpr uint8_t kMore = 0x09;
    constexpr std::size_t kSegment = 8;
    const bool descending = direction == KeyDirection::Descending;
    const auto data = [descending](uint8_t b) { return descending ? static_cast<uint8_t>(~b) : b; };
    m_bytes.push_back(descending ? kDescendingValue : kAscendingValue);
    std::size_t at = 0;
    // Each full 8-byte segment that has more data after it is followed by 0x09. Because the test
    // is strictly greater, a final segment of exactly 8 bytes falls to the length form below.
    for (; value.size() - at > kSegment; at += kSegment) {
        for (std::size_t i = 0; i < kSegment; ++i)
            m_bytes.push_back(data(value[at + i]));
        m_bytes.push_back(kMore);
    }
    const std::size_t last = value.size() - at;
    // The last 1..8 bytes are padded with zeros to 8 (0xFF when descending) and followed by their
    // count. Ten bytes give the marker, 8 bytes, 09, 2 bytes, six pads and 02: 19 bytes. An empty
    // value writes only the marker.
    if (last > 0) {
        for (std::size_t i = 0; i < kSegment; ++i)
            m_bytes.push_back(data(i < last ? value[at + i] : 0));
        m_bytes.push_back(data(static_cast<uint8_t>(last)));
    }
    ++m_columns;
    return *this;
}

IndexKey& IndexKey::addGuid(const std::array<uint8_t, 16>& stored, KeyDirection direction)
{
    // The first four-byte group and the next two two-byte groups are byte-reversed and the last
    // eight bytes are kept. The 16 bytes then encode as two segments, 09 between them and a length
    // of 08.
    const std::array<uint8_t, 16> textual = {stored[3], stored[2], stored[1], stored[0], stored[5],  stored[4],
                                             stored[7], stored[6], stored[8], stored[9], stored[10], stored[11],
                                             stored[12], stored[13], stored[14], stored[15]};
    return addBinary(textual, direction);
}

IndexKey& IndexKey::addText(std::u16string_view value, KeyDirection direction)
{
    const bool descending = direction == KeyDirection::Descending;
    std::vector<uint8_t> text;
    // Encoding into a separate vector first means a character that cannot be encoded throws before
    // the marker is pushed, so m_bytes and the counters stay unchanged; the text bytes invert
    // themselves when descending.
    appendGeneralTextKey(text, value, descending);
    m_bytes.push_back(descending ? kDescendingValue : kAscendingValue);
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    ++m_columns;
    return *this;
}

}  // namespace jet
