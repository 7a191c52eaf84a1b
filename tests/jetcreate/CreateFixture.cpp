/*
 * Builds the table design that the create tests share: one column of each type the reader knows,
 * and five indexes with different flags. Also gives the path of the bwstool program, which several
 * tests run as a separate process.
 */
#include "CreateFixture.h"


namespace jetcreate {

jet::TableSpec allTypesSpec(const std::string& name)
{
    using jet::ColumnType;
    jet::TableSpec t;
    t.name = name;
    // The initializers are positional: name, type, size, autonumber, compressed, then precision
    // and scale. ID is the autonumber column, and the second false turns compression off for
    // Plain.
    t.columns = {
        {"ID", ColumnType::Long, 0, true},  {"Flag", ColumnType::Boolean},   {"B", ColumnType::Byte},
        {"I", ColumnType::Integer},         {"L", ColumnType::Long},         {"C", ColumnType::Currency},
        {"S", ColumnType::Single},          {"D", ColumnType::Double},       {"T", ColumnType::DateTime},
        {"Bin", ColumnType::Binary, 16},    {"Txt", ColumnType::Text, 40},   {"Plain", ColumnType::Text, 10, false, false},
        {"Ole", ColumnType::Ole},           {"M", ColumnType::Memo},         {"G", ColumnType::Guid},
        {"Dec", ColumnType::Decimal, 0, false, true, 10, 2},
    };
    // Index fields are name, columns, primary key, unique, ignore nulls and required. A column
    // given false sorts descending.
    t.indexes = {
        {"PrimaryKey", {{"ID"}}, true},
        {"TxtL", {{"Txt"}, {"L", false}}, false, true},
        {"D", {{"D"}}},
        {"FlagT", {{"Flag"}, {"T", false}}, false, false, true},
        {"C", {{"C"}}, false, false, false, true},
    };
    return t;
}

// KORVEX_BIN_DIR is fixed at build time, so the tests run the bwstool that was built with them.
std::string bwstool() { return std::string(KORVEX_BIN_DIR) + "/bwstool"; }

}  // namespace jetcreate
