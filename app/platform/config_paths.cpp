#include "platform/config_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace mirt::platform {

QString ConfigPaths::configDir()
{
    const QString overridden = qEnvironmentVariable(kConfigDirVariable);
    if (!overridden.isEmpty()) {
        return QDir::cleanPath(overridden);
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString ConfigPaths::preferencesFile()
{
    return QDir(configDir()).filePath(QStringLiteral("preferences.ini"));
}

} // namespace mirt::platform
