#include "app/KorvexInitialise.h"

#include "app/FrmKorvex.h"
#include "eventdb/ReadDatabase.h"
#include "eventdb/FailureReport.h"
#include "jet/Connection.h"
#include "jet/Error.h"

namespace korvex {

namespace {

bool endProcess(FrmKorvex& form, const char* message)
{
    form.showMessage(message);
    form.services().endProcess(kEndedAtStartStatus);
    return false;
}

}  // namespace

bool KorvexInitialise(FrmKorvex& form, const QString& commandLine, PathRule rule)
{
    try {
        if (commandLine.isEmpty())
            return endProcess(form, kNoParametersWarning);

        for (const Parameter& parameter : parseParameters(commandLine, rule)) {
            switch (parameter.kind) {
            case Parameter::Kind::ResetServer:
                form.tickResetServer();
                break;
            case Parameter::Kind::StartRetrieve:
                form.tickStartRetrieve();
                break;
            case Parameter::Kind::Invalid:
                form.showMessage(kInvalidParameter + parameter.text.toStdString());
                return true;
            case Parameter::Kind::Database:
                form.setDbName(parameter.text.toStdString());
                if (!form.services().fileExists(parameter.text))
                    return endProcess(form, kNoDatabaseFile);
                break;
            }
        }
        // An update another writer left half done is finished before the
        // event is read (opening for writing does it). A file that cannot be
        // opened is for the load to report, as it always has.
        try {
            jet::Connection::open(form.state().db_name).close();
        } catch (const jet::Error&) {
        }
        Initialise(form, form.state().db_name, form.state().schedule);
    } catch (const jet::Error& error) {
        reportFailure(form, error, "KorvexInitialise of Module MainModule");
    }
    return true;
}

}  // namespace korvex
