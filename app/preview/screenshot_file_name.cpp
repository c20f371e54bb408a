/*
 * Joins a cleaned page title with the extension of the captured picture, and picks the dialog's
 * first folder from candidates checked on disk.
 */
#include "preview/screenshot_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace mirt::preview {

QString ScreenshotFileName::extension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("png") : path.mid(dot + 1);
}

QString ScreenshotFileName::baseName(const QString& title)
{
    QString name = title.trimmed();
    if (name.isEmpty())
        return QStringLiteral("screenshot");
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    // Never split a surrogate pair at the cut.
    qsizetype length = std::min<qsizetype>(name.size(), kMaxBaseLength);
    // With 81 units and a high surrogate at index 79, the cut moves from 80 to 79 and drops the
    // whole pair. A name that isn't cut keeps its full length.
    if (length < name.size() && name.at(length - 1).isHighSurrogate())
        --length;
    return name.left(length);
}

QString ScreenshotFileName::suggested(const QString& title, const QString& picturePath)
{
    return baseName(title) + QLatin1Char('.') + extension(picturePath);
}

QString ScreenshotFileName::initialFolder(const std::optional<QString>& lastUsed, const QString& pictures,
                                         const QString& home)
{
    // A missing last folder becomes an empty string and is skipped like an empty pictures path.
    // The home folder is the last resort and is returned unchecked.
    for (const QString& folder : {lastUsed.value_or(QString()), pictures})
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    return home;
}

} // namespace mirt::preview
