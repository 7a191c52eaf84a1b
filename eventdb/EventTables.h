#pragma once
// The tables and fields of the event file and the player database that Korvex
// reads and writes, spelled as Korvex has always spelled them. The engine
// matches names without regard to case, so the lower-case spellings of some
// ReceivedData fields reach the same columns the scoring program created.

namespace korvex::tables {

namespace section {
inline constexpr const char* kTable = "Section";
inline constexpr const char* kId = "ID";
inline constexpr const char* kLetter = "Letter";
inline constexpr const char* kTables = "Tables";
}  // namespace section

namespace roundData {
inline constexpr const char* kTable = "RoundData";
inline constexpr const char* kSection = "Section";
inline constexpr const char* kTableNumber = "Table";
inline constexpr const char* kRound = "Round";
inline constexpr const char* kNsPair = "NSPair";
inline constexpr const char* kEwPair = "EWPair";
inline constexpr const char* kLowBoard = "LowBoard";
inline constexpr const char* kHighBoard = "HighBoard";
}  // namespace roundData

namespace settings {
inline constexpr const char* kTable = "Settings";
inline constexpr const char* kNameSource = "BM2NameSource";
}  // namespace settings

namespace tablesTable {
inline constexpr const char* kTable = "Tables";
inline constexpr const char* kUpdateFromRound = "UpdateFromRound";
}  // namespace tablesTable

namespace playerNames {
inline constexpr const char* kTable = "PlayerNames";
inline constexpr const char* kId = "ID";
}  // namespace playerNames

namespace playerNumbers {
inline constexpr const char* kTable = "PlayerNumbers";
inline constexpr const char* kSection = "Section";
inline constexpr const char* kTableNumber = "Table";
inline constexpr const char* kNumber = "Number";
inline constexpr const char* kProcessed = "Processed";
}  // namespace playerNumbers

namespace receivedData {
inline constexpr const char* kTable = "ReceivedData";
inline constexpr const char* kSection = "Section";
inline constexpr const char* kTableNumber = "Table";
inline constexpr const char* kRound = "Round";
inline constexpr const char* kBoard = "Board";
inline constexpr const char* kPairNs = "pairns";
inline constexpr const char* kPairEw = "pairew";
inline constexpr const char* kDeclarer = "Declarer";
inline constexpr const char* kDirection = "NS/EW";
inline constexpr const char* kContract = "Contract";
inline constexpr const char* kResult = "Result";
inline constexpr const char* kLeadCard = "leadcard";
inline constexpr const char* kRemarks = "remarks";
inline constexpr const char* kDateLog = "DateLog";
inline constexpr const char* kTimeLog = "TimeLog";
inline constexpr const char* kFlags[] = {"Processed", "Processed1", "Processed2",
                                         "Processed3", "Processed4", "Erased"};
}  // namespace receivedData

// The player database in the program's folder (the existence test matches the
// name without regard to case).
namespace playerDatabase {
inline constexpr const char* kFileName = "BMPlayerDB.mdb";
inline constexpr const char* kTable = "PlayerNameDatabase";
inline constexpr const char* kId = "ID";
}  // namespace playerDatabase

}  // namespace korvex::tables
