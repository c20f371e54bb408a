/*
 * Builds the paths of theme archives by joining strings under the documents root, and touches the
 * disk in two places: looking up an archive by bare name and deleting a cached download. The path
 * for a download address comes from the last segment of its URL, so two addresses ending in the
 * same file name share one cache file.
 */
#include "publish/themes/theme_paths.h"

#include "publish/themes/theme_url_basename.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace mirt::publish {

QString ThemePaths::cacheThemesDir(const QString& documentsRoot)
{
    return documentsRoot + QStringLiteral("/cache/themes");
}

QString ThemePaths::uploadThemesDir(const QString& documentsRoot)
{
    return documentsRoot + QStringLiteral("/user/upload_themes");
}

QString ThemePaths::cachedZipFileForUrl(const QString& documentsRoot, const QString& address)
{
    return cacheThemesDir(documentsRoot) + QLatin1Char('/') + ThemeUrlBasename::parse(address);
}

QString ThemePaths::catalogueZipFile(const QString& documentsRoot, const QString& owner,
                                     const QString& name)
{
    return cacheThemesDir(documentsRoot) + QStringLiteral("/catalogue/") + owner +
           QLatin1Char('/') + name + QStringLiteral(".zip");
}

std::optional<QString> ThemePaths::resolveLocalZipFile(const QString& documentsRoot,
                                                       const QString& name)
{
    const QString file = name.trimmed();
    // A name with either kind of slash could lead out of the two folders: "../a.zip" gives none,
    // while " Dark.ZIP " is trimmed and looked up as "Dark.ZIP".
    if (file.isEmpty() || !file.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) ||
        file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\'))) {
        return std::nullopt;
    }
    for (const QString& folder : {cacheThemesDir(documentsRoot), uploadThemesDir(documentsRoot)}) {
        const QString path = folder + QLatin1Char('/') + file;
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return std::nullopt;
}

void ThemePaths::deleteCachedZipForUrl(const QString& documentsRoot, const QString& address)
{
    const QString path = cachedZipFileForUrl(documentsRoot, address);
    // A missing file counts as already deleted; an existing one that cannot be removed throws.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        throw std::runtime_error("cannot delete " + path.toStdString());
    }
}

} // namespace mirt::publish
