/*
 * Fetches the theme catalogue from the configured hosts in order and returns the first answer that
 * parses. A failed fetch is logged and the next host tried, while a malformed document ends the
 * load.
 */
#include "publish/themes/theme_catalogue_loader.h"

#include "platform/logging.h"

#include <stdexcept>

MIRT_LOGGING_CATEGORY(lcThemeCatalogue, "mirt.publish.theme_catalogue")

namespace mirt::publish {

ThemeCatalogueLoader::ThemeCatalogueLoader(Fetch fetch, QStringList hosts)
    : m_fetch(std::move(fetch)), m_hosts(std::move(hosts))
{}

// Trims each host and strips its trailing slashes, so "host//" does not double the slash before
// the path. Blank entries, or ones made of slashes alone, are dropped.
QStringList ThemeCatalogueLoader::addresses() const
{
    QStringList urls;
    for (QString host : m_hosts) {
        host = host.trimmed();
        while (host.endsWith(QLatin1Char('/'))) {
            host.chop(1);
        }
        if (!host.isEmpty()) {
            urls.append(host + QString::fromLatin1(kCataloguePath));
        }
    }
    return urls;
}

QCoro::Task<QList<TarbekTheme>> ThemeCatalogueLoader::load()
{
    const QStringList urls = addresses();
    // Guarantees at least one attempt below, so lastFailure is set whenever the loop runs out.
    if (urls.isEmpty() || !m_fetch) {
        throw std::runtime_error("no theme catalogue address is configured");
    }
    std::exception_ptr lastFailure;
    for (const QString& url : urls) {
        try {
            const QJsonObject document = co_await m_fetch(url);
            // A document that answers but does not read is the catalogue's fault, not the
            // host's: it fails the load instead of trying the mirror.
            co_return TarbekThemeListResponse::fromJson(document).themes;
        } catch (const ThemeCatalogueFormatError&) {
            throw;
        } catch (...) {
            lastFailure = std::current_exception();
        }
        qCWarning(lcThemeCatalogue).noquote() << QStringLiteral("加载远程 Theme 索引失败 url=") +
                                                     url + QLatin1Char(' ') +
                                                     platform::Logging::describe(lastFailure);
    }
    // The caller sees only the last host's failure; earlier ones are in the log.
    std::rethrow_exception(lastFailure);
}

} // namespace mirt::publish
