#include "app/Main.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/ConsolePrompter.h"
#include "app/FrmKorvex.h"
#include "app/MessageBoxPrompter.h"
#include "app/Settings.h"
#include "app/TerminationSignals.h"
#include "jet/Notice.h"
#include "jet/OpenObjects.h"

namespace korvex {

int Main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    jet::setNoticeHandler([](const std::string& text) { std::fprintf(stderr, "Korvex: %s\n", text.c_str()); });
    QApplication application(argc, argv);
    std::unique_ptr<Prompter> prompter;
    if (autoAnswerRequested())
        prompter = std::make_unique<ConsolePrompter>();
    else
        prompter = std::make_unique<MessageBoxPrompter>();
    // The folder as the platform writes it (backslashes on Windows), since it
    // names the settings of this installation.
    Settings settings(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));

    FrmKorvex form(*prompter, settings, nativeProcessServices());
    // Every way the system ends the program closes the window as its own code
    // would: the place stored, nothing asked, the event file released, exit 0.
    const TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &form,
                     [&form] { form.endSession(UnloadMode::AppTaskManager); });
    QObject::connect(
        &application, &QGuiApplication::commitDataRequest, &form, [&form] { form.endSession(UnloadMode::AppWindows); },
        Qt::DirectConnection);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &form,
                     [&form] { form.endSession(UnloadMode::AppWindows); });
    if (!form.Form_load(commandLineText()))
        return kEndedAtStartStatus;
    form.show();
    // For the start-up benchmark: once the events queued by show() have been
    // handled (the window is laid out and painted), print the time since
    // main() began and end.
    if (qEnvironmentVariableIntValue("KORVEX_EXIT_AFTER_LOAD") == 1) {
        QTimer::singleShot(0, &application, [started] {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(stderr, "Korvex: window shown and loaded after %.1f ms\n", ms);
            QCoreApplication::exit(0);
        });
    }
    const int status = QApplication::exec();
    jet::finishJournals();
    return status;
}

}  // namespace korvex
