#pragma once
// One field's value, tagged with the type it was stored as.
//
// Conversions follow what the callers of the engine need:
//  - toText: Null gives "" (test isNull() to tell it from an empty text);
//    Yes/No gives "-1" or "0" (the numbers Jet uses for True and False);
//    integers in decimal; currency with up to four decimals, trailing zeros
//    dropped; single and double in the shortest form that reads back exactly;
//    date/time as "YYYY-MM-DD HH:MM:SS[.mmm]" (ValueText.h); binary as upper-case hex; GUID as
//    {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; decimal with its scale's digits.
//  - toInt16/toInt32: numbers round half to even as VB's CInt/CLng do, text is
//    parsed as a number; error 6 when it does not fit, 13 when the value is not
//    numeric, 94 for Null.
//  - equalsNumberText: compares with a number given as text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jet {

enum class ValueType { Null, Boolean, Byte, Int16, Int32, Currency, Single, Double, DateTime, Text, Binary, Guid, Decimal };

struct Currency {
    std::int64_t scaled = 0;  // amount x 10^4
    bool operator==(const Currency&) const = default;
};
struct DateTime {
    double days = 0;  // since 1899-12-30; the fraction is the time of day
    bool operator==(const DateTime&) const = default;
};
struct Guid {
    std::array<std::uint8_t, 16> bytes{};  // as stored
    bool operator==(const Guid&) const = default;
};
struct Decimal {
    bool negative = false;
    std::array<std::uint32_t, 4> magnitude{};  // most significant word first
    std::uint8_t scale = 0;
    bool operator==(const Decimal&) const = default;
};
using Blob = std::vector<std::uint8_t>;

class Value {
public:
    Value() = default;
    static Value null() { return Value(); }
    static Value boolean(bool v) { return Value(Storage(v)); }
    static Value byte(std::uint8_t v) { return Value(Storage(v)); }
    static Value int16(std::int16_t v) { return Value(Storage(v)); }
    static Value int32(std::int32_t v) { return Value(Storage(v)); }
    static Value currency(std::int64_t scaled) { return Value(Storage(Currency{scaled})); }
    static Value single(float v) { return Value(Storage(v)); }
    static Value dbl(double v) { return Value(Storage(v)); }
    static Value dateTime(double days) { return Value(Storage(DateTime{days})); }
    static Value text(std::string utf8) { return Value(Storage(std::move(utf8))); }
    static Value binary(Blob bytes) { return Value(Storage(std::move(bytes))); }
    static Value guid(const Guid& g) { return Value(Storage(g)); }
    static Value decimal(const Decimal& d) { return Value(Storage(d)); }

    ValueType type() const { return static_cast<ValueType>(m_value.index()); }
    bool isNull() const { return type() == ValueType::Null; }
    bool isNumeric() const;

    // Typed access; throws 13 when the value is of another type.
    bool asBool() const;
    std::int64_t asInteger() const;  // Byte, Int16, Int32
    const std::string& asText() const;
    const Blob& asBinary() const;
    double asDouble() const;         // any numeric type, dates as days
    const Currency& asCurrency() const;
    const DateTime& asDateTime() const;
    const Guid& asGuid() const;
    const Decimal& asDecimal() const;

    std::string toText() const;
    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    bool equalsNumberText(std::string_view number) const;

    bool operator==(const Value&) const = default;

private:
    using Storage = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t, Currency, float,
                                 double, DateTime, std::string, Blob, Guid, Decimal>;
    explicit Value(Storage s) : m_value(std::move(s)) {}
    std::int64_t toRoundedInteger(std::int64_t lo, std::int64_t hi) const;

    Storage m_value;
};

}  // namespace jet
