/*
 * Builds a suggested zip file name from a site title, its id, a session tag and a time. suggest()
 * joins the results of siteName() and sessionTag(), sanitizes the joined text and then limits its
 * length; the functions keep no state between calls.
 */
#include "publish/export/publish_export_file_name.h"

namespace mirt::publish {

QString PublishExportFileName::siteName(const std::optional<QString>& title, int32_t siteId)
{
    const QString trimmed = title ? title->trimmed() : QString();
    if (trimmed.isEmpty())
        return QStringLiteral("publish-site-%1").arg(siteId);
    return trimmed;
}

QString PublishExportFileName::sessionTag(const std::optional<QString>& tag, const QDateTime& now)
{
    const QString trimmed = tag ? tag->trimmed() : QString();
    if (!trimmed.isEmpty())
        return trimmed;
    return now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString PublishExportFileName::sanitize(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return out;
}

QString PublishExportFileName::suggest(const std::optional<QString>& title, int32_t siteId,
                                       const std::optional<QString>& tag, const QDateTime& now)
{
    static const QString kExtension = QStringLiteral(".zip");
    QString stem = sanitize(siteName(title, siteId) + QLatin1Char('-') + sessionTag(tag, now));
    // The cut comes before the extension is added, so the stem gets 80 - 4 = 76 characters. A
    // 70-character title with a 15-character time tag makes 86, so the last ten characters of the
    // tag are lost.
    stem.truncate(kMaxLength - int(kExtension.size()));
    return stem + kExtension;
}

} // namespace mirt::publish
