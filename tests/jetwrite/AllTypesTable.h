#pragma once
// A table with a column of every type the engine writes, made for tests by
// rewriting the definition of the Settings table in a private copy of
// event-numeric.bws (its rows dropped, its pages and usage maps kept; the
// memo and OLE columns get usage maps of their own). The
// reference files hold no Byte, Currency, Single, Double, Memo, OLE, Binary
// or GUID column, so this is the only way to reach them.
//
// Columns, in column order: ID (AutoNumber Long), B Byte, I Integer, L Long,
// C Currency, S Single, D Double, T Date/Time, Y Yes/No, G GUID, Txt Text(20),
// M Memo, O OLE, Bin Binary(16).

#include <string>

namespace jetwrite {

inline constexpr const char* kAllTypesTable = "Settings";
void makeAllTypesTable(const std::string& path);

}  // namespace jetwrite
