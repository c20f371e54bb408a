/*
 * Refreshes the local font catalogue over HTTP and reads it back. A refresh compares the stored
 * entity tag with the one a mirror reports, downloads when they differ or cannot be compared, and
 * otherwise leaves the files alone. The catalogue and its tag are two separate files that have to
 * match, which governs the order in which they are written. Loading uses the cached file alone and
 * never the network.
 */
#include "fonts/remote_font_index_service.h"

#include "fonts/font_paths.h"
#include "platform/atomic_file.h"
#include "platform/build_settings.h"
#include "platform/http_client.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcRemoteFontIndex, "mirt.fonts.remote_index")

namespace {

constexpr std::chrono::seconds kCatalogueTimeout{15};
// The whole exchange: the per-step limits restart on every byte.
constexpr std::chrono::seconds kCatalogueTotalTimeout{60};
constexpr int kCatalogueMaxRedirects = 5;
constexpr int kFirstServerErrorStatus = 500;

platform::HttpRequest catalogueRequest(platform::HttpMethod method, const QString& address)
{
    // HEAD and GET share the same limits, which apply to one mirror at a time. With two mirrors
    // that do not finish, an unforced refresh may wait 2 x 2 x 60 = 240 seconds in all.
    platform::HttpRequest request;
    request.method = method;
    request.url = QUrl(address);
    request.headerTimeout = kCatalogueTimeout;
    request.bodyTimeout = kCatalogueTimeout;
    request.totalTimeout = kCatalogueTotalTimeout;
    request.maxRedirects = kCatalogueMaxRedirects;
    request.maxBodyBytes = RemoteFontIndexService::kMaxCatalogueBytes;
    return request;
}

// An answer the mirror gave (any status below 500), as opposed to a failed exchange.
bool isAnswer(const platform::HttpResponse& response)
{
    // A 404 is an answer, while a 503 or a timeout is not. The callers go on to the next mirror in
    // either case; the distinction only selects the log message.
    return response.ok() && response.status > 0 && response.status < kFirstServerErrorStatus;
}

QString failureText(const platform::HttpResponse& response)
{
    if (!response.ok()) {
        return QString::fromLatin1(platform::httpErrorName(response.error)) +
               QStringLiteral(": ") + response.errorMessage;
    }
    return QStringLiteral("status %1").arg(response.status);
}

} // namespace

// The client is used without a null check as soon as there is a mirror to ask.
RemoteFontIndexService::RemoteFontIndexService(std::shared_ptr<platform::HttpClient> client,
                                               QStringList mirrors)
    : m_client(std::move(client)), m_mirrors(std::move(mirrors))
{}

QStringList RemoteFontIndexService::mirrorsFromBuildSettings()
{
    QStringList mirrors;
    for (const QString& host : platform::BuildSettings::fontHosts()) {
        mirrors.append(host + QLatin1String(kCataloguePath));
    }
    return mirrors;
}

std::optional<QString> RemoteFontIndexService::entityTag(const platform::HttpResponse& response)
{
    for (const auto& [name, value] : response.headers) {
        // Header names are matched without regard to case. The value keeps its quotes and any W/
        // prefix, so tags are later compared as plain text and a weak tag differs from its strong
        // form.
        if (name.compare("etag", Qt::CaseInsensitive) != 0) {
            continue;
        }
        const QString tag = QString::fromUtf8(value).trimmed();
        if (!tag.isEmpty()) {
            return tag;
        }
    }
    return std::nullopt;
}

RemoteIndexRefreshResult RemoteFontIndexService::refresh(const QString& documentsRoot, bool force)
{
    for (const QString& folder :
         {FontPaths::cacheFontsDir(documentsRoot), FontPaths::cacheDir(documentsRoot)}) {
        // A failure here is only logged: a cache that is already readable can still be used, and a
        // download reports its own write errors.
        if (!QDir().mkpath(folder)) {
            qCWarning(lcRemoteFontIndex) << "Creating the font cache folder failed:" << folder;
        }
    }
    const QString cacheFile = FontPaths::remoteIndexCacheFile(documentsRoot);

    // Stays empty when the tag file is missing, blank or unreadable, which leads to a download
    // rather than an error.
    std::optional<QString> localTag;
    QFile tagFile(FontPaths::remoteIndexEtagFile(documentsRoot));
    if (tagFile.exists()) {
        if (tagFile.open(QIODevice::ReadOnly)) {
            const QString tag = QString::fromUtf8(tagFile.readAll()).trimmed();
            if (!tag.isEmpty()) {
                localTag = tag;
            }
        } else {
            qCWarning(lcRemoteFontIndex)
                << "Reading the font index ETag failed:" << tagFile.errorString();
        }
    }

    if (!force) {
        const std::optional<QString> remoteTag = remoteEntityTag();
        // The test of remoteTag alone is needed because two empty optionals compare equal, which
        // would skip the download when neither side has a tag. The cache file must also exist,
        // since a tag without its catalogue is of no use.
        if (remoteTag && remoteTag == localTag && QFileInfo(cacheFile).isFile()) {
            return {RemoteIndexRefreshResult::Kind::skippedByEtag, {}};
        }
    }

    if (download(documentsRoot)) {
        return {RemoteIndexRefreshResult::Kind::updated, {}};
    }
    // Reached when no mirror delivered; whether an earlier catalogue is on disk decides between a
    // tolerable failure and one with a message.
    if (QFileInfo(cacheFile).isFile()) {
        return {RemoteIndexRefreshResult::Kind::failedKeepCache, {}};
    }
    return {RemoteIndexRefreshResult::Kind::failed, QStringLiteral("刷新失败且无本地缓存")};
}

std::optional<QString> RemoteFontIndexService::remoteEntityTag()
{
    for (const QString& address : m_mirrors) {
        const platform::HttpResponse response =
            m_client->sendBlocking(catalogueRequest(platform::HttpMethod::Head, address));
        if (!isAnswer(response)) {
            qCWarning(lcRemoteFontIndex).noquote()
                << "获取远程字体索引 ETag 失败: " + address << failureText(response);
            continue;
        }
        if (response.status == 200) {
            // The first mirror to answer 200 decides, even if it sent no tag. The result is then
            // empty, and refresh goes on to download.
            return entityTag(response);
        }
        qCWarning(lcRemoteFontIndex).noquote()
            << QStringLiteral("字体索引 HEAD 非 200: %1 status=%2").arg(address).arg(response.status);
    }
    return std::nullopt;
}

bool RemoteFontIndexService::download(const QString& documentsRoot)
{
    for (const QString& address : m_mirrors) {
        const platform::HttpResponse response =
            m_client->sendBlocking(catalogueRequest(platform::HttpMethod::Get, address));
        if (!isAnswer(response)) {
            qCWarning(lcRemoteFontIndex).noquote()
                << "刷新字体索引失败，尝试下一源: " + address << failureText(response);
            continue;
        }
        if (response.status != 200) {
            qCWarning(lcRemoteFontIndex).noquote()
                << QStringLiteral("字体索引 GET 非 200: %1 status=%2").arg(address).arg(response.status);
            continue;
        }
        if (response.body.isEmpty()) {
            qCWarning(lcRemoteFontIndex).noquote() << "字体索引响应为空: " + address;
            continue;
        }
        // Parsed only as a test, with the result dropped, so that an error page sent with status
        // 200 cannot replace the cached catalogue. What gets stored is the body as received.
        try {
            (void)RemoteFontIndex::decode(response.body);
        } catch (const std::exception& error) {
            qCWarning(lcRemoteFontIndex).noquote()
                << "刷新字体索引失败，尝试下一源: " + address << error.what();
            continue;
        }
        // The catalogue is written before its tag. The other way round, a failed catalogue write
        // would leave the new tag beside the old content, and later refreshes would skip the
        // download as up to date.
        QString failure =
            platform::writeFileAtomically(FontPaths::remoteIndexCacheFile(documentsRoot),
                                          response.body);
        const std::optional<QString> tag = entityTag(response);
        if (failure.isEmpty() && tag) {
            failure = platform::writeFileAtomically(FontPaths::remoteIndexEtagFile(documentsRoot),
                                                    tag->toUtf8());
        }
        // A failed write also moves on to the next mirror, so true means that the catalogue and,
        // if one was sent, its tag were stored.
        if (!failure.isEmpty()) {
            qCWarning(lcRemoteFontIndex).noquote()
                << "刷新字体索引失败，尝试下一源: " + address << failure;
            continue;
        }
        return true;
    }
    return false;
}

RemoteFontIndex RemoteFontIndexService::loadEffectiveIndex(const QString& documentsRoot)
{
    QFile file(FontPaths::remoteIndexCacheFile(documentsRoot));
    if (!file.exists()) {
        return {};
    }
    // The open failure is raised so that it shares one handler with parse errors. Callers get the
    // same empty index for a missing and for a damaged file; only the log tells them apart.
    try {
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        return RemoteFontIndex::decode(file.readAll());
    } catch (const std::exception& error) {
        qCWarning(lcRemoteFontIndex) << "Reading the local font index failed:" << error.what();
        return {};
    }
}

} // namespace mirt::fonts
