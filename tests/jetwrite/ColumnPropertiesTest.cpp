// Column properties kept in MSysObjects decide what a new row holds where the
// caller set nothing: DefaultValue, and Required (no Null).

#include "WriteFixture.h"
#include "support/MdbTools.h"

#include "jet/CalendarValue.h"
#include "jet/Check.h"
#include "jet/table/ColumnProperties.h"
#include "jet/Connection.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using jetwrite::TempCopy;

void add16(jet::Blob& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void add32(jet::Blob& b, std::uint32_t v)
{
    add16(b, static_cast<std::uint16_t>(v));
    add16(b, static_cast<std::uint16_t>(v >> 16));
}
jet::Blob ucs2(const std::string& ascii)
{
    jet::Blob b;
    for (char c : ascii)
        add16(b, static_cast<std::uint8_t>(c));
    return b;
}

struct Property {
    const char* column;
    std::uint16_t name;  // index into {"Required", "DefaultValue"}
    std::uint8_t type;
    jet::Blob value;
};

// An LvProp blob as Access lays it out.
jet::Blob propertyBlob(const std::vector<Property>& properties)
{
    jet::Blob blob = {'M', 'R', '2', 0};
    jet::Blob names;
    for (const char* n : {"Required", "DefaultValue"}) {
        const jet::Blob u = ucs2(n);
        add16(names, static_cast<std::uint16_t>(u.size()));
        names.insert(names.end(), u.begin(), u.end());
    }
    add32(blob, static_cast<std::uint32_t>(6 + names.size()));
    add16(blob, 0x80);
    blob.insert(blob.end(), names.begin(), names.end());
    for (const Property& p : properties) {
        const jet::Blob name = ucs2(p.column);
        jet::Blob body;
        add32(body, static_cast<std::uint32_t>(6 + name.size()));
        add16(body, static_cast<std::uint16_t>(name.size()));
        body.insert(body.end(), name.begin(), name.end());
        add16(body, static_cast<std::uint16_t>(8 + p.value.size()));
        body.push_back(0);
        body.push_back(p.type);
        add16(body, p.name);
        add16(body, static_cast<std::uint16_t>(p.value.size()));
        body.insert(body.end(), p.value.begin(), p.value.end());
        add32(blob, static_cast<std::uint32_t>(6 + body.size()));
        add16(blob, 0x01);
        blob.insert(blob.end(), body.begin(), body.end());
    }
    return blob;
}

TEST(ColumnProperties, DefaultExpressions)
{
    const double today = jet::evaluateDefault("Date()")->asDateTime().days;
    EXPECT_EQ(today, static_cast<double>(static_cast<long>(today)));
    struct Case {
        const char* expression;
        std::optional<jet::Value> value;
    };
    const Case cases[] = {
        {"0", jet::Value::dbl(0)},
        {"=-1.5", jet::Value::dbl(-1.5)},
        {"\"none\"", jet::Value::text("none")},
        {"'it''s'", jet::Value::text("it's")},
        {"No", jet::Value::boolean(false)},
        {" True ", jet::Value::boolean(true)},
        {"Date()", jet::Value::dateTime(today)},
        {"DateAdd(\"d\",1,Date())", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jet::evaluateDefault(c.expression), c.value) << c.expression;
}

TEST(ColumnProperties, DefaultsAndRequiredShapeNewRows)
{
    TempCopy file("event-numeric.bws");
    const jet::Blob blob = propertyBlob({
        {"Round", 1, 0x0A, ucs2("7")},
        {"Remarks", 1, 0x0A, ucs2("\"none\"")},
        {"DateLog", 1, 0x0A, ucs2("Date()")},
        {"Contract", 0, 0x01, {0xFF}},
    });
    {
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset objects = db.openRecordset("MSysObjects");
        for (; !objects.atEnd(); objects.moveNext())
            if (objects.field("Name").toText() == "ReceivedData")
                break;
        ASSERT_FALSE(objects.atEnd());
        objects.edit();
        objects.setField("LvProp", jet::Value::binary(blob));
        objects.update();
    }
    {
        jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
        const auto props = jet::readColumnProperties(db, "ReceivedData");
        ASSERT_EQ(props.size(), 4u);
        EXPECT_TRUE(props.at("contract").required);
        EXPECT_EQ(props.at("remarks").defaultValue, "\"none\"");
    }

    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("ReceivedData");
    rs.addNew();
    rs.setField("Section", jet::Value::int32(1));
    rs.setField("Round", jet::Value::int32(2));  // set: the default does not apply
    rs.update();
    rs.addNew();
    rs.setField("Section", jet::Value::int32(1));
    rs.update();
    {
        jet::Cursor c = db.database().openCursor("ReceivedData");
        EXPECT_EQ(c.field("Round").toInt32(), 2);
        c.moveNext();
        EXPECT_EQ(c.field("Round").toInt32(), 7);
        EXPECT_EQ(c.field("Remarks").toText(), "none");
        EXPECT_EQ(c.field("Contract"), jet::Value::text(""));
        EXPECT_NEAR(c.field("DateLog").asDateTime().days, jet::evaluateDefault("Date()")->asDateTime().days, 1.0);
        EXPECT_TRUE(c.field("TimeLog").isNull());
    }
    const auto before = jetwrite::fileBytes(file.path());
    jet::Recordset again = db.openRecordset("ReceivedData");
    again.edit();
    again.setField("Contract", jet::Value::null());
    try {
        again.update();
        ADD_FAILURE() << "a required field took Null";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kRequiredNull);
    }
    EXPECT_EQ(jetwrite::fileBytes(file.path()), before);
    EXPECT_EQ(jet::checkDatabase(db.database()), std::vector<std::string>{});

    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    // mdbtools reads the same properties from the blob written through the engine.
    const std::string shown = korvex::test::runCommand("mdb-prop '" + file.path() + "' ReceivedData 2>&1");
    EXPECT_NE(shown.find("DefaultValue: \"none\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("Required: yes"), std::string::npos) << shown;
}

}  // namespace
