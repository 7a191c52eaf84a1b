// The catalog: user tables in catalog order, found by name without regard to case.

#include "FixturePatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

TEST(CatalogTest, ListsUserTablesInCatalogOrder)
{
    // The two event files hold the same seven tables in different orders, so the listing follows
    // each file's catalog rather than any sorting.
    EXPECT_THAT(jettest::FixturePatch("event-numeric.bws").open().tableNames(),
                ElementsAre("Section", "Tables", "RoundData", "Settings", "PlayerNames", "PlayerNumbers",
                            "ReceivedData"));
    EXPECT_THAT(jettest::FixturePatch("event-text.bws").open().tableNames(),
                ElementsAre("Settings", "ReceivedData", "PlayerNumbers", "PlayerNames", "RoundData", "Tables",
                            "Section"));
    // The player database holds a single user table.
    EXPECT_THAT(jettest::FixturePatch("BMPlayerDB.mdb").open().tableNames(), ElementsAre("PlayerNameDatabase"));
}

TEST(CatalogTest, FindsTablesWithoutRegardToCase)
{
    jet::Database db = jettest::FixturePatch("event-numeric.bws").open();
    // Any case of the name finds the table, and the definition reports the name as stored.
    for (const char* name : {"roundData", "ROUNDDATA", "rounddata"})
        EXPECT_EQ(db.tableDef(name)->name(), "RoundData") << name;
    EXPECT_EQ(db.openCursor("playernames").tableDef().name(), "PlayerNames");
}

TEST(CatalogTest, SystemTablesAreHiddenButReadable)
{
    jet::Database db = jettest::FixturePatch("event-numeric.bws").open();
    const auto names = db.tableNames();
    // MSysObjects is left out of the listing, yet tableDef still finds it by name.
    EXPECT_EQ(std::count(names.begin(), names.end(), "MSysObjects"), 0);
    EXPECT_GT(db.tableDef("MSysObjects")->columns().size(), 10u);
}

TEST(CatalogTest, UnknownTableIs3078)
{
    jet::Database db = jettest::FixturePatch("event-numeric.bws").open();
    // An empty name and a name that differs only by a space are both unknown: matching ignores
    // case, not spacing.
    for (const char* name : {"NoSuchTable", "", "Round Data"}) {
        try {
            db.openCursor(name);
            // Reaching this line means openCursor accepted the name.
            ADD_FAILURE() << name;
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kNoSuchTable);
        }
    }
}

}  // namespace
