// setField converts the caller's value to the column's type; what does not
// fit is refused with the file left byte for byte as it was.

#include "WriteFixture.h"

#include "jet/Connection.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using jetwrite::TempCopy;

// One setField attempt on a new row: error 0 means the value is stored and read back as stored;
// otherwise setField or update must throw that error number.
struct Case {
    const char* name;
    const char* field;  // of ReceivedData in event-numeric.bws
    std::function<void(jet::Recordset&, const char*)> set;
    jet::Value stored;  // what the column then holds (unused when refused)
    int error;          // 0 when accepted
};

auto value(jet::Value v)
{
    return [v](jet::Recordset& rs, const char* f) { rs.setField(f, v); };
}
auto date(int y, int m, int d)
{
    return [=](jet::Recordset& rs, const char* f) { rs.setField(f, jet::DateOnly{y, m, d}); };
}
auto time(int h, int m, int s)
{
    return [=](jet::Recordset& rs, const char* f) { rs.setField(f, jet::TimeOfDay{h, m, s}); };
}

// Worked values: 2.5 becomes 2 because halves round to even; 18:00 is 18/24 = 0.75 of a day;
// 2024-03-15 is 8766 + 74 = 8840 days after 2000-01-01, matching 45366 - 36526; 3000000000 is
// above the long limit 2147483647; 2023 is not a leap year; NS/EW takes two characters, so "NSE"
// is refused.
const Case kCases[] = {
    {"text to long", "Section", value(jet::Value::text("12")), jet::Value::int32(12), 0},
    {"padded text to long", "Section", value(jet::Value::text(" 7 ")), jet::Value::int32(7), 0},
    {"int16 to long", "Section", value(jet::Value::int16(-5)), jet::Value::int32(-5), 0},
    {"half rounds to even", "Table", value(jet::Value::dbl(2.5)), jet::Value::int32(2), 0},
    {"byte to long", "Round", value(jet::Value::byte(200)), jet::Value::int32(200), 0},
    {"int16 to text", "Contract", value(jet::Value::int16(12)), jet::Value::text("12"), 0},
    {"int32 to text", "Contract", value(jet::Value::int32(-1234567)), jet::Value::text("-1234567"), 0},
    {"text fits exactly", "NS/EW", value(jet::Value::text("NS")), jet::Value::text("NS"), 0},
    {"date", "DateLog", date(2024, 3, 15), jet::Value::dateTime(45366.0), 0},
    {"time of day", "TimeLog", time(18, 0, 0), jet::Value::dateTime(0.75), 0},
    {"date text", "DateLog", value(jet::Value::text("2000-01-01")), jet::Value::dateTime(36526.0), 0},
    {"yes/no from bool", "Processed", value(jet::Value::boolean(true)), jet::Value::boolean(true), 0},
    {"yes/no from text", "Processed", value(jet::Value::text("True")), jet::Value::boolean(true), 0},
    {"yes/no from zero", "Processed", value(jet::Value::int32(0)), jet::Value::boolean(false), 0},
    {"not a number", "Section", value(jet::Value::text("abc")), {}, jet::err::kTypeMismatch},
    {"empty text to long", "Section", value(jet::Value::text("")), {}, jet::err::kTypeMismatch},
    {"too large for long", "Section", value(jet::Value::text("3000000000")), {}, jet::err::kOverflow},
    {"text too long", "NS/EW", value(jet::Value::text("NSE")), {}, jet::err::kFieldTooSmall},
    {"not a date", "DateLog", value(jet::Value::text("yesterday")), {}, jet::err::kTypeMismatch},
    {"no such day", "DateLog", date(2023, 2, 29), {}, jet::err::kOverflow},
    {"no such time", "TimeLog", time(24, 0, 0), {}, jet::err::kOverflow},
    {"null yes/no", "Processed", value(jet::Value::null()), {}, jet::err::kInvalidUseOfNull},
    {"binary to long", "Section", value(jet::Value::binary({1, 2})), {}, jet::err::kTypeMismatch},
    {"autonumber given to a new row", "ID", value(jet::Value::int32(5)), jet::Value::int32(5), 0},
    {"no such field", "Nope", value(jet::Value::int32(5)), {}, jet::err::kNoSuchField},
};

class Conversion : public ::testing::TestWithParam<Case> {};

TEST_P(Conversion, StoresTheColumnsTypeOrRefusesWithNothingWritten)
{
    const Case& c = GetParam();
    // Each case gets a fresh copy whose ReceivedData holds no rows, so the cursor's first row is
    // the one just added.
    TempCopy file("event-numeric.bws");
    const auto before = jetwrite::fileBytes(file.path());
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("ReceivedData");
    rs.addNew();
    if (c.error != 0) {
        // setField and update share one try because a refusal may come from either; cancelUpdate
        // then drops the unfinished row before the file is compared.
        try {
            c.set(rs, c.field);
            rs.update();
            FAIL() << "accepted";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), c.error) << e.description();
        }
        rs.cancelUpdate();
        EXPECT_EQ(jetwrite::fileBytes(file.path()), before);
        return;
    }
    c.set(rs, c.field);
    rs.update();
    jet::Cursor cursor = db.database().openCursor("ReceivedData");
    ASSERT_FALSE(cursor.atEnd());
    const jet::Value got = cursor.field(c.field);
    // Dates are doubles counting days, compared within 1e-9 to absorb rounding.
    if (c.stored.type() == jet::ValueType::DateTime)
        EXPECT_NEAR(got.asDateTime().days, c.stored.asDateTime().days, 1e-9);
    else
        EXPECT_EQ(got, c.stored);
}

// A new row may bring its AutoNumber (and the counter moves past it); an
// existing row keeps its number.
TEST(Conversion, AnAutoNumberIsGivenOnlyToANewRow)
{
    TempCopy file("event-numeric.bws");
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("ReceivedData");
    rs.addNew();
    // The row brings ID 40, so the counter moves past it and the next new row gets 41.
    rs.setField("ID", jet::Value::int32(40));
    rs.update();
    rs.addNew();
    rs.update();
    std::vector<std::int64_t> ids;
    for (jet::Cursor cursor = db.database().openCursor("ReceivedData"); !cursor.atEnd(); cursor.moveNext())
        ids.push_back(cursor.field("ID").asInteger());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{40, 41}));

    const auto before = jetwrite::fileBytes(file.path());
    jet::Recordset first = db.openRecordset("ReceivedData");
    first.edit();
    try {
        // The refusal comes from setField itself, before any update is attempted.
        first.setField("ID", jet::Value::int32(7));
        ADD_FAILURE() << "an existing row's AutoNumber was changed";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kFieldNotUpdatable) << e.description();
    }
    first.cancelUpdate();
    EXPECT_EQ(jetwrite::fileBytes(file.path()), before);
}

// Test names allow only letters, digits and underscores, so "text to long" becomes "text_to_long".
INSTANTIATE_TEST_SUITE_P(Cases, Conversion, ::testing::ValuesIn(kCases), [](const auto& param) {
    std::string n = param.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

}  // namespace
