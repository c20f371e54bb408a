#pragma once

#include "fonts/remote_font_index.h"
#include "fonts/remote_index_refresh_result.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace mirt::platform {
class HttpClient;
struct HttpResponse;
} // namespace mirt::platform

namespace mirt::fonts {

// Keeps a copy of the font catalogue under the documents root: fetched from the mirrors in
// turn, revalidated by its entity tag, and kept when every mirror fails. Blocking; runs on a
// worker thread or wherever its caller may wait. The cached file holds the bytes received.
class RemoteFontIndexService final {
public:
    static constexpr const char* kCataloguePath = "/fonts/fonts-index.json";
    // A larger catalogue is refused by its mirror.
    static constexpr qint64 kMaxCatalogueBytes = 8 * 1024 * 1024;

    // `mirrors` are full catalogue addresses, tried in order; none means no remote catalogue.
    RemoteFontIndexService(std::shared_ptr<platform::HttpClient> client, QStringList mirrors);

    // The build's font hosts, each followed by kCataloguePath.
    [[nodiscard]] static QStringList mirrorsFromBuildSettings();

    [[nodiscard]] RemoteIndexRefreshResult refresh(const QString& documentsRoot,
                                                   bool force = false);
    // The cached catalogue; empty when there is none or it cannot be read.
    [[nodiscard]] static RemoteFontIndex loadEffectiveIndex(const QString& documentsRoot);

    // The first non-blank entity tag of a response, trimmed.
    [[nodiscard]] static std::optional<QString> entityTag(const platform::HttpResponse& response);

private:
    [[nodiscard]] std::optional<QString> remoteEntityTag();
    [[nodiscard]] bool download(const QString& documentsRoot);

    std::shared_ptr<platform::HttpClient> m_client;
    QStringList m_mirrors;
};

} // namespace mirt::fonts
