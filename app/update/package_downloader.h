#pragma once

#include "platform/cancel_token.h"
#include "platform/http_client.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mirt::update {

// A download that did not produce a package; the text says why.
class PackageDownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user (or a newer download) stopped it; not an error to show.
class PackageDownloadCancelled final : public PackageDownloadError {
public:
    PackageDownloadCancelled() : PackageDownloadError("download cancelled") {}
};

// Downloads an update package into the update cache through "<name>.part", so that a package
// is only ever complete or absent.
class PackageDownloader final {
public:
    // Without a size in the manifest no package may be larger than this.
    static constexpr qint64 kMaxPackageBytes = qint64(1) << 30;
    static constexpr int kMaxFileNameLength = 80;
    static constexpr const char* kFallbackFileName = "update.bin";
    // The whole download: the silence limit restarts on every chunk, this one does not.
    static constexpr std::chrono::seconds kTotalTimeout{1800};

    explicit PackageDownloader(platform::HttpClient& http);

    // The last non-empty path segment, decoded and reduced to letters, digits, ".", "_" and
    // "-" (others become "_"), at most 80 long; "update.bin" when nothing usable is left. The
    // result is a plain name that cannot leave the folder it is joined to.
    [[nodiscard]] static QString safeFileName(const QUrl& address);

    // The downloaded file's path. `expectedSize`, when given, caps the download and must equal
    // the final size. Throws PackageDownloadCancelled or PackageDownloadError.
    [[nodiscard]] QCoro::Task<QString>
    downloadToAppUpdateCache(QUrl address, QString cacheDir, std::optional<qint64> expectedSize,
                             platform::HttpProgress progress, platform::CancelToken cancel);

private:
    platform::HttpClient& m_http;
};

} // namespace mirt::update
