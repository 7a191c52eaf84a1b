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
    return services;
}

}  // namespace korvex
