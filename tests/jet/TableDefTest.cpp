// Table definitions: column types and sizes, indexes, and definitions that
// run over several pages.

#include "FixturePatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using jet::ColumnType;

// Column names in definition order, for comparing the whole list at once.
std::vector<std::string> columnNames(const jet::TableDef& def)
{
    std::vector<std::string> names;
    for (const auto& c : def.columns())
        names.push_back(c.name);
    return names;
}

TEST(TableDefTest, ColumnsOfEveryTypeInTheReferenceFiles)
{
    jet::Database db = jettest::FixturePatch("event-numeric.bws").open();
    // length is the byte size recorded in the definition: four for Long, two for Integer, eight
    // for DateTime; fixed says whether the column lives in the fixed part of the row.
    struct Expect {
        const char* table;
        const char* column;
        ColumnType type;
        std::uint16_t length;
        bool fixed;
    };
    const Expect cases[] = {
        {"Section", "ID", ColumnType::Long, 4, true},
        {"Section", "Letter", ColumnType::Text, 4, false},
        {"Section", "Tables", ColumnType::Integer, 2, true},
        {"Settings", "ShowResults", ColumnType::Boolean, 1, true},
        {"PlayerNumbers", "TimeLog", ColumnType::DateTime, 8, true},
        {"RoundData", "CustomBoards", ColumnType::Text, 510, false},
        {"ReceivedData", "Remarks", ColumnType::Text, 510, false},
    };
    for (const Expect& e : cases) {
        const jet::Column* c = db.tableDef(e.table)->findColumn(e.column);
        ASSERT_NE(c, nullptr) << e.table << "." << e.column;
        EXPECT_EQ(c->type, e.type) << e.column;
        EXPECT_EQ(c->length, e.length) << e.column;
        EXPECT_EQ(c->isFixed(), e.fixed) << e.column;
    }
    const auto received = db.tableDef("ReceivedData");
    EXPECT_TRUE(received->findColumn("ID")->isAutoNumber());
    EXPECT_FALSE(received->findColumn("Section")->isAutoNumber());
    // Contract has the compressed-unicode flag in event-numeric but not in event-text, so the flag
    // must be read from each file's definition rather than inferred from the type.
    EXPECT_TRUE(received->findColumn("Contract")->compressedUnicode());
    EXPECT_FALSE(jettest::FixturePatch("event-text.bws").open().tableDef("ReceivedData")->findColumn("Contract")
                     ->compressedUnicode());
    // ElementsAre checks order, so this also pins the order of the columns in the definition.
    EXPECT_THAT(columnNames(*received),
                testing::ElementsAre("ID", "Section", "Table", "Round", "Board", "PairNS", "PairEW", "Declarer",
                                     "NS/EW", "Contract", "Result", "LeadCard", "Remarks", "DateLog", "TimeLog",
                                     "Processed", "Processed1", "Processed2", "Processed3", "Processed4", "Erased"));
}

// Describes an index as its name, then each column of the real index it points to marked +
// ascending or - descending, then pk and unique, e.g. "PrimaryKey: ID+ pk unique". at() throws if
// realIndex is out of range.
std::string describe(const jet::TableDef& def, const jet::Index& x)
{
    const jet::RealIndex& r = def.realIndexes().at(x.realIndex);
    std::string s = x.name + ":";
    for (const auto& c : r.columns)
        s += " " + c.columnName + (c.ascending ? "+" : "-");
    if (x.isPrimaryKey())
        s += " pk";
    if (r.flags & jet::idxflag::kUnique)
        s += " unique";
    return s;
}

TEST(TableDefTest, IndexesWithColumnsOrderAndFlags)
{
    jet::Database db = jettest::FixturePatch("event-numeric.bws").open();
    auto indexes = [&](const char* table) {
        const auto def = db.tableDef(table);
        std::vector<std::string> out;
        for (const auto& x : def->indexes())
            out.push_back(describe(*def, x));
        // Sorted so the expectation does not depend on the order in which indexes are stored.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_THAT(indexes("Section"), testing::ElementsAre("PrimaryKey: ID+ pk unique"));
    EXPECT_THAT(indexes("Tables"), testing::ElementsAre("SectionTable: Section+ Table+ unique"));
    EXPECT_THAT(indexes("RoundData"), testing::ElementsAre("SectionTableRound: Section+ Table+ Round+"));
    EXPECT_THAT(indexes("PlayerNames"), testing::ElementsAre("ID: ID+"));
    EXPECT_THAT(indexes("Settings"), testing::ElementsAre());
    EXPECT_THAT(indexes("ReceivedData"),
                testing::ElementsAre("PrimaryKey: ID+ pk unique", "SectionTableRoundBoard: Section+ Table+ Round+ Board+"));
    // Every real index's root page must lie past page 2, so a zero or unread root fails.
    for (const auto& r : db.tableDef("ReceivedData")->realIndexes())
        EXPECT_GT(r.rootPage, 2u);
}

TEST(TableDefTest, DefinitionOverSeveralPages)
{
    jettest::FixturePatch patch("event-numeric.bws");
    // Adding 40 columns turns the 9 of Tables into 49 and makes the definition run onto a second
    // page.
    patch.growDefinition("Tables", 40);
    jet::Database db = patch.open();
    const auto def = db.tableDef("Tables");
    ASSERT_GE(def->pages().size(), 2u);
    ASSERT_EQ(def->columns().size(), 49u);
    EXPECT_EQ(def->columns()[0].name, "Section");
    // Index 48 is the last of the 49 columns, so the added columns follow the originals.
    EXPECT_EQ(def->columns()[48].name, "Added column with a long name for a multi-page definition Nb");
    EXPECT_THAT(describe(*def, def->indexes().at(0)), "SectionTable: Section+ Table+ unique");

    // Rows written before the columns were added read them as null.
    jet::Cursor c = db.openCursor("Tables");
    int rows = 0;
    // rows counts as the cursor advances; each of the 8 rows keeps its ComputerID of 1 while an
    // added column reads null.
    for (; !c.atEnd(); c.moveNext(), ++rows) {
        EXPECT_EQ(c.field("ComputerID").toInt32(), 1);
        EXPECT_TRUE(c.field("Added column with a long name for a multi-page definition Ab").isNull());
    }
    EXPECT_EQ(rows, 8);
}

}  // namespace
