/*
 * Describes an event file's seven tables in two layouts, and the player database's one table, as
 * specs for jet::createTable. Small helpers turn a column name into a ColumnSpec of one type and
 * build index specs. numericLayout keys sections by Long. textLayout uses the same table, column
 * and index names, with some types changed: Section keys become Text(4), PlayerNumbers.Number
 * becomes Long and Tables.UpdateFromRound becomes Long. It also lists tables, columns and indexes
 * in another order and turns compression off everywhere. eventTables picks one layout, and
 * makeEvent creates the tables in the returned order.
 */
#include "tools/eventmaker/EventTables.h"

namespace korvex::maker {

namespace {

using jet::ColumnType;

jet::ColumnSpec longCol(const char* name) { return {name, ColumnType::Long}; }
jet::ColumnSpec intCol(const char* name) { return {name, ColumnType::Integer}; }
jet::ColumnSpec yesNo(const char* name) { return {name, ColumnType::Boolean}; }
jet::ColumnSpec dateCol(const char* name) { return {name, ColumnType::DateTime}; }
// The third field holds the size given for Text columns, and the remaining fields keep their
// defaults.
jet::ColumnSpec textCol(const char* name, std::uint16_t chars) { return {name, ColumnType::Text, chars}; }
// A Long column with size 0 and the autonumber flag set; both ReceivedData layouts use it for ID.
jet::ColumnSpec autoNumber(const char* name) { return {name, ColumnType::Long, 0, true}; }

// The primary-key flag is false; SectionTable is the only event index that passes unique as true.
jet::IndexSpec index(const char* name, std::vector<jet::IndexColumnSpec> columns, bool unique = false)
{
    return {name, std::move(columns), false, unique};
}

// Always named "PrimaryKey", with the primary-key flag set and the unique field at its default;
// schema still lists such an index as unique.
jet::IndexSpec primaryKey(std::vector<jet::IndexColumnSpec> columns) { return {"PrimaryKey", std::move(columns), true}; }

// Compression stays at the ColumnSpec default for every column here.
std::vector<jet::TableSpec> numericLayout()
{
    // Creation order: Section, Tables, RoundData, Settings, PlayerNames, PlayerNumbers,
    // ReceivedData. Settings has no index, and the PlayerNames index on ID is not unique.
    return {
        {"Section", {longCol("ID"), textCol("Letter", 2), intCol("Tables"), intCol("MissingPair")},
         {primaryKey({{"ID"}})}},
        {"Tables",
         {longCol("Section"), longCol("Table"), longCol("ComputerID"), intCol("Status"), intCol("LogOnOff"),
          intCol("UpdateFromRound"), intCol("CurrentRound"), intCol("CurrentBoard"), longCol("GroupID")},
         {index("SectionTable", {{"Section"}, {"Table"}}, true)}},
        {"RoundData",
         {longCol("Section"), longCol("Table"), longCol("Round"), longCol("NSPair"), longCol("EWPair"),
          longCol("LowBoard"), longCol("HighBoard"), textCol("CustomBoards", 255)},
         {index("SectionTableRound", {{"Section"}, {"Table"}, {"Round"}})}},
        {"Settings",
         {yesNo("ShowResults"), yesNo("ShowOwnResult"), yesNo("LeadCard"), intCol("BM2NameSource"),
          yesNo("MemberNumbers")},
         {}},
        {"PlayerNames", {longCol("ID"), textCol("Name", 18), textCol("strID", 18)}, {index("ID", {{"ID"}})}},
        {"PlayerNumbers",
         {longCol("Section"), longCol("Table"), textCol("Direction", 2), textCol("Number", 18), textCol("Name", 18),
          yesNo("Updated"), dateCol("TimeLog"), yesNo("Processed"), longCol("Round")},
         {primaryKey({{"Section"}, {"Table"}, {"Direction"}})}},
        {"ReceivedData",
         {autoNumber("ID"), longCol("Section"), longCol("Table"), longCol("Round"), longCol("Board"),
          longCol("PairNS"), longCol("PairEW"), longCol("Declarer"), textCol("NS/EW", 2), textCol("Contract", 10),
          textCol("Result", 10), textCol("LeadCard", 10), textCol("Remarks", 255), dateCol("DateLog"),
          dateCol("TimeLog"), yesNo("Processed"), yesNo("Processed1"), yesNo("Processed2"), yesNo("Processed3"),
          yesNo("Processed4"), yesNo("Erased")},
         {primaryKey({{"ID"}}), index("SectionTableRoundBoard", {{"Section"}, {"Table"}, {"Round"}, {"Board"}})}},
    };
}

std::vector<jet::TableSpec> textLayout()
{
    // Creation order here: Settings, ReceivedData, PlayerNumbers, PlayerNames, RoundData, Tables,
    // Section; ReceivedData lists its primary key after its other index.
    std::vector<jet::TableSpec> tables = {
        {"Settings",
         {intCol("BM2NameSource"), yesNo("MemberNumbers"), yesNo("LeadCard"), yesNo("ShowOwnResult"),
          yesNo("ShowResults")},
         {}},
        {"ReceivedData",
         {textCol("Section", 4), longCol("Table"), longCol("Round"), longCol("Board"), autoNumber("ID"),
          longCol("PairNS"), longCol("PairEW"), longCol("Declarer"), textCol("NS/EW", 2), textCol("Contract", 10),
          textCol("Result", 10), textCol("LeadCard", 10), textCol("Remarks", 255), dateCol("DateLog"),
          dateCol("TimeLog"), yesNo("Erased"), yesNo("Processed4"), yesNo("Processed3"), yesNo("Processed2"),
          yesNo("Processed1"), yesNo("Processed")},
         {index("SectionTableRoundBoard", {{"Section"}, {"Table"}, {"Round"}, {"Board"}}), primaryKey({{"ID"}})}},
        {"PlayerNumbers",
         {textCol("Direction", 2), longCol("Table"), textCol("Section", 4), longCol("Round"), longCol("Number"),
          textCol("Name", 18), yesNo("Processed"), dateCol("TimeLog"), yesNo("Updated")},
         {primaryKey({{"Section"}, {"Table"}, {"Direction"}})}},
        {"PlayerNames", {textCol("strID", 18), textCol("Name", 18), longCol("ID")}, {index("ID", {{"ID"}})}},
        {"RoundData",
         {longCol("Round"), textCol("Section", 4), longCol("Table"), longCol("EWPair"), longCol("NSPair"),
          longCol("HighBoard"), longCol("LowBoard"), textCol("CustomBoards", 255)},
         {index("SectionTableRound", {{"Section"}, {"Table"}, {"Round"}})}},
        {"Tables",
         {longCol("Table"), textCol("Section", 4), intCol("Status"), longCol("ComputerID"),
          longCol("UpdateFromRound"), intCol("LogOnOff"), intCol("CurrentBoard"), intCol("CurrentRound"),
          longCol("GroupID")},
         {index("SectionTable", {{"Section"}, {"Table"}}, true)}},
        {"Section", {textCol("Letter", 2), intCol("Tables"), textCol("ID", 4), intCol("MissingPair")},
         {primaryKey({{"ID"}})}},
    };
    // Set after the list is built, so no single column spec has to carry it.
    for (jet::TableSpec& t : tables)
        for (jet::ColumnSpec& c : t.columns)
            c.compressed = false;
    return tables;
}

}  // namespace

// Builds a new vector on each call; callers may change it freely.
std::vector<jet::TableSpec> eventTables(bool textIdentifiers)
{
    return textIdentifiers ? textLayout() : numericLayout();
}

// The index on ID is named "ID" rather than PrimaryKey and is unique, so each row needs its own
// ID.
jet::TableSpec playerDatabaseTable()
{
    return {"PlayerNameDatabase",
            {longCol("ID"), textCol("Name", 40), textCol("Club", 40), textCol("Grade", 4), dateCol("Joined")},
            {index("ID", {{"ID"}}, true)}};
}

}  // namespace korvex::maker
