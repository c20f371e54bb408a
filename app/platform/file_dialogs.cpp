#include "platform/file_dialogs.h"

#include <QSaveFile>

namespace mirt::platform {

void FileDialogs::writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw FileDialogError(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
}

QString FileDialogs::nameFilter(const QStringList& extensions)
{
    QStringList patterns;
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
