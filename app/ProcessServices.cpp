#include "app/ProcessServices.h"

#include <QFileInfo>

#include "jet/OpenObjects.h"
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
    services.closeEverything = [] { jet::closeEverything(); };
    return services;
}

}  // namespace korvex
