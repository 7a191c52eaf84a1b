/*
 * The journal lives until removeJournal, and callers get references to it.
 */
#include "jet/io/MemoryStorage.h"

namespace jet {

std::unique_ptr<DiskFile> MemoryStorage::openJournal(bool create)
{
    if (!m_journal && !create)
        return nullptr;
    if (!m_journal)
        m_journal = std::make_unique<MemoryFile>();
    return std::make_unique<DiskFileRef>(*m_journal);
}

}  // namespace jet
