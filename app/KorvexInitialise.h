#pragma once
// Reads the command line into the window (db_name and the two display-only
// boxes) and hands over to the load of the event.

#include <QString>

#include "app/CommandLine.h"

namespace korvex {

class FrmKorvex;

inline constexpr const char* kNoParametersWarning =
    "Warning: No Parameters specified. Note the method of invocation has changed from version 2.\r\n"
    "You must now set Korvex.exe as the Control Software program and launch from the Scoring Program";
inline constexpr const char* kNoDatabaseFile = "Database File does not exist?";
inline constexpr const char* kInvalidParameter = "Invalid Parameter: ";

// False when it ended the process (no parameters, or no such database file):
// then nothing more may happen, and no window is shown.
bool KorvexInitialise(FrmKorvex& form, const QString& commandLine, PathRule rule);

}  // namespace korvex
