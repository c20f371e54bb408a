#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vesko::store {
class NotesStore;
}
namespace vesko::net {
class PreviewServer;
}

namespace vesko::publish {

class PublishLog;
class SiteRenderer;

// One event of a site export, in the order the export reports them.
struct ExportEvent {
    enum class Kind { Started, Progress, Done, Failed };
    Kind kind = Kind::Started;
    std::string sessionTag;
    std::string logPath;
    std::uint32_t downloaded = 0;
    std::uint32_t pending = 0;
    std::uint32_t discovered = 0;
    std::uint32_t failedCount = 0;
    std::uint32_t pages = 0;
    std::string output;
    std::uint64_t bytes = 0;
    std::string message;
};

// The preview server (one at a time), the exports and their output of every site of a
// documents root. Site output lives in "<root>/publish/<siteId>/dist", themes unpack into
// "<root>/cache/publish/themes", logs go to "<root>/logs/publish".
class PublishService final {
public:
    static constexpr std::uint64_t kMaxZipBytes = 512ULL * 1024 * 1024;
    static constexpr int kProgressIntervalMs = 100;

    // The service the core's operations use.
    [[nodiscard]] static PublishService& instance();

    PublishService();
    ~PublishService();
    PublishService(const PublishService&) = delete;
    PublishService& operator=(const PublishService&) = delete;

    // Starts the site's preview (stopping another site's) and answers its address; the running
    // preview of the same site with the same theme package is kept.
    std::string previewUrl(const std::shared_ptr<store::NotesStore>& store, std::int32_t siteId,
                           const std::optional<std::string>& themePackagePath);
    // Re-reads the site; keeps the theme and the address.
    std::string previewRestart(const std::shared_ptr<store::NotesStore>& store,
                               std::int32_t siteId);
    // Drops the rendered pages and unpacks the theme package again.
    std::string previewColdRestart(const std::shared_ptr<store::NotesStore>& store,
                                   std::int32_t siteId,
                                   const std::optional<std::string>& themePackagePath);
    void previewStop();
    [[nodiscard]] std::optional<std::string> previewLogPath() const;
    [[nodiscard]] std::optional<std::string> exportLogPath() const;

    [[nodiscard]] static std::filesystem::path distFolder(const std::filesystem::path& root,
                                                          std::int32_t siteId);
    [[nodiscard]] bool distHasArtifacts(const std::filesystem::path& root,
                                        std::int32_t siteId) const;
    // The dist as a zip: entries in path order, refused past kMaxZipBytes.
    [[nodiscard]] std::vector<std::uint8_t> distZipBytes(const std::filesystem::path& root,
                                                         std::int32_t siteId) const;

    // Exports the site: `deliver` receives started, progress (at most ten a second), then done or
    // failed; it answers false once nobody listens, which cancels. `outputFolder` must be ""
    // (the default dist folder); `cleanFirst` replaces the dist, otherwise files of the earlier
    // dist that the new export did not write are kept. Throws, before started, for an unknown
    // site, a refused output folder or a second export of the same site.
    void exportSite(const std::shared_ptr<store::NotesStore>& store, std::int32_t siteId,
                    const std::string& outputFolder, bool cleanFirst,
                    const std::function<bool(const ExportEvent&)>& deliver);
    void exportCancel(std::int32_t siteId);

    // The site was saved: a running preview of it shows the new settings.
    void siteChanged(std::int32_t siteId);
    // The site was deleted: its preview stops, its export is cancelled, its output removed.
    void siteDeleted(const std::filesystem::path& root, std::int32_t siteId);

private:
    struct Content;
    struct Preview;

    [[nodiscard]] static std::shared_ptr<Content>
    makeContent(const std::shared_ptr<store::NotesStore>& store, std::int32_t siteId,
                const std::optional<std::string>& themePackagePath, bool fresh);
    std::string startPreview(const std::shared_ptr<store::NotesStore>& store,
                             std::int32_t siteId,
                             const std::optional<std::string>& themePackagePath, bool fresh,
                             bool keepRunning);
    void stopPreviewLocked(std::unique_ptr<Preview>& stopped);

    mutable std::mutex m_controlMutex;
    std::unique_ptr<Preview> m_preview;
    // The theme package each site was last previewed with, for exports without a preview.
    std::map<std::int32_t, std::optional<std::string>> m_packagePaths;
    mutable std::mutex m_exportsMutex;
    std::map<std::int32_t, std::shared_ptr<std::atomic<bool>>> m_exports;
    std::optional<std::string> m_exportLog;
};

} // namespace vesko::publish
