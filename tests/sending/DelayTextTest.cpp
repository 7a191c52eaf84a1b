/*
 * Table-driven tests of korvex::delayFromText. Each case gives a text and either the float it must
 * convert to or the jet::Error number it must throw, and a thrown error's description must quote
 * the text. The cases cover the selector's own values, forms an operator might type with spaces,
 * signs and exponents, texts that are not numbers, and values beyond single precision.
 */
#include <gtest/gtest.h>

#include <string>

#include "jet/Error.h"
#include "sending/DelayText.h"

namespace {

struct DelayCase {
    std::string text;
    // Ignored when error is nonzero, which is why failing cases pass 0.
    float seconds;  // when error is 0
    int error;      // jet::Error number expected, 0 for none
};

// gtest prints a failing parameter through this function, so the case is named by its quoted text
// rather than dumped as bytes.
void PrintTo(const DelayCase& c, std::ostream* os)
{
    *os << "'" << c.text << "'";
}

class DelayTextCases : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayTextCases, ConvertsOrFailsWithItsNumber)
{
    const DelayCase& c = GetParam();
    if (c.error == 0) {
        // Compared exactly, so for example "2.5E-1" must come out as the same float as the literal
        // 0.25f.
        EXPECT_EQ(korvex::delayFromText(c.text), c.seconds);
        return;
    }
    try {
        const float seconds = korvex::delayFromText(c.text);
        // Reached only when no error is thrown. An exception of any other type escapes the catch
        // below and fails the test.
        ADD_FAILURE() << "gave " << seconds;
    } catch (const jet::Error& error) {
        EXPECT_EQ(error.number(), c.error);
        EXPECT_NE(error.description().find("'" + c.text + "'"), std::string::npos) << error.description();
    }
}

// "1e-50" and "0e99999999999" must quietly give 0, while "1e39" and forty-one nines must overflow,
// because they lie past 3.4e38, the largest value accepted here.
INSTANTIATE_TEST_SUITE_P(
    DelayText, DelayTextCases,
    ::testing::Values(
        // The selector's own list, "2 " with the trailing space it is stored with.
        DelayCase{"0", 0.0f, 0}, DelayCase{"0.1", 0.1f, 0}, DelayCase{"0.25", 0.25f, 0},
        DelayCase{"0.5", 0.5f, 0}, DelayCase{"1", 1.0f, 0}, DelayCase{"2 ", 2.0f, 0}, DelayCase{"5", 5.0f, 0},
        // Typed by the operator.
        DelayCase{" 0.5", 0.5f, 0}, DelayCase{"\t3\t", 3.0f, 0}, DelayCase{"+4", 4.0f, 0},
        DelayCase{"-1", -1.0f, 0}, DelayCase{".5", 0.5f, 0}, DelayCase{"5.", 5.0f, 0}, DelayCase{"007", 7.0f, 0},
        DelayCase{"1e1", 10.0f, 0}, DelayCase{"2.5E-1", 0.25f, 0}, DelayCase{"1e-50", 0.0f, 0},
        DelayCase{"0e99999999999", 0.0f, 0}, DelayCase{"3.4e38", 3.4e38f, 0},
        // Not numbers.
        DelayCase{"", 0, jet::err::kTypeMismatch}, DelayCase{"   ", 0, jet::err::kTypeMismatch},
        DelayCase{"abc", 0, jet::err::kTypeMismatch}, DelayCase{"1,5", 0, jet::err::kTypeMismatch},
        DelayCase{"1.2.3", 0, jet::err::kTypeMismatch}, DelayCase{"1e", 0, jet::err::kTypeMismatch},
        DelayCase{"e5", 0, jet::err::kTypeMismatch}, DelayCase{".", 0, jet::err::kTypeMismatch},
        DelayCase{"- 1", 0, jet::err::kTypeMismatch}, DelayCase{"1 2", 0, jet::err::kTypeMismatch},
        DelayCase{"2s", 0, jet::err::kTypeMismatch}, DelayCase{"0x10", 0, jet::err::kTypeMismatch},
        DelayCase{"inf", 0, jet::err::kTypeMismatch}, DelayCase{"nan", 0, jet::err::kTypeMismatch},
        DelayCase{"--1", 0, jet::err::kTypeMismatch},
        // Beyond single precision.
        DelayCase{"1e39", 0, jet::err::kOverflow}, DelayCase{"-1e39", 0, jet::err::kOverflow},
        DelayCase{"0.0001e43", 0, jet::err::kOverflow},
        DelayCase{std::string(41, '9'), 0, jet::err::kOverflow}));

}  // namespace
