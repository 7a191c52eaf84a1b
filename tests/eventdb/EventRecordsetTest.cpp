// Field names reach the table's columns without regard to case, row after
// row of one recordset (whose definition is read again at every update), and
// a name that is no field stays an error however often it is asked for.

#include <gtest/gtest.h>

#include "eventdb/EventDatabase.h"
#include "support/TableRows.h"
#include "support/TempCopy.h"

#include <map>
#include <string>

namespace korvex {
namespace {

TEST(EventRecordset, FieldNamesInAnyCaseReachTheSameColumnOnEveryRow)
{
    test::TempCopy copy("event-text.bws");
    const std::size_t before = test::tableRows(copy.path(), "ReceivedData").size();
    {
        EventDatabase db = EventDatabase::open(copy.path());
        EventRecordset rows = db.openRecordset("ReceivedData");
        const char* spellings[] = {"pairns", "PAIRNS", "PairNS", "pAiRnS"};
        for (std::int16_t i = 0; i < 4; ++i) {
            rows.addNew();
            rows.setField("Section", std::string("1"));
            rows.setField("table", std::uint8_t{1});
            rows.setField("round", std::uint8_t{1});
            rows.setField("board", static_cast<std::uint8_t>(200 + i));
            rows.setField(spellings[i], static_cast<std::int16_t>(100 + i));
            EXPECT_EQ(rows.field(spellings[(i + 1) % 4]).toInt16(), 100 + i);
            rows.update();
        }
    }
    const auto stored = test::tableRows(copy.path(), "ReceivedData");
    ASSERT_EQ(stored.size(), before + 4);
    std::map<std::string, std::string> pairByBoard;
    for (const auto& row : stored)
        pairByBoard[row.at("Board")] = row.at("PairNS");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pairByBoard["20" + std::to_string(i)], std::to_string(100 + i)) << "board 20" << i;
}

TEST(EventRecordset, ANameThatIsNoFieldFailsEveryTime)
{
    test::TempCopy copy("event-text.bws");
    EventDatabase db = EventDatabase::open(copy.path());
    EventRecordset rows = db.openRecordset("ReceivedData");
    rows.addNew();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            rows.setField("PairNorthSouth", std::int16_t{1});
            ADD_FAILURE() << "no error on attempt " << attempt;
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kNoSuchField);
            EXPECT_NE(e.description().find("PairNorthSouth"), std::string::npos) << e.description();
        }
    }
}

}  // namespace
}  // namespace korvex
