/*
 * Works out the configuration folder, the preferences file in it and a comparable spelling of a
 * folder path.
 */
#include "platform/config_paths.h"

#include <QDir>
#include <QFileInfo>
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

QString ConfigPaths::folderKey(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a missing folder, so a key may change once the folder exists
    // behind a symbolic link.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace mirt::platform
