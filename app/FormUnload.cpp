/*
 * Handles the window's close request. The position is saved first in every mode, and only an
 * operator close asks for confirmation. A Yes closes every top-level window and then runs the
 * database cleanup callback. Engine failures are reported, and failures during the sweep are
 * swallowed.
 */
#include "app/FormUnload.h"

#include <QApplication>
#include <QWidget>

#include "app/FormPosition.h"
#include "app/Prompter.h"
#include "eventdb/FailureReport.h"
#include "jet/Error.h"

namespace korvex {

bool FormUnload(QWidget& form, UnloadMode mode, const UnloadServices& services)
{
    try {
        FormSavePosition(form, services.settings);
        // Closes from code, the session or a task manager go ahead without a question.
        if (mode != UnloadMode::FormControlMenu)
            return false;
        if (!services.prompter.askYesNo(QStringLiteral("Quit"),
                                        QStringLiteral("Confirm you wish to exit the program?")))
            return true;
        FormUnloadAll(QString(), services.closeEverything);
        return false;
    } catch (const jet::Error& error) {
        // After the report the close still goes ahead.
        reportFailure(services.reporter, error, "FormUnload of Module modForm");
        return false;
    }
}

void FormUnloadAll(const QString& formToIgnore, const std::function<void()>& closeEverything)
{
    // A window already closing (the one that asked) returns at once.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!formToIgnore.isEmpty() && window->objectName() == formToIgnore)
            continue;
        try {
            window->close();
        } catch (...) {
        }
    }
    TidyDB(closeEverything);
}

void TidyDB(const std::function<void()>& closeEverything)
{
    if (!closeEverything)
        return;
    try {
        closeEverything();
    } catch (...) {
    }
}

}  // namespace korvex
