#pragma once
// Shutdown: a close request stores the window's place, asks the operator for
// confirmation when the operator closed the window, and once the close is
// confirmed unloads the other windows and releases every database object.

#include <QString>
#include <functional>

class QWidget;

namespace korvex {

class EventView;
class Prompter;
class Settings;

// Why the window is closing, numbered as the scoring programs' own windows do.
enum class UnloadMode {
    FormControlMenu = 0,  // the operator: the window's close control or its system menu
    FormCode = 1,         // the program's own code
    AppWindows = 2,       // the desktop session is ending
    AppTaskManager = 3,   // a task manager
};

struct UnloadServices {
    Settings& settings;
    Prompter& prompter;
    EventView& reporter;                    // shows the failure report
    std::function<void()> closeEverything;  // may be empty
};

// The window's close-request handler. Returns true to cancel the close.
bool FormUnload(QWidget& form, UnloadMode mode, const UnloadServices& services);

// Closes every top-level window except the one named formToIgnore (an empty
// name excludes none), then TidyDB. Failures are ignored.
void FormUnloadAll(const QString& formToIgnore, const std::function<void()>& closeEverything);

// Closes whatever the database engine still has open. Failures are ignored.
void TidyDB(const std::function<void()>& closeEverything);

}  // namespace korvex
