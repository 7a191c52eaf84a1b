// Conversions of field values: to text, to 16- and 32-bit integers, and
// comparison with a number given as text; the text forms read back.

#include "jet/CalendarValue.h"
#include "jet/Error.h"
#include "jet/Value.h"
#include "jet/ValueText.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using jet::Value;

// Runs f and returns the number of the jet::Error it throws, or 0 when it returns normally; other
// exceptions propagate and fail the test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const jet::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(ValueTest, ToText)
{
    jet::Guid g;
    // Bytes 0x00, 0x11 and so on up to 0xFF; the text shows the first three groups byte-reversed
    // (33221100-5544-7766) and the last two in stored order.
    for (int i = 0; i < 16; ++i)
        g.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 17);
    jet::Decimal d;
    d.negative = true;
    // Magnitude words run most significant first, so only the last word holds 12345; negative at
    // scale 3 it prints -12.345.
    d.magnitude = {0, 0, 0, 12345};
    d.scale = 3;
    // True prints as -1. Currency counts ten-thousandths and drops trailing zeros: 70000 is 7,
    // -125000 is -12.5. Dates are days from 1899-12-30, so 0 is that midnight, and -1.25 is one
    // day back with the quarter day counted forward, 06:00.
    const std::pair<Value, std::string> cases[] = {
        {Value::null(), ""},
        {Value::boolean(true), "-1"},
        {Value::boolean(false), "0"},
        {Value::byte(255), "255"},
        {Value::int16(-32768), "-32768"},
        {Value::int32(2147483647), "2147483647"},
        {Value::currency(123456), "12.3456"},
        {Value::currency(-125000), "-12.5"},
        {Value::currency(70000), "7"},
        {Value::single(0.1f), "0.1"},
        {Value::dbl(2.5), "2.5"},
        {Value::dateTime(45366.770833333336), "2024-03-15 18:30:00"},
        {Value::dateTime(0), "1899-12-30 00:00:00"},
        {Value::dateTime(-1.25), "1899-12-29 06:00:00"},
        {Value::dateTime(36526.99999999), "2000-01-01 23:59:59.999"},
        {Value::text("Søren"), "Søren"},
        {Value::binary({0x00, 0xAB, 0x10}), "00AB10"},
        {Value::guid(g), "{33221100-5544-7766-8899-AABBCCDDEEFF}"},
        {Value::decimal(d), "-12.345"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(value.toText(), text);
}

TEST(ValueTest, ToIntegersRoundAndRangeCheck)
{
    EXPECT_EQ(Value::int32(32767).toInt16(), 32767);
    EXPECT_EQ(Value::text(" 12 ").toInt16(), 12);
    EXPECT_EQ(Value::text("-7").toInt32(), -7);
    EXPECT_EQ(Value::dbl(2.5).toInt16(), 2);   // halves go to even, as CInt does
    EXPECT_EQ(Value::dbl(3.5).toInt16(), 4);
    // Currency 15000 is 1.5, and the half rounds to the even 2.
    EXPECT_EQ(Value::currency(15000).toInt32(), 2);
    EXPECT_EQ(Value::boolean(true).toInt16(), -1);
    EXPECT_EQ(Value::byte(200).toInt16(), 200);

    // 16-bit bounds are -32768..32767; one past either side, or number text beyond them, is
    // kOverflow and is not wrapped.
    EXPECT_EQ(errorOf([] { Value::int32(32768).toInt16(); }), jet::err::kOverflow);
    EXPECT_EQ(errorOf([] { Value::int32(-32769).toInt16(); }), jet::err::kOverflow);
    EXPECT_EQ(errorOf([] { Value::text("99999").toInt16(); }), jet::err::kOverflow);
    EXPECT_EQ(errorOf([] { Value::dbl(3e9).toInt32(); }), jet::err::kOverflow);
    // Text that is not a number, including empty text, and binary are kTypeMismatch; null has its
    // own kInvalidUseOfNull.
    EXPECT_EQ(errorOf([] { Value::text("A").toInt16(); }), jet::err::kTypeMismatch);
    EXPECT_EQ(errorOf([] { Value::text("").toInt32(); }), jet::err::kTypeMismatch);
    EXPECT_EQ(errorOf([] { Value::binary({1}).toInt32(); }), jet::err::kTypeMismatch);
    EXPECT_EQ(errorOf([] { Value::null().toInt16(); }), jet::err::kInvalidUseOfNull);
}

TEST(ValueTest, EqualsNumberGivenAsText)
{
    // Both sides compare as numbers, so leading spaces and zeros don't matter; null or a
    // non-number on either side gives false, not an error.
    EXPECT_TRUE(Value::int32(1).equalsNumberText("1"));
    EXPECT_TRUE(Value::int16(3).equalsNumberText(" 3"));
    EXPECT_FALSE(Value::int32(1).equalsNumberText("2"));
    EXPECT_TRUE(Value::text("2").equalsNumberText("2"));
    EXPECT_TRUE(Value::text("02").equalsNumberText("2"));
    EXPECT_FALSE(Value::text("A").equalsNumberText("1"));
    EXPECT_FALSE(Value::null().equalsNumberText("0"));
    EXPECT_FALSE(Value::int32(0).equalsNumberText("x"));
}

TEST(ValueTest, ParseNumber)
{
    // parseNumber takes one signed number and returns an empty optional for inner spaces, blank
    // text or nan.
    EXPECT_EQ(jet::parseNumber("+4"), 4.0);
    EXPECT_EQ(jet::parseNumber("-0.5"), -0.5);
    EXPECT_FALSE(jet::parseNumber("1 2"));
    EXPECT_FALSE(jet::parseNumber("  "));
    EXPECT_FALSE(jet::parseNumber("nan"));
}

TEST(ValueTest, DateTextToTheMillisecond)
{
    // ms is one millisecond as a fraction of a day, so 500 * ms is half a second.
    constexpr double ms = 1 / jet::kMillisecondsPerDay;
    // Times round to the nearest millisecond: 0.4 ms drops, and the .fff part appears only when it
    // is nonzero. Outside 0100-01-01 to 9999-12-31 the raw day number is printed instead.
    const std::pair<double, std::string> cases[] = {
        {45366 + 500 * ms, "2024-03-15 00:00:00.500"},
        {45366 + 0.4 * ms, "2024-03-15 00:00:00"},
        // Rounded up to midnight: the next day, never a 60th second.
        {36526.999999999, "2000-01-02 00:00:00"},
        {45366 + 86399999.6 * ms, "2024-03-16 00:00:00"},
        // Before the zero date the time still counts forward, and midnight
        // rounded up is the next (later) day there too.
        {-1 - 0.5 - 123 * ms, "1899-12-29 12:00:00.123"},
        {-1 - 86399999.7 * ms, "1899-12-30 00:00:00"},
        {-0.25, "1899-12-30 06:00:00"},
        {-657434.5, "0100-01-01 12:00:00"},
        // There is no day after 9999-12-31 to round into.
        {2958465 + 86399999.9 * ms, "9999-12-31 23:59:59.999"},
        {2958466, "2958466"},
        {-657435, "-657435"},
    };
    for (const auto& [days, text] : cases)
        EXPECT_EQ(jet::formatDateTime(days), text) << days;
}

TEST(ValueTest, DateTextReadsBackToTheSameValue)
{
    // Every value on the millisecond grid comes back bit for bit, on both
    // sides of the zero date: import then export writes what it read.
    constexpr double msPerDay = jet::kMillisecondsPerDay;
    // For a negative day the value is not day + fraction, as -1.25 reading 06:00 shows, so
    // dateTimeOf builds it from the day and the forward time.
    for (double day : {-657434.0, -36524.0, -1.0, 0.0, 1.0, 45366.0, 2958465.0})
        for (double t : {0.0, 1.0, 499.0, 500.0, 843.0, 68706843.0, 43200000.0, 86399000.0, 86399999.0}) {
            const double days = jet::dateTimeOf(day, t / msPerDay);
            const std::string text = jet::formatDateTime(days);
            // EXPECT_EQ on doubles needs exact equality: parsing must give back the same bits.
            EXPECT_EQ(jet::parseDateTime(text), days) << text;
        }
    EXPECT_EQ(jet::parseDateTime("1899-12-29 06:00:00"), -1.25);
    EXPECT_EQ(jet::parseDateTime("2024-03-15"), 45366.0);
    EXPECT_EQ(jet::parseDateTime("2024-03-15 00:00:00.5"), 45366 + 500 / msPerDay);
    EXPECT_EQ(jet::parseDateTime("2024-03-15 18:30:00"), jet::daysOf({2024, 3, 15}) + jet::dayFractionOf({18, 30, 0}));
    // Rejected: impossible dates and times, missing seconds, an empty or four-digit fraction, a T
    // separator, years before 0100, unpadded months, plain day numbers and empty text.
    for (const char* bad : {"2024-02-30 00:00:00", "2024-03-15 24:00:00", "2024-03-15 10:60:00", "2024-03-15 10:00",
                            "2024-03-15 10:00:00.", "2024-03-15 10:00:00.1234", "2024-03-15T10:00:00", "0099-12-31",
                            "2024-3-15", "45366", ""})
        EXPECT_FALSE(jet::parseDateTime(bad)) << bad;
}

TEST(ValueTest, NumberTextsReadBack)
{
    // Currency text is scaled by 10000 into a 64-bit count: the most negative count fits, but its
    // positive mirror overflows. More than four decimals, no digit on either side of the point,
    // exponents and a leading + are refused.
    EXPECT_EQ(jet::parseCurrency("12.3456"), 123456);
    EXPECT_EQ(jet::parseCurrency("-12.5"), -125000);
    EXPECT_EQ(jet::parseCurrency("7"), 70000);
    EXPECT_EQ(jet::parseCurrency("-922337203685477.5808"), std::numeric_limits<std::int64_t>::min());
    for (const char* bad : {"922337203685477.5808", "1.23456", ".5", "1.", "1e3", "+1", "", "-"})
        EXPECT_FALSE(jet::parseCurrency(bad)) << bad;

    // -12.3 is padded to scale 3, so the magnitude is 12300 and it prints with three decimals; the
    // third argument limits the total digit count.
    const auto d = jet::parseDecimal("-12.3", 3, 10);
    ASSERT_TRUE(d);
    EXPECT_EQ(jet::formatDecimal(*d), "-12.300");
    EXPECT_EQ(d->magnitude, (std::array<std::uint32_t, 4>{0, 0, 0, 12300}));
    const char* widest = "9999999999999999999999999999";
    ASSERT_TRUE(jet::parseDecimal(widest, 0, 28));
    EXPECT_EQ(jet::formatDecimal(*jet::parseDecimal(widest, 0, 28)), widest);
    // Negative zero prints without a sign but keeps its scale.
    EXPECT_EQ(jet::formatDecimal(*jet::parseDecimal("-0.00", 2, 5)), "0.00");
    EXPECT_FALSE(jet::parseDecimal("12.5", 2, 3));   // four digits at scale 2
    EXPECT_FALSE(jet::parseDecimal("0.001", 2, 10));
    EXPECT_FALSE(jet::parseDecimal("1,5", 2, 10));
}

TEST(ValueTest, GuidAndHexTextsReadBack)
{
    jet::Guid g;
    for (int i = 0; i < 16; ++i)
        g.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 17 + 1);
    // Formatting then parsing must restore all 16 bytes, and parsing accepts lowercase hex.
    EXPECT_EQ(jet::parseGuid(jet::formatGuid(g)), g);
    EXPECT_EQ(jet::parseGuid("{33221100-5544-7766-8899-aabbccddeeff}")->bytes[15], 0xFF);
    // Braces are required, the groups must be 8-4-4-4-12 long, and every digit must be hex.
    for (const char* bad : {"33221100-5544-7766-8899-AABBCCDDEEFF", "{33221100-5544-7766-8899-AABBCCDDEEF}",
                            "{3322110055-44-7766-8899-AABBCCDDEEFF}", "{33221100-5544-7766-8899-AABBCCDDEEFG}"})
        EXPECT_FALSE(jet::parseGuid(bad)) << bad;

    // fromHex takes either case, gives an empty blob for empty text, and refuses an odd digit
    // count or a non-hex digit.
    EXPECT_EQ(jet::fromHex("00aB10"), (jet::Blob{0x00, 0xAB, 0x10}));
    EXPECT_EQ(jet::fromHex(""), jet::Blob{});
    EXPECT_FALSE(jet::fromHex("0"));
    EXPECT_FALSE(jet::fromHex("0g"));
}

}  // namespace
