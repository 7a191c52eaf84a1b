#include "app/ProcessServices.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace korvex {

ProcessServices nativeProcessServices()
{
    ProcessServices services;
    // A folder of that name is no database file.
    services.fileExists = [](const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); };
    services.endProcess = [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };
    // closeEverything stays empty until the database engine offers one to
    // register here; TidyDB then has nothing to close.
    return services;
}

}  // namespace korvex
