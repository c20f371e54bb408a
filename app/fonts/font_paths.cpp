/*
 * Builds every path by joining text onto the documents root, so results depend on the arguments
 * alone and the disk is not consulted. The fixed locations go through one small join helper or
 * extend another method's folder. userFontFile is the one method that takes a file name from
 * outside, and it runs that name through isPlainFileName before joining it.
 */
#include "fonts/font_paths.h"

namespace mirt::fonts {

namespace {

// The root is expected without a trailing slash: "/docs" with "user/fonts" gives
// "/docs/user/fonts", while "/docs/" would give a double slash.
QString below(const QString& documentsRoot, const char* relative)
{
    return documentsRoot + QLatin1Char('/') + QLatin1String(relative);
}

} // namespace

QString FontPaths::userFontsDir(const QString& documentsRoot)
{
    return below(documentsRoot, "user/fonts");
}

QString FontPaths::manifestFile(const QString& documentsRoot)
{
    return below(documentsRoot, "user/fonts/manifest.json");
}

QString FontPaths::cacheDir(const QString& documentsRoot)
{
    return below(documentsRoot, "cache");
}

QString FontPaths::cacheFontsDir(const QString& documentsRoot)
{
    return below(documentsRoot, "cache/fonts");
}

QString FontPaths::remoteIndexCacheFile(const QString& documentsRoot)
{
    return below(documentsRoot, "cache/fonts-index.json");
}

QString FontPaths::remoteIndexEtagFile(const QString& documentsRoot)
{
    return below(documentsRoot, "cache/fonts/fonts-index.etag.txt");
}

QString FontPaths::installTempDir(const QString& documentsRoot)
{
    return below(documentsRoot, "cache/fonts/tmp");
}

QString FontPaths::webFontFacesDir(const QString& documentsRoot)
{
    return cacheFontsDir(documentsRoot) + QStringLiteral("/web-faces");
}

QString FontPaths::recentOpenedNotesFile(const QString& documentsRoot)
{
    return cacheDir(documentsRoot) + QStringLiteral("/recent_opened_notes.json");
}

QString FontPaths::appUpdateCacheDir(const QString& documentsRoot)
{
    return cacheDir(documentsRoot) + QStringLiteral("/app_update");
}

// Also refuses a null character, at which C file functions would cut the name short. Dots inside a
// name are fine: "a..b.ttf" passes, ".." does not.
bool FontPaths::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

std::optional<QString> FontPaths::userFontFile(const QString& documentsRoot, const QString& name)
{
    if (!isPlainFileName(name)) {
        return std::nullopt;
    }
    return userFontsDir(documentsRoot) + QLatin1Char('/') + name;
}

} // namespace mirt::fonts
