/*
 * Gives dialog implementations a writer that turns a returned error text into an exception, and a
 * builder for filter strings.
 */
#include "platform/file_dialogs.h"

#include "platform/atomic_file.h"

namespace mirt::platform {

void FileDialogs::writeFile(const QString& path, const QByteArray& bytes)
{
    if (const QString error = writeFileAtomically(path, bytes, FileAccess::usual);
        !error.isEmpty()) {
        throw FileDialogError(QStringLiteral("Cannot write %1: %2").arg(path, error).toStdString());
    }
}

QString FileDialogs::nameFilter(const QStringList& extensions)
{
    QStringList patterns;
    // Outer spaces and leading dots go, inner dots stay: " .tar.gz" gives "*.tar.gz", while "."
    // leaves nothing and is skipped.
    for (const QString& extension : extensions) {
        QString bare = extension.trimmed();
        while (bare.startsWith(QLatin1Char('.'))) {
            bare.remove(0, 1);
        }
        if (!bare.isEmpty()) {
            patterns.append(QStringLiteral("*.") + bare);
        }
    }
    return patterns.join(QLatin1Char(' '));
}

} // namespace mirt::platform
