/*
 * Turns a value already of its column's type into the bytes a row stores for it, one branch per
 * column type, and pads fixed-width columns to their full size with zero bytes. Integer types are
 * cast down to their width, and floating types and dates are copied bit for bit. Text is encoded
 * from UTF-8 to UTF-16 under the column's compression setting, and binary, GUID and decimal values
 * are laid out as they are held.
 */
#include "jet/table/FieldEncode.h"

#include "jet/Error.h"
#include "jet/format/PutBytes.h"
#include "jet/format/TextEncode.h"

#include <cstring>

namespace jet {

std::vector<std::uint8_t> encodeField(const Column& column, const Value& value)
{
    std::vector<std::uint8_t> out;
    switch (column.type) {
    // The casts keep only the low bytes; range checks belong to convertForColumn.
    case ColumnType::Byte: out.push_back(static_cast<std::uint8_t>(value.asInteger())); break;
    case ColumnType::Integer: append16(out, static_cast<std::uint16_t>(value.asInteger())); break;
    case ColumnType::Long: append32(out, static_cast<std::uint32_t>(value.asInteger())); break;
    case ColumnType::Currency: {
        out.resize(8);
        put64(out.data(), static_cast<std::uint64_t>(value.asCurrency().scaled));
        break;
    }
    case ColumnType::Single: {
        const auto f = static_cast<float>(value.asDouble());
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        append32(out, bits);
        break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
        const double d = value.asDouble();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        out.resize(8);
        put64(out.data(), bits);
        break;
    }
    case ColumnType::Text:
    // compressedUnicode decides whether encodeText may compress the text.
    case ColumnType::Memo: out = encodeText(utf16FromUtf8(value.asText()), column.compressedUnicode()); break;
    case ColumnType::Binary:
    case ColumnType::Ole:
    case ColumnType::Unknown0D: out = value.asBinary(); break;
    case ColumnType::Guid: out.assign(value.asGuid().bytes.begin(), value.asGuid().bytes.end()); break;
    case ColumnType::Decimal: {
        // A decimal is one sign byte, 0x80 when negative, followed by each magnitude word as four
        // bytes.
        out.push_back(value.asDecimal().negative ? 0x80 : 0x00);
        for (std::uint32_t w : value.asDecimal().magnitude)
            append32(out, w);
        break;
    }
    // Yes/No has no bytes here: storedFieldBytes carries its value in FieldBytes.present instead.
    case ColumnType::Boolean:
    case ColumnType::AccessBlob:
        throw Error(err::kUnsupported, "field " + column.name + " has no stored bytes of its own");
    }
    // A fixed Text (CHAR) column keeps its full width.
    if (column.isFixed() && out.size() < fixedSize(column))
        out.resize(fixedSize(column), 0x00);
    return out;
}

}  // namespace jet
