/*
 * Decides from strings and URLs alone which picture or static asset a request names, how wide the
 * picture should be and which content type goes with it. The functions keep no state between calls
 * and may be called in any order. A refused path comes back as false or an empty string, and an
 * unusable width as nullopt. The content type functions go by the file name and end in a fixed
 * fallback.
 */
#include "preview/vesko_scheme_rules.h"

#include <QDir>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace mirt::preview {

namespace {

const QString kWebStaticHost = QStringLiteral("web-static");
const QString kWebStaticAssetFolder = QStringLiteral("assets/web-static/");

bool isSupportedPictureExtension(const QString& lowerExtension)
{
    static const QStringList kExtensions = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("svg"),
        QStringLiteral("bmp"),  QStringLiteral("heic"), QStringLiteral("heif"),
        QStringLiteral("avif"), QStringLiteral("tif"),  QStringLiteral("tiff")};
    return kExtensions.contains(lowerExtension);
}

QString mimeByPath(const QString& path)
{
    // MatchExtension looks at the name and not at the contents, so the file need not exist. The
    // database's default type becomes an empty string, which lets each caller pick its own
    // fallback.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QString() : type.name();
}

} // namespace

bool VeskoSchemeRules::isSupportedVeskoAssetPath(const QString& path)
{
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) return false;
    const QString& last = segments.last();
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A dot is needed with text on both sides: ".png" (dot at 0), "photo." (dot last) and "photo"
    // (dot at -1) are refused, while "a.b.PNG" passes as "png".
    if (dot < 1 || dot >= last.size() - 1) return false;
    return isSupportedPictureExtension(last.mid(dot + 1).toLower());
}

std::optional<int> VeskoSchemeRules::extractWidthFromUrl(const QUrl& url)
{
    const QUrlQuery query(url);
    if (query.isEmpty() || !query.hasQueryItem(QStringLiteral("w"))) return std::nullopt;
    // With a repeated key the first value counts, so "w=800&w=50" gives 800.
    const QString text = query.queryItemValue(QStringLiteral("w"));
    bool ok = false;
    const qlonglong width = text.toLongLong(&ok);
    // Out-of-range widths would ask the core for absurd thumbnails; treat them as unset.
    if (!ok || width < 1 || width > kMaxImageWidth) return std::nullopt;
    return static_cast<int>(width);
}

int VeskoSchemeRules::selectWidthByLogicalScreenWidth(double logicalWidth)
{
    // Wide windows show the preview beside the editor, so a third of the width is enough.
    const double wanted = logicalWidth >= 600 ? logicalWidth * 0.33 : logicalWidth;
    // Takes the first width that is not below the wanted one: 500 gives 640, 2400 wants 792 and
    // gives 1200, 6000 wants 1980 and falls through to 1600.
    for (const int candidate : {640, 1200, 1600}) {
        if (candidate >= wanted) return candidate;
    }
    return 1600;
}

bool VeskoSchemeRules::shouldSkipVeskoImageThumbnail(const QString& reference)
{
    QString path = reference;
    // The query and fragment go first, or "a.GIF?w=640" would not end in ".gif".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) path.truncate(cut);
    path = path.toLower();
    return path.endsWith(QStringLiteral(".gif")) || path.endsWith(QStringLiteral(".svg"));
}

QString VeskoSchemeRules::webStaticAssetPath(const QUrl& url)
{
    if (url.scheme() != QStringLiteral("vesko") || url.host() != kWebStaticHost) return {};
    // Decoding comes before the checks, so "%2e%2e" and "%5C" are seen as ".." and a backslash.
    const QString decoded = url.path(QUrl::FullyDecoded);
    if (decoded.contains(QChar(0)) || decoded.contains(QLatin1Char('\\'))) return {};
    if (decoded.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return {};
    // "/js//app.js" becomes "web-static/js/app.js" here and "assets/web-static/js/app.js" at the
    // end. A bare "/" cleans to "web-static" without a slash and is refused by the next check.
    const QString joined = QDir::cleanPath(kWebStaticHost + QLatin1Char('/') + decoded);
    if (!joined.startsWith(kWebStaticHost + QLatin1Char('/'))) return {};
    const QString rest = joined.mid(kWebStaticHost.size() + 1);
    if (rest.isEmpty()) return {};
    return kWebStaticAssetFolder + rest;
}

QString VeskoSchemeRules::imageContentType(const QString& filePath)
{
    const QString byPath = mimeByPath(filePath);
    if (byPath == QStringLiteral("image/svg+xml") ||
        filePath.toLower().endsWith(QStringLiteral(".svg")))
        return QStringLiteral("image/svg+xml");
    return byPath.isEmpty() ? QStringLiteral("image/jpeg") : byPath;
}

QString VeskoSchemeRules::fontMimeType(const QString& filePath)
{
    const QString lower = filePath.toLower();
    const struct {
        const char* ending;
        const char* type;
    } kFontTypes[] = {{".woff2", "font/woff2"},
                      {".woff", "font/woff"},
                      {".otf", "font/otf"},
                      {".ttc", "font/collection"},
                      {".ttf", "font/ttf"}};
    // The table is asked before the MIME database, so these five endings give the same type
    // whatever the database holds.
    for (const auto& entry : kFontTypes) {
        if (lower.endsWith(QLatin1String(entry.ending))) return QString::fromLatin1(entry.type);
    }
    const QString byPath = mimeByPath(filePath);
    return byPath.isEmpty() ? QStringLiteral("application/octet-stream") : byPath;
}

QString VeskoSchemeRules::webStaticContentType(const QString& assetPath)
{
    const QString byPath = mimeByPath(assetPath);
    return byPath.isEmpty() ? QStringLiteral("text/plain") : byPath;
}

} // namespace mirt::preview
