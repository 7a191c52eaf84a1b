#pragma once
// The process-wide list of open recordsets and connections, so that shutdown
// can close whatever a routine left open: recordsets first, then the
// databases they belong to.

namespace jet {

class Recordset;
class Connection;

namespace openobjects {
void add(Recordset* r);
void remove(Recordset* r);
void add(Connection* c);
void remove(Connection* c);
}  // namespace openobjects

// Closes every open recordset, then every open connection, then finishes
// the journals (below). Never throws.
void closeEverything();
// Flushes every file this process wrote and removes its journal: a
// program's last act, so that nothing is left beside the file. Never throws.
void finishJournals();
// How many are open (for tests and diagnostics).
int openRecordsetCount();
int openConnectionCount();

}  // namespace jet
