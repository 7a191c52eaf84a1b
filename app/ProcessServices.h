#pragma once
// What start-up and shutdown need from the process, replaceable so that the
// endings can be watched without ending anything.

#include <QString>
#include <functional>

namespace korvex {

// The exit status of a start that ended before the window was shown (no
// parameters, or no such database file).
inline constexpr int kEndedAtStartStatus = 1;

struct ProcessServices {
    std::function<bool(const QString& path)> fileExists;
    // Ends the process at once: no window, no unload handler, nothing saved.
    // The real one does not return; a replacement may, and the caller then
    // returns without doing anything more.
    std::function<void(int status)> endProcess;
    // Closes every recordset and database the database engine still has open.
    std::function<void()> closeEverything;
};

ProcessServices nativeProcessServices();

}  // namespace korvex
