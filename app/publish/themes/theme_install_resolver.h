#pragma once

#include "platform/provider.h"
#include "publish/deploy/async_serial_gate.h"
#include "publish/themes/tarbek_theme.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class HttpClient;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::publish {

// The local archive a preview is started with; none for the built-in theme, which the core
// holds itself.
struct ThemeInstallParams {
    std::optional<QString> packagePath;
    bool operator==(const ThemeInstallParams&) const = default;
};

// Turns a theme line into the archive the preview server is given: a local name is looked up
// in the theme folders, a download address is fetched into the theme cache, and a registry
// reference other than the built-in theme is installed once from the download addresses its
// catalogue entry lists and found in the cache from then on, offline too. Downloads are
// bounded in time and size, go over https (plain http only to this machine), are kept only
// when the status is 200 and the file is a zip archive without unsafe entries, and leave no
// file behind when they fail. A cached archive answers only what it came from (kept in
// "<name>.source" beside it: the address, or owner/name@version for a catalogue theme).
// Downloads run one at a time. GUI thread only.
class ThemeInstallResolver final {
public:
    struct Limits {
        std::chrono::milliseconds headerTimeout{20000};
        // The longest silence while the body arrives.
        std::chrono::milliseconds bodyTimeout{30000};
        // The whole download, however steadily its bytes arrive.
        std::chrono::milliseconds totalTimeout{180000};
        qint64 maxArchiveBytes = 64LL * 1024 * 1024;
        qint64 maxEntries = 20000;
        qint64 maxUnpackedBytes = 512LL * 1024 * 1024;
    };

    static constexpr const char* kSourceSuffix = ".source";

    // The themes of the catalogue; raises when no catalogue host answers.
    using CatalogueLoad = std::function<QCoro::Task<QList<TarbekTheme>>()>;

    ThemeInstallResolver(std::function<QString()> documentsRoot, platform::HttpClient& http);
    ThemeInstallResolver(std::function<QString()> documentsRoot, platform::HttpClient& http,
                         Limits limits, CatalogueLoad catalogue = {});

    // Raises with a readable message when the theme cannot be made available.
    [[nodiscard]] QCoro::Task<ThemeInstallParams> resolveForPreview(QString expression);
    // For a download address, forgets its cached archive so that the next resolve fetches it
    // again; other kinds do nothing. Raises when the address is rejected or the delete fails.
    [[nodiscard]] QCoro::Task<void> clearUrlThemeCacheIfNeeded(QString expression);

    // Raises unless `path` opens as a zip archive whose entries are relative, free of "..",
    // not links, and within the entry and size limits.
    static void checkThemeArchive(const QString& path, const Limits& limits);

private:
    [[nodiscard]] QString documentsRoot() const;
    [[nodiscard]] QCoro::Task<ThemeInstallParams> installFromCatalogue(QString expression);
    // `source` is what the cached file answers from then on.
    [[nodiscard]] QCoro::Task<void> download(QString address, QString target, QString source);

    std::function<QString()> m_documentsRoot;
    platform::HttpClient& m_http;
    Limits m_limits;
    CatalogueLoad m_catalogue;
    AsyncSerialGate m_downloads;
};

// Over the documents root and the theme catalogue of the publish environment and the
// application's HTTP client.
[[nodiscard]] std::unique_ptr<ThemeInstallResolver>
makeThemeInstallResolver(platform::ProviderContainer& container);

inline const platform::Provider<ThemeInstallResolver> themeInstallResolverProvider{
    "themeInstallResolverProvider", makeThemeInstallResolver};

} // namespace mirt::publish
