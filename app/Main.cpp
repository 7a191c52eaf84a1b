#include "app/Main.h"

#include <QApplication>
#include <QDir>
#include <memory>

#include "app/ConsolePrompter.h"
#include "app/FrmKorvex.h"
#include "app/MessageBoxPrompter.h"
#include "app/Settings.h"

namespace korvex {

int Main(int argc, char** argv)
{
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
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &form, &FrmKorvex::endSession);
    if (!form.Form_load(commandLineText()))
        return kEndedAtStartStatus;
    form.show();
    return QApplication::exec();
}

}  // namespace korvex
