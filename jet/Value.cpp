/*
 * Implements Value's typed access and conversions over a std::variant whose alternative index is
 * the ValueType. The as* accessors return only the exact stored alternative and throw type
 * mismatch otherwise. The exception is asDouble, which widens every numeric type. toText, the
 * rounding integer conversions and equalsNumberText build on asDouble and on the parsers and
 * formatters of ValueText.
 */
#include "jet/Value.h"

#include "jet/Error.h"
#include "jet/ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace jet {

namespace {

[[noreturn]] void typeMismatch() { throw Error(err::kTypeMismatch, "type mismatch"); }

// std::to_chars without a precision gives the shortest text that reads back to the same value, so
// 0.1 prints as 0.1.
std::string shortest(auto v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Folds the words, most significant first, into a double and divides by 10^scale: words {0, 0, 0,
// 12345} with scale 2 give 123.45.
double decimalToDouble(const Decimal& d)
{
    double v = 0;
    for (std::uint32_t w : d.magnitude)
        v = v * 4294967296.0 + w;
    v /= std::pow(10.0, d.scale);
    return d.negative ? -v : v;
}

}  // namespace

bool Value::isNumeric() const
{
    switch (type()) {
    case ValueType::Boolean:
    case ValueType::Byte:
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Currency:
    case ValueType::Single:
    case ValueType::Double:
    case ValueType::DateTime:
    case ValueType::Decimal: return true;
    default: return false;
    }
}

bool Value::asBool() const
{
    if (const bool* b = std::get_if<bool>(&m_value))
        return *b;
    typeMismatch();
}

std::int64_t Value::asInteger() const
{
    if (const auto* v = std::get_if<std::uint8_t>(&m_value))
        return *v;
    if (const auto* v = std::get_if<std::int16_t>(&m_value))
        return *v;
    if (const auto* v = std::get_if<std::int32_t>(&m_value))
        return *v;
    typeMismatch();
}

const std::string& Value::asText() const
{
    if (const auto* v = std::get_if<std::string>(&m_value))
        return *v;
    typeMismatch();
}

const Blob& Value::asBinary() const
{
    if (const auto* v = std::get_if<Blob>(&m_value))
        return *v;
    typeMismatch();
}

const Currency& Value::asCurrency() const
{
    if (const auto* v = std::get_if<Currency>(&m_value))
        return *v;
    typeMismatch();
}

const DateTime& Value::asDateTime() const
{
    if (const auto* v = std::get_if<DateTime>(&m_value))
        return *v;
    typeMismatch();
}

const Guid& Value::asGuid() const
{
    if (const auto* v = std::get_if<Guid>(&m_value))
        return *v;
    typeMismatch();
}

const Decimal& Value::asDecimal() const
{
    if (const auto* v = std::get_if<Decimal>(&m_value))
        return *v;
    typeMismatch();
}

double Value::asDouble() const
{
    switch (type()) {
    // True converts to -1, the number Jet uses for it.
    case ValueType::Boolean: return asBool() ? -1.0 : 0.0;
    case ValueType::Byte:
    case ValueType::Int16:
    case ValueType::Int32: return static_cast<double>(asInteger());
    case ValueType::Currency: return static_cast<double>(asCurrency().scaled) / 10000.0;
    case ValueType::Single: return std::get<float>(m_value);
    case ValueType::Double: return std::get<double>(m_value);
    case ValueType::DateTime: return asDateTime().days;
    case ValueType::Decimal: return decimalToDouble(asDecimal());
    default: typeMismatch();
    }
}

std::string Value::toText() const
{
    switch (type()) {
    case ValueType::Null: return {};
    case ValueType::Boolean: return asBool() ? "-1" : "0";
    case ValueType::Byte:
    case ValueType::Int16:
    case ValueType::Int32: return std::to_string(asInteger());
    case ValueType::Currency: {
        const std::int64_t s = asCurrency().scaled;
        // Taking the magnitude in unsigned arithmetic keeps the most negative scaled amount from
        // overflowing on negation.
        const std::uint64_t mag = s < 0 ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s);
        std::string out;
        if (s < 0)
            out.push_back('-');
        out += std::to_string(mag / 10000);
        // Adding 10000 and dropping the leading 1 pads the fraction to four digits. Scaled -12345
        // gives "-1.2345", 15000 gives "1.5" and 20000 gives "2".
        std::string frac = std::to_string(mag % 10000 + 10000).substr(1);
        while (!frac.empty() && frac.back() == '0')
            frac.pop_back();
        if (!frac.empty())
            out += "." + frac;
        return out;
    }
    case ValueType::Single: return shortest(std::get<float>(m_value));
    case ValueType::Double: return shortest(std::get<double>(m_value));
    case ValueType::DateTime: return formatDateTime(asDateTime().days);
    case ValueType::Text: return asText();
    case ValueType::Binary: return toHex(asBinary());
    case ValueType::Guid: return formatGuid(asGuid());
    case ValueType::Decimal: return formatDecimal(asDecimal());
    }
    return {};
}

std::int64_t Value::toRoundedInteger(std::int64_t lo, std::int64_t hi) const
{
    double v = 0;
    switch (type()) {
    case ValueType::Null: throw Error(err::kInvalidUseOfNull, "invalid use of Null");
    case ValueType::Text: {
        const auto parsed = parseNumber(asText());
        if (!parsed)
            typeMismatch();
        v = *parsed;
        break;
    }
    case ValueType::Binary:
    // Binary and GUID throw 13 here; every other type goes through asDouble, which throws 13
    // itself for anything not numeric.
    case ValueType::Guid: typeMismatch();
    default: v = asDouble();
    }
    // VB rounds halves to the even neighbour; nearbyint does so in the default rounding mode.
    const double r = std::nearbyint(v);
    // The negated test also fails for NaN. 32767.5 rounds to 32768 and overflows an Int16, while
    // 2.5 rounds to 2.
    if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi)))
        throw Error(err::kOverflow, "overflow: " + toText() + " does not fit the number type");
    return static_cast<std::int64_t>(r);
}

std::int16_t Value::toInt16() const
{
    return static_cast<std::int16_t>(toRoundedInteger(std::numeric_limits<std::int16_t>::min(),
                                                      std::numeric_limits<std::int16_t>::max()));
}

std::int32_t Value::toInt32() const
{
    return static_cast<std::int32_t>(toRoundedInteger(std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
}

// Text is compared as numbers when both sides parse, so "1.0" equals "1", and as exact strings
// otherwise. A numeric value, Yes/No and dates included, is compared as its double, so True equals
// "-1". Null, binary and GUID values never match.
bool Value::equalsNumberText(std::string_view number) const
{
    if (isNull())
        return false;
    const auto wanted = parseNumber(number);
    if (type() == ValueType::Text) {
        const auto mine = parseNumber(asText());
        if (wanted && mine)
            return *wanted == *mine;
        return asText() == number;
    }
    if (!isNumeric() || !wanted)
        return false;
    return asDouble() == *wanted;
}

}  // namespace jet
