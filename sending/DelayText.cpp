#include "sending/DelayText.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "jet/Error.h"

namespace korvex {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

[[noreturn]] void notANumber(const std::string& text)
{
    throw jet::Error(jet::err::kTypeMismatch, "Delay '" + text + "' is not a number");
}

// Checks the number's shape and tells whether a value that the float parser
// finds out of range is too large (true) or too small (false): the decimal
// exponent of the first non-zero digit decides.
struct Shape {
    bool valid = false;
    bool large = false;
};

Shape checkShape(const char* p, const char* end)
{
    constexpr std::int64_t kCap = 1'000'000;  // far beyond any float exponent
    Shape shape;
    std::int64_t leadExponent = 0;  // decimal exponent of the first non-zero digit, before 'e'
    bool seenNonZero = false;
    std::int64_t digits = 0;
    std::int64_t position = 0;  // exponent of the digit being read: 0 for units
    for (; p != end && isDigit(*p); ++p, ++digits) {
        if (seenNonZero) {
            if (leadExponent < kCap) {
                ++leadExponent;
            }
        } else if (*p != '0') {
            seenNonZero = true;
        }
    }
    if (p != end && *p == '.') {
        ++p;
        for (; p != end && isDigit(*p); ++p, ++digits) {
            if (position > -kCap) {
                --position;
            }
            if (!seenNonZero && *p != '0') {
                seenNonZero = true;
                leadExponent = position;
            }
        }
    }
    if (digits == 0) {
        return shape;
    }
    std::int64_t exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        if (p == end || !isDigit(*p)) {
            return shape;
        }
        for (; p != end && isDigit(*p); ++p) {
            if (exponent < kCap) {
                exponent = exponent * 10 + (*p - '0');
            }
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    shape.valid = p == end;
    shape.large = seenNonZero && leadExponent + exponent >= 0;
    return shape;
}

}  // namespace

float delayFromText(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && isBlank(*begin)) {
        ++begin;
    }
    while (end != begin && isBlank(*(end - 1))) {
        --end;
    }
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    const Shape shape = checkShape(begin, end);
    if (!shape.valid) {
        notANumber(text);
    }
    float value = 0.0f;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        if (shape.large) {
            throw jet::Error(jet::err::kOverflow, "Delay '" + text + "' is too large");
        }
        value = 0.0f;
    } else if (error != std::errc() || stop != end) {
        notANumber(text);
    }
    return negative ? -value : value;
}

}  // namespace korvex
