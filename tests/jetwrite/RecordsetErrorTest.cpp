// Misuse of a recordset fails with the engine's numbers and writes nothing.

#include "WriteFixture.h"

#include "jet/Connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

using jetwrite::TempCopy;

// Returns the jet::Error number, or 0 when f finishes; any other exception type goes on to the
// test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const jet::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(RecordsetErrors, MisuseIsRefusedWithItsNumber)
{
    TempCopy file("event-numeric.bws");
    const auto before = jetwrite::fileBytes(file.path());
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset results = db.openRecordset("ReceivedData");  // empty
    jet::Recordset sections = db.openRecordset("section");      // names match without regard to case

    // A fresh recordset is in neither add nor edit mode, so update and setField are refused; edit
    // on the empty table finds no row to edit.
    EXPECT_EQ(errorOf([&] { results.update(); }), jet::err::kUpdateWithoutEdit);
    EXPECT_EQ(errorOf([&] { results.setField("Section", jet::Value::int32(1)); }), jet::err::kUpdateWithoutEdit);
    EXPECT_EQ(errorOf([&] { results.edit(); }), jet::err::kNoCurrentRow);
    EXPECT_EQ(errorOf([&] { db.openRecordset("NoSuchTable"); }), jet::err::kNoSuchTable);
    sections.edit();
    // cancelUpdate leaves edit mode, so the update after it is refused like one with no edit.
    sections.cancelUpdate();
    EXPECT_EQ(errorOf([&] { sections.update(); }), jet::err::kUpdateWithoutEdit);
    // None of the refused calls may have touched the file.
    EXPECT_EQ(jetwrite::fileBytes(file.path()), before);

    // A file that cannot be written opens read-only and refuses changes.
    std::filesystem::permissions(file.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    // Root ignores permission bits and could still open the file for writing, so this part runs
    // only for other users.
    if (::geteuid() != 0) {
        jet::Connection readOnly = jet::Connection::open(file.path());
        jet::Recordset rs = readOnly.openRecordset("ReceivedData");
        EXPECT_EQ(errorOf([&] { rs.addNew(); }), jet::err::kReadOnly);
    }
    jet::Connection explicitlyReadOnly = jet::Connection::open(file.path(), jet::OpenMode::ReadOnly);
    jet::Recordset rs = explicitlyReadOnly.openRecordset("ReceivedData");
    EXPECT_EQ(errorOf([&] { rs.addNew(); }), jet::err::kReadOnly);
}

}  // namespace
