/*
 * Parses and prints the text forms of values. Plain numbers are handled, and so are date/times as
 * day counts printed as "YYYY-MM-DD HH:MM:SS[.mmm]". Currency and decimal strings become scaled
 * integers, GUIDs are written in braces, and binary is written as hex. Each parser returns nullopt
 * instead of throwing on text it does not accept. formatGuid and parseGuid share one byte order,
 * and toHex and fromHex both use two hex digits per byte. The helpers in the unnamed namespace
 * serve these parsers and formatters.
 */
#include "jet/ValueText.h"

#include "jet/CalendarValue.h"
#include "jet/Error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace jet {

// Allows spaces or tabs around the number and one leading '+', which std::from_chars would reject.
// The rest must be consumed entirely and the result must be finite: " +2.5 " gives 2.5 and "1e3"
// gives 1000, while "++1", "" and "12abc" give nullopt.
std::optional<double> parseNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    // Years here run March to February, which puts any leap day at the end of the year; that is
    // why months 1 and 2 are mapped back and the year advanced below. Each era is 146097 days, 400
    // Gregorian years, and the era division rounds down so that negative counts still work.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

constexpr std::int64_t kFirstDay = -657434;  // 0100-01-01
constexpr std::int64_t kLastDay = 2958465;   // 9999-12-31
constexpr std::int64_t kDaysTo1970 = 25569;
constexpr std::int64_t kMsPerDay = 86400000;

// `count` decimal digits at `pos`, as a number; -1 when they are not all digits.
int digitsAt(std::string_view text, std::size_t pos, std::size_t count)
{
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "[-]digits[.digits]": the sign, the digits on both sides of the point.
struct DecimalText {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};

// Rejects a '+' sign, an empty whole part (".5") and a point with nothing after it ("1."); the
// parts are views into text.
std::optional<DecimalText> splitDecimal(std::string_view text)
{
    DecimalText out;
    if (!text.empty() && text.front() == '-') {
        out.negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    out.whole = text.substr(0, point);
    if (point != std::string_view::npos) {
        out.fraction = text.substr(point + 1);
        if (out.fraction.empty())
            return std::nullopt;
    }
    if (out.whole.empty())
        return std::nullopt;
    for (std::string_view part : {out.whole, out.fraction})
        for (char c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string formatDateTime(double days)
{
    // Non-finite values and days outside kFirstDay..kLastDay print as the plain number instead of
    // a date.
    if (!std::isfinite(days) || std::trunc(days) < static_cast<double>(kFirstDay) ||
        days >= static_cast<double>(kLastDay + 1)) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, days);
        return std::string(buf, r.ptr);
    }
    // Before 1899-12-30 the whole part counts days back but the fraction is
    // still the time of day forward from midnight.
    auto day = static_cast<std::int64_t>(std::trunc(days));
    // The time is measured forward from midnight even for negative days: -1.25 is day -1, the day
    // before the zero date, at 06:00:00.
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(days - std::trunc(days)) * 86400000.0));
    if (ms >= kMsPerDay) {
        // Rounded up to midnight: the next calendar day, which is day + 1 on
        // both sides of the zero date. There is none after 9999-12-31.
        if (day == kLastDay) {
            ms = kMsPerDay - 1;
        } else {
            ms -= kMsPerDay;
            ++day;
        }
    }
    std::int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    civilFromDays(day - kDaysTo1970, y, m, d);
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                          static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                          static_cast<long long>(ms / 1000 % 60));
    if (ms % 1000 != 0)
        std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%03lld", static_cast<long long>(ms % 1000));
    return buf;
}

std::optional<double> parseDateTime(std::string_view text)
{
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    // text[4] and text[7] are read only once the day field parsed, which needs 10 characters.
    // Likewise the time separators are read only after the seconds parsed.
    if (year < 0 || month < 0 || day < 0 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    std::int64_t ms = 0;
    if (text.size() > 10) {
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        if (text[10] != ' ' || hour < 0 || minute < 0 || second < 0 || text[13] != ':' || text[16] != ':' ||
            hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        ms = (hour * 3600 + minute * 60 + second) * std::int64_t{1000};
        if (text.size() > 19) {
            const std::size_t places = text.size() - 20;
            const int fraction = places >= 1 && places <= 3 ? digitsAt(text, 20, places) : -1;
            if (text[19] != '.' || fraction < 0)
                return std::nullopt;
            // The fraction digits are scaled to milliseconds: ".5" is 500 ms, ".05" is 50 and
            // ".123" is 123.
            ms += fraction * (places == 1 ? 100 : places == 2 ? 10 : 1);
        }
    } else if (text.size() != 10) {
        return std::nullopt;
    }
    // Whether the date exists is left to daysOf and dateTimeOf; any Error they throw becomes
    // nullopt.
    try {
        return dateTimeOf(daysOf({year, month, day}), static_cast<double>(ms) / kMillisecondsPerDay);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Turns currency text into the amount times 10^4. At most four fraction digits are allowed, padded
// to four, so "-12.5" becomes -125000. Each digit is checked against uint64 overflow, then the
// total against the int64 range, which allows one more for negatives.
std::optional<std::int64_t> parseCurrency(std::string_view text)
{
    const auto parts = splitDecimal(text);
    if (!parts || parts->fraction.size() > 4)
        return std::nullopt;
    std::uint64_t magnitude = 0;
    std::string digits(parts->whole);
    digits += parts->fraction;
    digits.append(4 - parts->fraction.size(), '0');
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit + (parts->negative ? 1 : 0))
        return std::nullopt;
    return parts->negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// The fraction may not exceed scale digits and is padded to it, and leading zeros are dropped. At
// most precision significant digits remain, or 28 when precision is 0 or over 28. "12.3" with
// scale 2 gives magnitude 1230.
std::optional<Decimal> parseDecimal(std::string_view text, std::uint8_t scale, std::uint8_t precision)
{
    const auto parts = splitDecimal(text);
    if (!parts || parts->fraction.size() > scale)
        return std::nullopt;
    std::string digits(parts->whole);
    digits += parts->fraction;
    digits.append(scale - parts->fraction.size(), '0');
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > (precision == 0 || precision > 28 ? 28u : precision))
        return std::nullopt;
    Decimal out;
    out.scale = scale;
    // Multiplies the words by 10 and adds the digit, starting at the last, least significant word.
    // Since 28 digits stay below 2^96, nothing carries out of the first word.
    for (char c : digits) {
        std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
        for (auto w = out.magnitude.rbegin(); w != out.magnitude.rend(); ++w) {
            const std::uint64_t cur = std::uint64_t{*w} * 10 + carry;
            *w = static_cast<std::uint32_t>(cur);
            carry = cur >> 32;
        }
    }
    // An all-zero value is never marked negative, so "-0.00" is plain zero.
    out.negative = parts->negative && !digits.empty();
    return out;
}

// Peels off digits by long division of the words by 10, most significant first. It then pads with
// zeros so a digit precedes the point, caps the scale at 38 and omits the sign on zero. Magnitude
// 5 with scale 3 gives "0.005".
std::string formatDecimal(const Decimal& dec)
{
    std::array<std::uint32_t, 4> words = dec.magnitude;
    std::string digits;
    auto isZero = [&] { return words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0; };
    while (!isZero()) {
        std::uint64_t rem = 0;
        for (std::uint32_t& w : words) {
            const std::uint64_t cur = (rem << 32) | w;
            w = static_cast<std::uint32_t>(cur / 10);
            rem = cur % 10;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + rem));
    }
    const std::size_t scale = dec.scale > 38 ? 38 : dec.scale;
    if (digits.size() <= scale)
        digits.insert(0, scale + 1 - digits.size(), '0');
    if (scale > 0)
        digits.insert(digits.size() - scale, 1, '.');
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return (dec.negative && !zero ? "-" : "") + digits;
}

// The first three groups print their bytes in reverse stored order and the last two in stored
// order; kOrder in parseGuid applies the same mapping.
std::string formatGuid(const Guid& g)
{
    const auto& b = g.bytes;
    char buf[48];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

std::string toHex(const Blob& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::optional<Guid> parseGuid(std::string_view text)
{
    // The bytes in the order formatGuid prints them.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // An extra '-' elsewhere is dropped with the rest below, leaving fewer than 32 hex digits, so
    // such text is refused.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    std::string hex;
    for (char c : text.substr(1, 36))
        if (c != '-')
            hex += c;
    const auto bytes = fromHex(hex);
    if (!bytes || bytes->size() != 16)
        return std::nullopt;
    Guid g;
    for (std::size_t i = 0; i < 16; ++i)
        g.bytes[static_cast<std::size_t>(kOrder[i])] = (*bytes)[i];
    return g;
}

// Takes two hex digits per byte, in either case. An odd length or any non-hex character gives
// nullopt, and empty text gives an empty blob.
std::optional<Blob> fromHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    Blob out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

}  // namespace jet
