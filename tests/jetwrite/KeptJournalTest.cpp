// A handle keeps its journal open from one Update to the next. Another
// program may remove the journal (after recovering) and another may start a
// new one under the same name: the next record must go into the
// journal the name now leads to, or a crash would leave it where recovery
// never looks.

#include "WriteFixture.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/io/DiskFile.h"
#include "jet/io/FilePageSource.h"
#include "jet/io/Journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

using jetwrite::TempCopy;

void addRow(jet::Recordset& rs, std::int32_t section)
{
    rs.addNew();
    rs.setField("Section", jet::Value::int32(section));
    rs.update();
}

std::size_t recordsIn(const std::string& journal)
{
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const jet::PosixFile file(fd, journal, true);
    return jet::readJournal(file).records.size();
}

TEST(KeptJournal, ARemovedAndRecreatedJournalIsTheOneWrittenNext)
{
    TempCopy file("event-numeric.bws");
    const std::string journal = file.path() + jet::FilePageSource::kJournalSuffix;
    jet::Connection mine = jet::Connection::open(file.path());
    jet::Recordset rs = mine.openRecordset("ReceivedData");
    addRow(rs, 1);
    ASSERT_EQ(recordsIn(journal), 1u);

    // What another program does once it has put a journal's pages back (or
    // found nothing to put back): the journal goes.
    std::filesystem::remove(journal);

    jet::Connection third = jet::Connection::open(file.path());
    jet::Recordset thirds = third.openRecordset("ReceivedData");
    addRow(thirds, 3);  // a new journal under the old name
    ASSERT_EQ(recordsIn(journal), 1u);

    addRow(rs, 4);
    EXPECT_EQ(recordsIn(journal), 2u);  // not into the file that was removed
    addRow(rs, 5);
    EXPECT_EQ(recordsIn(journal), 3u);
    EXPECT_EQ(jet::checkDatabase(mine.database()), std::vector<std::string>{});
}

}  // namespace
