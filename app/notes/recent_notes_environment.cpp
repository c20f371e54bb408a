/*
 * Works out the file paths, folder key and time for recent notes from callables the environment
 * holds. Without its directory callable a path method throws, while the key falls back to an empty
 * string and the time to the system clock.
 */
#include "notes/recent_notes_environment.h"

#include "fonts/font_paths.h"
#include "notes/recent_opened_notes_file.h"
#include "platform/config_paths.h"

#include <QDateTime>
#include <QDir>
#include <stdexcept>

namespace mirt::notes {

namespace {

const QString kCacheFolder = QStringLiteral("cache");

} // namespace

QString RecentNotesEnvironment::storageFile() const
{
    if (!appSupportDirectory) {
        throw std::runtime_error("Unable to get application support directory");
    }
    const QString cache = QDir(appSupportDirectory()).filePath(kCacheFolder);
    // Asking for the path also creates the folder; mkpath succeeds when it already exists, so
    // repeated calls do no harm.
    if (!QDir().mkpath(cache)) {
        throw std::runtime_error("Unable to create " + cache.toStdString());
    }
    return QDir(cache).filePath(QLatin1String(RecentOpenedNotesFile::kFileName));
}

QString RecentNotesEnvironment::legacyFile() const
{
    if (!documentsRoot) {
        throw std::runtime_error("Unable to get application documents directory");
    }
    return fonts::FontPaths::recentOpenedNotesFile(documentsRoot());
}

QString RecentNotesEnvironment::documentsRootKey() const
{
    if (!documentsRoot) {
        return {};
    }
    return platform::ConfigPaths::folderKey(documentsRoot());
}

qint64 RecentNotesEnvironment::now() const
{
    // Milliseconds since the Unix epoch when the system clock is used.
    return nowMs ? nowMs() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace mirt::notes
