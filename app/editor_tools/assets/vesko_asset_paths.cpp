/*
 * Reads extensions and file names out of path text and builds the Markdown for a stored asset. The
 * picture, resize and thumbnail checks all go through veskoLowercaseExtensionFromPath, so they
 * ignore case and accept either kind of slash. Nothing here touches the disk: a file's type is
 * judged by its name alone.
 */
#include "editor_tools/assets/vesko_asset_paths.h"

#include <QStringList>

namespace mirt::editor_tools {

namespace {

// Entries must be lower case and without a dot to match the extracted extension. Being listed
// makes an asset an embedded picture instead of a link.
const QStringList& veskoPictureExtensions()
{
    static const QStringList kExtensions = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("svg")};
    return kExtensions;
}

} // namespace

std::optional<QString> veskoLowercaseExtensionFromPath(const QString& path)
{
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = normal.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: in "C:\a.b\notes" the dot is at 4 and the
    // slash at 6, so there is no extension. A leading dot does count, so ".png" gives "png".
    if (dot < 0 || dot < slash || dot == normal.size() - 1)
        return std::nullopt;
    const QString extension = normal.mid(dot + 1).toLower().trimmed();
    if (extension.isEmpty())
        return std::nullopt;
    return extension;
}

QString veskoImageExtensionOrDefault(const QString& path)
{
    return veskoLowercaseExtensionFromPath(path).value_or(QStringLiteral("jpg"));
}

bool isVeskoImagePath(const QString& path)
{
    const auto extension = veskoLowercaseExtensionFromPath(path);
    return extension && veskoPictureExtensions().contains(*extension);
}

bool shouldSkipVeskoImageResize(const QString& path)
{
    // A path without an extension compares unequal, so the answer is false.
    return veskoLowercaseExtensionFromPath(path) == QStringLiteral("svg");
}

bool shouldSkipVeskoImageThumbnail(const QString& path)
{
    const auto extension = veskoLowercaseExtensionFromPath(path);
    return extension == QStringLiteral("gif") || extension == QStringLiteral("svg");
}

QString veskoBasenameFromPath(const QString& path)
{
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
    // Returns the path as given, with its backslashes unchanged.
    if (slash < 0 || slash == normal.size() - 1)
        return path;
    return normal.mid(slash + 1);
}

QString buildVeskoAssetMarkdownParagraph(const QString& reference, const QString& path)
{
    if (isVeskoImagePath(path))
        return QStringLiteral("![](") + reference + QLatin1Char(')');
    return QLatin1Char('[') + veskoBasenameFromPath(path) + QStringLiteral("](") + reference +
           QLatin1Char(')');
}

} // namespace mirt::editor_tools
