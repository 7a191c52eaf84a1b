// Conversions of field values: to text, to 16- and 32-bit integers, and
// comparison with a number given as text.

#include "jet/Error.h"
#include "jet/Value.h"
#include "jet/ValueText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using jet::Value;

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
    for (int i = 0; i < 16; ++i)
        g.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 17);
    jet::Decimal d;
    d.negative = true;
    d.magnitude = {0, 0, 0, 12345};
    d.scale = 3;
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
        {Value::dateTime(36526.99999999), "2000-01-02 00:00:00"},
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
    EXPECT_EQ(Value::currency(15000).toInt32(), 2);
    EXPECT_EQ(Value::boolean(true).toInt16(), -1);
    EXPECT_EQ(Value::byte(200).toInt16(), 200);

    EXPECT_EQ(errorOf([] { Value::int32(32768).toInt16(); }), jet::err::kOverflow);
    EXPECT_EQ(errorOf([] { Value::int32(-32769).toInt16(); }), jet::err::kOverflow);
    EXPECT_EQ(errorOf([] { Value::text("99999").toInt16(); }), jet::err::kOverflow);
    EXPECT_EQ(errorOf([] { Value::dbl(3e9).toInt32(); }), jet::err::kOverflow);
    EXPECT_EQ(errorOf([] { Value::text("A").toInt16(); }), jet::err::kTypeMismatch);
    EXPECT_EQ(errorOf([] { Value::text("").toInt32(); }), jet::err::kTypeMismatch);
    EXPECT_EQ(errorOf([] { Value::binary({1}).toInt32(); }), jet::err::kTypeMismatch);
    EXPECT_EQ(errorOf([] { Value::null().toInt16(); }), jet::err::kInvalidUseOfNull);
}

TEST(ValueTest, EqualsNumberGivenAsText)
{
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
    EXPECT_EQ(jet::parseNumber("+4"), 4.0);
    EXPECT_EQ(jet::parseNumber("-0.5"), -0.5);
    EXPECT_FALSE(jet::parseNumber("1 2"));
    EXPECT_FALSE(jet::parseNumber("  "));
    EXPECT_FALSE(jet::parseNumber("nan"));
}

}  // namespace
