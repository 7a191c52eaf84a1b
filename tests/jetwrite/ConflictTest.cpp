#include <gtest/gtest.h>

#include "WriteFixture.h"
#include "jet/Connection.h"
#include "jet/Error.h"
#include "jet/Recordset.h"

namespace {

using jetwrite::fileBytes;

// The scoring program posts a request between our read and our clear: the
// clear must not wipe it.
TEST(EditConflict, AChangeByAnotherProgramSinceTheReadIsNotUndone)
{
    jetwrite::TempCopy copy("event-numeric.bws");
    jet::Connection ours = jet::Connection::open(copy.path());
    jet::Recordset poll = ours.openRecordset("Tables");
    EXPECT_EQ(poll.field("UpdateFromRound").toInt32(), 0);

    {
        jet::Connection theirs = jet::Connection::open(copy.path());
        jet::Recordset tables = theirs.openRecordset("Tables");
        tables.edit();
        tables.setField("UpdateFromRound", jet::Value::int16(5));
        tables.update();
    }
    const auto afterTheirs = fileBytes(copy.path());

    poll.edit();
    poll.setField("UpdateFromRound", jet::Value::int16(0));
    try {
        poll.update();
        FAIL() << "the stale edit was written";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kWriteConflict);
    }
    EXPECT_EQ(fileBytes(copy.path()), afterTheirs) << "nothing was written";

    // Our own stored edits are no conflict: edit the same row twice in a row.
    jet::Recordset again = ours.openRecordset("Tables");
    for (int round : {7, 0}) {
        again.edit();
        again.setField("UpdateFromRound", jet::Value::int16(static_cast<std::int16_t>(round)));
        again.update();
        EXPECT_EQ(again.field("UpdateFromRound").toInt32(), round);
    }
}

}  // namespace
