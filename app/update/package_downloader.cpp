/*
 * Fetches one package into the cache folder under a name derived from its address. The target and
 * its part file are cleared before the transfer, and the outcome is then tested in a fixed order:
 * cancelled, failed, wrong size. Each of these removes what it may have left and throws, so a
 * returned path stands for a finished file of the expected size, if one was given.
 */
#include "update/package_downloader.h"

#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

MIRT_LOGGING_CATEGORY(lcPackageDownload, "mirt.update.download")

namespace mirt::update {

namespace {

// A missing file is fine, and a failed removal is logged without stopping the caller.
void removeLeftover(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        qCWarning(lcPackageDownload) << "Deleting the old file failed:" << path;
    }
}

} // namespace

PackageDownloader::PackageDownloader(platform::HttpClient& http) : m_http(http) {}

QString PackageDownloader::safeFileName(const QUrl& address)
{
    // Split while still percent-encoded, so an encoded slash stays inside its segment:
    // "/dl/a%2Fb.deb" gives "a%2Fb.deb", decoded to "a/b.deb" and reduced to "a_b.deb". Decoding
    // first would cut it to "b.deb".
    const QStringList segments =
        address.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString name = segments.isEmpty()
                       ? QString()
                       : QUrl::fromPercentEncoding(segments.constLast().toUtf8());
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                             (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!allowed) {
            c = QLatin1Char('_');
        }
    }
    if (name.size() > kMaxFileNameLength) {
        // Keep the end, where the extension that tells the system how to open it is.
        name = name.right(kMaxFileNameLength);
    }
    // Both dot names consist of allowed characters and pass the loop unchanged, but they name
    // folders, not a file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return QString::fromLatin1(kFallbackFileName);
    }
    return name;
}

// The arguments are taken by value because the coroutine outlives the call expression: references
// to the caller's temporaries could dangle after the co_await.
QCoro::Task<QString> PackageDownloader::downloadToAppUpdateCache(
    QUrl address, QString cacheDir, std::optional<qint64> expectedSize,
    platform::HttpProgress progress, platform::CancelToken cancel)
{
    if (!address.isValid() || address.scheme().isEmpty()) {
        throw PackageDownloadError("无法从 URL 解析文件名: " + address.toString().toStdString());
    }
    if (!QDir().mkpath(cacheDir)) {
        throw PackageDownloadError("无法创建更新缓存目录: " + cacheDir.toStdString());
    }
    const QString target = QDir(cacheDir).filePath(safeFileName(address));
    removeLeftover(platform::HttpClient::partPath(target));
    removeLeftover(target);

    platform::HttpRequest request;
    request.url = address;
    request.headerTimeout = std::chrono::seconds(30);
    request.bodyTimeout = std::chrono::seconds(120);
    request.totalTimeout = kTotalTimeout;
    // A given size above 0 becomes the limit, so an oversized body is stopped during the transfer.
    // With no size, or 0, the general limit of 1 GiB applies.
    request.maxBodyBytes = expectedSize && *expectedSize > 0 ? *expectedSize : kMaxPackageBytes;
    const platform::HttpResponse response =
        co_await m_http.download(std::move(request), target, std::move(progress), cancel);
    // Tested before success, and on the token as well, because the cancel may come when the
    // transfer has already finished. That is why the finished target is removed along with the
    // part file.
    if (cancel.isCancelled() || response.error == platform::HttpError::Cancelled) {
        removeLeftover(platform::HttpClient::partPath(target));
        removeLeftover(target);
        throw PackageDownloadCancelled();
    }
    if (!response.ok()) {
        qCWarning(lcPackageDownload) << "Downloading the installer package failed:" << address
                                     << response.error << response.status << response.errorMessage;
        removeLeftover(platform::HttpClient::partPath(target));
        throw PackageDownloadError(std::string("download failed: ") +
                                   platform::httpErrorName(response.error));
    }
    const qint64 size = QFileInfo(target).size();
    // The limit above stops a body that is too long; this catches one that is too short. The file
    // already bears its final name here, so it must be removed before throwing.
    if (expectedSize && size != *expectedSize) {
        qCWarning(lcPackageDownload) << "Installer package size mismatch:" << size << *expectedSize;
        removeLeftover(target);
        throw PackageDownloadError("downloaded size differs from the manifest's");
    }
    co_return target;
}

} // namespace mirt::update
