/*
 * Keeps process-wide lists of raw Recordset and Connection pointers, which objects add and remove
 * themselves from, so that closeEverything can close them in order and the counts can be taken.
 * The lists own nothing and take no lock. A pointer must leave its list before its object is
 * destroyed, since closeEverything dereferences every entry.
 */
#include "jet/OpenObjects.h"

#include "jet/Connection.h"
#include "jet/Recordset.h"

#include <algorithm>
#include <vector>

namespace jet {

namespace {

// Function-local statics are built on first use, so they do not depend on the order in which files
// are initialised.
std::vector<Recordset*>& recordsets()
{
    static std::vector<Recordset*> list;
    return list;
}
std::vector<Connection*>& connections()
{
    static std::vector<Connection*> list;
    return list;
}

template <typename T>
void erase(std::vector<T*>& list, T* item)
{
    // Removes every occurrence of the pointer, so an object added twice leaves in one call.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

namespace openobjects {
void add(Recordset* r) { recordsets().push_back(r); }
void remove(Recordset* r) { erase(recordsets(), r); }
void add(Connection* c) { connections().push_back(c); }
void remove(Connection* c) { erase(connections(), c); }
}  // namespace openobjects

void closeEverything()
{
    // Copies: closing may change the lists.
    for (Recordset* r : std::vector<Recordset*>(recordsets())) {
        // Each close failure is swallowed, so one failing object does not keep the rest open.
        try {
            r->close();
        } catch (...) {
        }
    }
    for (Connection* c : std::vector<Connection*>(connections())) {
        try {
            c->close();
        } catch (...) {
        }
    }
    // The files written are flushed and their journals removed, so that a
    // program that ends leaves nothing beside them.
    finishJournals();
}

int openRecordsetCount()
{
    // Counts only objects whose isOpen holds; closed objects stay listed until destroyed.
    return static_cast<int>(std::count_if(recordsets().begin(), recordsets().end(),
                                          [](const Recordset* r) { return r->isOpen(); }));
}

int openConnectionCount()
{
    return static_cast<int>(std::count_if(connections().begin(), connections().end(),
                                          [](const Connection* c) { return c->isOpen(); }));
}

}  // namespace jet
