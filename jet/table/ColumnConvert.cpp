/*
 * Converts a caller's Value into the Value a column stores, refusing what does not fit with a
 * numbered Error before any bytes are written. convertForColumn picks a branch by column type.
 * Numeric branches read the value through numberOf, which turns yes/no words and numeric text into
 * numbers, and integerIn then rounds it and checks the range. Date/Time columns try parseDateText
 * on text first and fall back to numberOf. Text and Memo go through toText, which checks the
 * UTF-16 width against the column's byte length for Text only. None of the helpers keep state.
 */
#include "jet/table/ColumnConvert.h"

#include "jet/CalendarValue.h"
#include "jet/Error.h"
#include "jet/format/TextCodec.h"
#include "jet/format/TextEncode.h"
#include "jet/ValueText.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace jet {

namespace {

// Throws the type-mismatch Error naming the field. It is noreturn, so the switch cases that end in
// a call to it never fall through to the next case.
[[noreturn]] void mismatch(const Column& column, const std::string& why)
{
    throw Error(err::kTypeMismatch, "type mismatch: " + why + " cannot be stored in field " + column.name);
}

// The message shows the caller's original value as text and the column's type name, not the number
// it was converted to.
[[noreturn]] void overflow(const Column& column, const Value& value)
{
    throw Error(err::kOverflow, "overflow: " + value.toText() + " does not fit field " + column.name + " (" +
                                    columnTypeName(column.type) + ")");
}

// Lowercases, then trims only spaces at both ends; tabs and other whitespace stay, so a word
// followed by a tab is not read as a yes/no word.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.mmm]]" or "HH:MM[:SS]". Before
// 1899-12-30 the time of day counts away from zero, as Access stores it.
std::optional<double> parseDateText(const std::string& text)
{
    // A form that parseDateTime accepts wins; the sscanf patterns below only see text it refuses.
    if (const auto exact = parseDateTime(text))
        return exact;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    try {
        // The trailing %c catches any extra character. A count of exactly 5 means the text ends
        // after the minutes, so "2024-03-15 10:30" matches, while a seconds part makes the count 6
        // and falls through. Seconds stay 0 in this form.
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) == 5) {
            const double day = daysOf({y, mo, d});
            const double time = dayFractionOf({h, mi, s});
            // For a day before zero the time is subtracted: day -1 at 06:00 gives -1 - 0.25 =
            // -1.25.
            return day < 0 ? day - time : day + time;
        }
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) == 3)
            return daysOf({y, mo, d});
        s = 0;
        // s is cleared again before the HH:MM attempt so that it does not keep seconds written by
        // the failed HH:MM:SS scan.
        if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) == 3 ||
            (s = 0, std::sscanf(text.c_str(), "%2d:%2d%c", &h, &mi, &tail) == 2))
            return dayFractionOf({h, mi, s});
    } catch (const Error&) {
        return std::nullopt;
    }
    return std::nullopt;
}

// Any value as a number, the way VB's numeric conversions read it.
double numberOf(const Column& column, const Value& value)
{
    switch (value.type()) {
    case ValueType::Text: {
        const std::string t = lower(value.asText());
        // The yes/no words give VB's True, -1, so a Yes/No column gets a nonzero value, while a
        // Byte column overflows on it.
        if (t == "true" || t == "yes" || t == "on")
            return -1;
        if (t == "false" || t == "no" || t == "off")
            return 0;
        // Parses the text as given, not the lowered and trimmed copy.
        if (const auto parsed = parseNumber(value.asText()))
            return *parsed;
        mismatch(column, "\"" + value.asText() + "\"");
    }
    case ValueType::Binary:
    case ValueType::Guid: mismatch(column, "a binary value");
    default: return value.asDouble();
    }
}

std::int64_t integerIn(const Column& column, const Value& value, std::int64_t lo, std::int64_t hi)
{
    // nearbyint rounds in the current mode, so under the default round-half-to-even, 2.5 becomes 2
    // and 3.5 becomes 4. The negated comparison also sends NaN to overflow.
    const double r = std::nearbyint(numberOf(column, value));
    if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi)))
        overflow(column, value);
    return static_cast<std::int64_t>(r);
}

Value toText(const Column& column, const Value& value, bool limited)
{
    std::string text;
    switch (value.type()) {
    case ValueType::Text: text = value.asText(); break;
    case ValueType::Binary: mismatch(column, "a binary value");
    default: text = value.toText();
    }
    const std::u16string units = utf16FromUtf8(text);
    // column.length counts bytes, two per UTF-16 unit: a length of 20 holds 10 units, so an
    // 11-character text is refused. Memo passes limited=false and has no such check.
    if (limited && units.size() * 2 > column.length)
        throw Error(err::kFieldTooSmall, "the field is too small for the data: field " + column.name + " holds " +
                                             std::to_string(column.length / 2) + " characters, the text has " +
                                             std::to_string(units.size()));
    return Value::text(std::move(text));
}

}  // namespace

Value convertForColumn(const Column& column, const Value& value)
{
    // Null passes through to every column type except Yes/No, which cannot hold it.
    if (value.isNull()) {
        if (column.type == ColumnType::Boolean)
            throw Error(err::kInvalidUseOfNull, "invalid use of Null: field " + column.name + " is Yes/No");
        return Value::null();
    }
    switch (column.type) {
    case ColumnType::Boolean: return Value::boolean(numberOf(column, value) != 0);
    case ColumnType::Byte: return Value::byte(static_cast<std::uint8_t>(integerIn(column, value, 0, 255)));
    case ColumnType::Integer:
        return Value::int16(static_cast<std::int16_t>(integerIn(column, value, -32768, 32767)));
    case ColumnType::Long:
        return Value::int32(static_cast<std::int32_t>(
            integerIn(column, value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    case ColumnType::Currency: {
        if (value.type() == ValueType::Currency)
            return value;
        // Currency is an integer count of ten-thousandths: 1.23456 becomes 12345.6, rounded to
        // 12346. The bound keeps the cast within int64 and also rejects infinity and NaN.
        const double scaled = std::nearbyint(numberOf(column, value) * 10000.0);
        if (!(std::fabs(scaled) < 9.2e18))
            overflow(column, value);
        return Value::currency(static_cast<std::int64_t>(scaled));
    }
    case ColumnType::Single: {
        const double d = numberOf(column, value);
        // Only the magnitude is checked; precision lost when narrowing to float is not an error.
        if (std::fabs(d) > std::numeric_limits<float>::max())
            overflow(column, value);
        return Value::single(static_cast<float>(d));
    }
    case ColumnType::Double: return Value::dbl(numberOf(column, value));
    case ColumnType::DateTime: {
        double days = 0;
        if (value.type() == ValueType::Text) {
            // The date forms are matched on lowered, space-trimmed text; if none matches, the
            // original text goes to numberOf.
            const auto parsed = parseDateText(lower(value.asText()));
            if (parsed)
                days = *parsed;
            else
                days = numberOf(column, value);
        } else {
            days = numberOf(column, value);
        }
        // Only the whole-day part is held to the lower bound, so a time of day on the lowest
        // allowed day passes: trunc(-657434.5) is -657434.
        if (!(std::trunc(days) >= -657434.0 && days < 2958466.0))
            overflow(column, value);
        return Value::dateTime(days);
    }
    case ColumnType::Text: return toText(column, value, true);
    case ColumnType::Memo: return toText(column, value, false);
    case ColumnType::Binary:
    case ColumnType::Ole:
    case ColumnType::Unknown0D: {
        if (value.type() == ValueType::Binary) {
            // OLE has no size limit here; Binary and Unknown0D values must fit in column.length
            // bytes.
            if (column.type != ColumnType::Ole && value.asBinary().size() > column.length)
                throw Error(err::kFieldTooSmall, "the field is too small for the data: field " + column.name);
            return value;
        }
        mismatch(column, "a value that is not binary");
    }
    case ColumnType::Guid:
        if (value.type() == ValueType::Guid)
            return value;
        mismatch(column, "a value that is not a GUID");
    case ColumnType::Decimal:
        // A decimal is taken only as it is, at exactly the column's scale; nothing is rescaled,
        // and nothing is parsed from text.
        if (value.type() == ValueType::Decimal && value.asDecimal().scale == column.scale)
            return value;
        mismatch(column, "a value that is not a decimal of the column's scale");
    // AccessBlob leaves the switch and reaches the unsupported-type error below.
    case ColumnType::AccessBlob: break;
    }
    throw Error(err::kUnsupported, "field " + column.name + " is of a type this engine does not write");
}

}  // namespace jet
