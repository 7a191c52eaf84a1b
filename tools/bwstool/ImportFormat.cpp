/*
 * Parses the export text back into values. splitFields cuts a line at tabs, unescapeText undoes
 * the text escapes, and importField chooses a parse by column type. A field that does not fit
 * becomes a FieldError whose message quotes it. Numbers or dates the column cannot hold are still
 * passed on as values, so the engine decides.
 */
#include "ImportFormat.h"

#include "jet/ValueText.h"

#include <charconv>
#include <limits>

namespace bwstool {

namespace {

// The whole field as a number of type T, or nothing.
template <typename T>
std::optional<T> wholeNumber(std::string_view field)
{
    T value{};
    // from_chars takes no leading '+' or whitespace. The end test rejects a partly read field such
    // as "12x", and an out-of-range number sets ec.
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || ec != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view field)
{
    constexpr std::size_t kShown = 40;
    // A 50-character field is shown as its first 40 characters followed by "...".
    return "\"" + std::string(field.substr(0, kShown)) + (field.size() > kShown ? "...\"" : "\"");
}

[[noreturn]] void notA(std::string_view what, std::string_view field)
{
    throw FieldError(quoted(field) + " is not " + std::string(what));
}

jet::Value integerField(std::string_view field)
{
    const auto n = wholeNumber<std::int64_t>(field);
    if (!n)
        notA("a whole number", field);
    // Byte and Integer columns also receive int32 here; their narrower ranges are not checked in
    // this function.
    if (*n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
        return jet::Value::dbl(static_cast<double>(*n));  // the column refuses it with its own overflow
    return jet::Value::int32(static_cast<std::int32_t>(*n));
}

}  // namespace

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    // There is always at least one field: "" gives one empty field, and "a\t" gives "a" and "".
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos)
            return fields;
        from = tab + 1;
    }
}

std::string unescapeText(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash as the last character has nothing to escape.
        if (++i == field.size())
            throw FieldError(quoted(field) + " ends in a lone backslash (a backslash is written \\\\)");
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default:
            throw FieldError(quoted(field) + " holds the escape \\" + std::string(1, field[i]) +
                             " (only \\\\ \\t \\r \\n, and \\N alone for Null)");
        }
    }
    return out;
}

jet::Value importField(const jet::Column& column, std::string_view field)
{
    using jet::ColumnType;
    // Checked before the type, so this exact field is Null for every column. Text that is the
    // characters \N arrives as \\N.
    if (field == "\\N")
        return jet::Value::null();
    switch (column.type) {
    case ColumnType::Boolean:
        if (field == "1" || field == "0")
            return jet::Value::boolean(field == "1");
        // notA never returns, so no case falls through into the next.
        notA("1 or 0", field);
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: return integerField(field);
    case ColumnType::Currency:
        if (const auto scaled = jet::parseCurrency(field))
            return jet::Value::currency(*scaled);
        notA("an amount with at most four decimals", field);
    case ColumnType::Single:
        if (const auto v = wholeNumber<float>(field))
            return jet::Value::single(*v);
        notA("a number", field);
    case ColumnType::Double:
        if (const auto v = wholeNumber<double>(field))
            return jet::Value::dbl(*v);
        notA("a number", field);
    case ColumnType::DateTime:
        if (const auto days = jet::parseDateTime(field))
            return jet::Value::dateTime(*days);
        // Dates outside years 100-9999 are written as the number; the column refuses them.
        if (const auto days = wholeNumber<double>(field))
            return jet::Value::dateTime(*days);
        notA("a date (YYYY-MM-DD HH:MM:SS, with up to three decimals of the second)", field);
    case ColumnType::Text:
    case ColumnType::Memo: return jet::Value::text(unescapeText(field));
    case ColumnType::Binary:
    case ColumnType::Ole:
    // Unknown0D is read as hex, like binary.
    case ColumnType::Unknown0D:
        if (auto bytes = jet::fromHex(field))
            return jet::Value::binary(std::move(*bytes));
        notA("hex digits in pairs", field);
    case ColumnType::Guid:
        if (const auto g = jet::parseGuid(field))
            return jet::Value::guid(*g);
        notA("a GUID ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})", field);
    case ColumnType::Decimal:
        if (const auto d = jet::parseDecimal(field, column.scale, column.precision))
            return jet::Value::decimal(*d);
        notA("a decimal of at most " + std::to_string(column.precision) + " digits, " +
                 std::to_string(column.scale) + " after the point",
             field);
    // AccessBlob and any type not listed reach the text form below.
    case ColumnType::AccessBlob: break;
    }
    return jet::Value::text(unescapeText(field));  // the engine says what it makes of the type
}

}  // namespace bwstool
