/*
 * Loads an event's sections and round rows into an EventSchedule through a ScheduleBuilder, reads
 * which source supplies player names, and in Initialise refills the section selector from the
 * result. Both entry points run their work inside runReported, so a thrown failure becomes one
 * message box, and ReadDatabase then returns false. The builder's result is assigned to the
 * schedule only after both loaders have returned, so a throw part-way leaves the caller's schedule
 * as it was. The read snapshot covers the loads and the settings read and is released before the
 * view is changed.
 */
#include "eventdb/ReadDatabase.h"

#include "eventdb/EventDatabase.h"
#include "eventdb/EventTables.h"
#include "eventdb/FailureReport.h"
#include "jet/Database.h"
#include "jet/ReadSnapshot.h"

namespace korvex {

namespace {

void loadSections(jet::Database& db, ScheduleBuilder& builder)
{
    namespace t = tables::section;
    // One SectionEntry per row; a field that will not convert throws out of the whole load, not
    // just this row.
    for (jet::Cursor rows = db.openCursor(t::kTable); !rows.atEnd(); rows.moveNext()) {
        SectionEntry entry;
        entry.tables = rows.field(t::kTables).toInt16();
        entry.id = rows.field(t::kId).toText();
        entry.letter = rows.field(t::kLetter).toText();
        builder.addSection(std::move(entry));
    }
}

void loadRoundRows(jet::Database& db, ScheduleBuilder& builder)
{
    namespace t = tables::roundData;
    for (jet::Cursor rows = db.openCursor(t::kTable); !rows.atEnd(); rows.moveNext()) {
        RoundRow row;
        row.section = rows.field(t::kSection).toText();
        row.table = rows.field(t::kTableNumber).toInt16();
        row.round = rows.field(t::kRound).toInt16();
        row.ns_pair = rows.field(t::kNsPair).toInt16();
        row.ew_pair = rows.field(t::kEwPair).toInt16();
        row.low_board = rows.field(t::kLowBoard).toInt16();
        row.high_board = rows.field(t::kHighBoard).toInt16();
        builder.addRoundRow(std::move(row));
    }
}

}  // namespace

bool ReadDatabase(EventView& view, const std::string& db_name, EventSchedule& schedule)
{
    return runReported(view, "ReadDatabase of Form frmKorvex", [&] {
        jet::Database db = jet::Database::open(db_name, jet::OpenMode::ReadOnly);
        // Declared outside the snapshot block so that the value outlives the snapshot's release.
        bool fromNbo = false;
        {
            // Sections, round rows and settings as of one moment, never part
            // of another program's update.
            jet::ReadSnapshot snapshot(db, EventDatabase::lockWait());
            ScheduleBuilder builder;
            loadSections(db, builder);
            loadRoundRows(db, builder);
            // Reached only when both loaders finished without a throw; this is the single point
            // where the caller's schedule changes.
            schedule = builder.take();

            jet::Cursor settings = db.openCursor(tables::settings::kTable);
            // Only the row the new cursor stands on is read: a name source equal to the number
            // text "1" selects the NBO text, any other value the table text.
            fromNbo = settings.field(tables::settings::kNameSource).equalsNumberText("1");
        }
        // Runs after the snapshot block has closed, so the view is updated without the snapshot
        // held.
        view.setNameSourceText(fromNbo ? kNameSourceNbo : kNameSourceTable);
    });
}

void Initialise(EventView& view, const std::string& db_name, EventSchedule& schedule)
{
    runReported(view, "Initialise of Form frmKorvex", [&] {
        view.setDatabaseText(db_name);
        // A failed load has already shown its own message; the selectors below are then filled
        // from the schedule as it stands, which is the previous one.
        ReadDatabase(view, db_name, schedule);
        view.clearSections();
        view.addSection("All");
        for (const SectionEntry& s : schedule.sections)
            view.addSection(s.letter);
        // Selecting position 0 runs cboSection_Click, which refills the round selector for "All".
        view.setSectionIndex(0);
        view.enableSendButtons();
    });
}

}  // namespace korvex
