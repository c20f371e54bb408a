#include "preview/share_site_settings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace mirt::preview {

namespace {

// A settings file is a few lines; a bigger one is not read.
constexpr qint64 kMaxShareSettingsBytes = 64 * 1024;
// The caption is one short line.
constexpr int kMaxSiteNameLength = 80;

} // namespace

QString ShareSiteSettings::siteName(const QString& documentsRoot)
{
    const QString fallback = QString::fromLatin1(kDefaultSiteName);
    if (documentsRoot.isEmpty())
        return fallback;
    QFile file(QDir(documentsRoot).filePath(QString::fromLatin1(kRelativePath)));
    if (file.size() > kMaxShareSettingsBytes || !file.open(QIODevice::ReadOnly))
        return fallback;
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    QString name = settings.value(QStringLiteral("siteName")).toString().simplified();
    if (name.isEmpty())
        name = QUrl(settings.value(QStringLiteral("serviceUrl")).toString().trimmed()).host();
    if (name.isEmpty())
        return fallback;
    return name.left(kMaxSiteNameLength);
}

} // namespace mirt::preview
