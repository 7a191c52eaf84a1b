// Column properties kept in MSysObjects decide what a new row holds where the
// caller set nothing: DefaultValue, and Required (no Null).

#include "WriteFixture.h"
#include "support/MdbTools.h"

#include "jet/CalendarValue.h"
#include "jet/Check.h"
#include "jet/table/ColumnProperties.h"
#include "jet/Connection.h"

#include "PropertyBlob.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using jetwrite::TempCopy;

using jetwrite::Property;
using jetwrite::propertyBlob;
using jetwrite::ucs2;

TEST(ColumnProperties, DefaultExpressions)
{
    // Date() must give a whole number of days; the Date() case below is compared against this
    // value.
    const double today = jet::evaluateDefault("Date()")->asDateTime().days;
    EXPECT_EQ(today, static_cast<double>(static_cast<long>(today)));
    struct Case {
        const char* expression;
        std::optional<jet::Value> value;
    };
    // Numeric text yields a double, a leading = is dropped, text in either kind of quotes loses
    // them with '' read as ', and padded words are trimmed; DateAdd and the empty expression give
    // no value.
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
    // One blob holds defaults for Round, Remarks and DateLog, plus a property on Contract that
    // readColumnProperties reports as required.
    const jet::Blob blob = propertyBlob({
        {"Round", 1, 0x0A, ucs2("7")},
        {"Remarks", 1, 0x0A, ucs2("\"none\"")},
        {"DateLog", 1, 0x0A, ucs2("Date()")},
        {"Contract", 0, 0x01, {0xFF}},
    });
    {
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset objects = db.openRecordset("MSysObjects");
        // Walks MSysObjects to the ReceivedData row, whose LvProp then takes the blob.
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
        // Properties are keyed by the lowercase column name.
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
    // Only Section is set here, so Round, Remarks and DateLog take their defaults.
    rs.update();
    {
        jet::Cursor c = db.database().openCursor("ReceivedData");
        EXPECT_EQ(c.field("Round").toInt32(), 2);
        c.moveNext();
        EXPECT_EQ(c.field("Round").toInt32(), 7);
        EXPECT_EQ(c.field("Remarks").toText(), "none");
        // With nothing set, the required Contract holds empty text rather than Null, so this
        // insert was accepted.
        EXPECT_EQ(c.field("Contract"), jet::Value::text(""));
        // Checked within one day because the row may have been written just before midnight.
        EXPECT_NEAR(c.field("DateLog").asDateTime().days, jet::evaluateDefault("Date()")->asDateTime().days, 1.0);
        EXPECT_TRUE(c.field("TimeLog").isNull());
    }
    const auto before = jetwrite::fileBytes(file.path());
    // A fresh recordset sits on the first row, whose Contract is then set to Null.
    jet::Recordset again = db.openRecordset("ReceivedData");
    again.edit();
    again.setField("Contract", jet::Value::null());
    try {
        again.update();
        ADD_FAILURE() << "a required field took Null";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kRequiredNull);
    }
    // The refused update leaves every byte of the file as it was.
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
