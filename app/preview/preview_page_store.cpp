#include "preview/preview_page_store.h"

#include <QUuid>

namespace mirt::preview {

namespace {

QString pageNameOf(const QString& path)
{
    QString name = path;
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name.startsWith(QLatin1String(PreviewPageStore::kPagePrefix)) ? name : QString();
}

} // namespace

PreviewPageStore& PreviewPageStore::instance()
{
    static PreviewPageStore store;
    return store;
}

QUrl PreviewPageStore::put(const QString& html)
{
    const QString name = QLatin1String(kPagePrefix) +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) +
                         QStringLiteral(".html");
    m_pages.insert(name, html.toUtf8());
    return QUrl(QStringLiteral("vesko://web-static/") + name);
}

void PreviewPageStore::remove(const QUrl& address)
{
    const QString name = pageNameOf(address.path());
    if (!name.isEmpty())
        m_pages.remove(name);
}

std::optional<QByteArray> PreviewPageStore::find(const QString& path) const
{
    const QString name = pageNameOf(path);
    const auto found = m_pages.constFind(name);
    if (name.isEmpty() || found == m_pages.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace mirt::preview
