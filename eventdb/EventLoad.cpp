/*
 * Puts the event file's name in the window and checks that the file exists as a regular file and
 * can be opened. Each routine catches its own jet::Error and passes it to reportFailure with the
 * routine's name, so neither throws that error to its caller. Initialise then resets the section
 * selector to the single entry "All", whatever the load did.
 */
#include "eventdb/EventLoad.h"

#include <filesystem>
#include <fstream>

#include "eventdb/EventView.h"
#include "eventdb/FailureReport.h"
#include "jet/Error.h"

namespace korvex {

namespace {

std::filesystem::path pathOf(const std::string& utf8)
{
    // Builds the path from UTF-8 bytes, so names outside ASCII reach the file system as the view's
    // UTF-8 text.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

void ReadDatabase(EventView& view, const std::string& dbName)
{
    try {
        // Passing an error_code keeps is_regular_file from throwing filesystem_error, which is not
        // a jet::Error and would get past the catch.
        std::error_code ignored;
        if (dbName.empty() || !std::filesystem::is_regular_file(pathOf(dbName), ignored))
            throw jet::Error(jet::err::kFileNotFound, "Could not find file '" + dbName + "'");
        std::ifstream file(pathOf(dbName), std::ios::binary);
        if (!file)
            throw jet::Error(jet::err::kFileInUse, "Could not open file '" + dbName + "'");
        throw jet::Error(jet::err::kUnrecognisedFormat, "Reading the event file is not built yet");
    } catch (const jet::Error& error) {
        reportFailure(view, error, "ReadDatabase of Form frmKorvex");
    }
}

void Initialise(EventView& view, const std::string& dbName)
{
    try {
        // The name is shown before the load, so it stays visible even when the load fails.
        view.setDatabaseText(dbName);
        ReadDatabase(view, dbName);
        // No load has succeeded yet, so there are no sections to list.
        view.clearSections();
        view.addSection("All");
        // Selecting index 0 runs the section-selection handler, as a click does.
        view.setSectionIndex(0);
        view.enableSendButtons();
    } catch (const jet::Error& error) {
        reportFailure(view, error, "Initialise of Form frmKorvex");
    }
}

}  // namespace korvex
