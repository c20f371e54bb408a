/*
 * Serves a preview of one notes site through a local HTTP server, and exports a site by crawling
 * such a server into static files, which can then be packed as a zip. A request copies the current
 * Content pointer out of the preview's slot and renders from it, so settings and theme can change
 * while the server runs. m_controlMutex guards the preview and the known theme packages and is
 * taken before a slot's mutex. m_exportsMutex guards the running exports' cancel flags and the
 * latest export log. An export builds in a staging folder and replaces the site's dist folder only
 * after a successful crawl.
 */
#include "publish/publish_service.h"

#include "net/preview_server.h"
#include "net/site_crawler.h"
#include "publish/publish_log.h"
#include "publish/site_renderer.h"
#include "publish/theme_package.h"
#include "store/notes_store.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vesko::publish {

namespace {

std::filesystem::path themesCacheOf(const std::filesystem::path& root)
{
    return root / "cache" / "publish" / "themes";
}

std::filesystem::path logsOf(const std::filesystem::path& root)
{
    return root / "logs" / "publish";
}

} // namespace

// What a server renders: the site, its theme and where its notes come from. Replaced whole on
// a restart; requests in flight finish with the one they took.
struct PublishService::Content {
    std::shared_ptr<store::NotesStore> store;
    std::shared_ptr<SiteRenderer> renderer;
    std::shared_ptr<PublishLog> log;
};

struct PublishService::Preview {
    std::int32_t siteId = 0;
    // Compared with the requested package to tell whether a running preview can be kept as it is.
    std::optional<std::string> packagePath;
    std::shared_ptr<PublishLog> log;
    // Shared, because the server's request handler holds its own copies of the mutex and the slot
    // and so needs no pointer to this Preview.
    std::shared_ptr<std::mutex> slotMutex = std::make_shared<std::mutex>();
    // The outer pointer is common to the Preview and the handler and stays the same; the inner one
    // is what set() exchanges.
    std::shared_ptr<std::shared_ptr<Content>> slot = std::make_shared<std::shared_ptr<Content>>();
    // Declared last so that it is destroyed first, before the members its handlers work with.
    std::unique_ptr<net::PreviewServer> server;

    void set(std::shared_ptr<Content> content)
    {
        std::lock_guard lock(*slotMutex);
        *slot = std::move(content);
    }
};

PublishService& PublishService::instance()
{
    // Never destroyed, like the runtime: no server thread is joined during process exit.
    static auto* service = new PublishService;
    return *service;
}

PublishService::PublishService() = default;

PublishService::~PublishService()
{
    // Declared before the lock and therefore destroyed after it: the server closes under the
    // mutex, the remainder of the Preview is freed once the mutex is released.
    std::unique_ptr<Preview> stopped;
    std::lock_guard lock(m_controlMutex);
    stopPreviewLocked(stopped);
}

std::shared_ptr<PublishService::Content>
PublishService::makeContent(const std::shared_ptr<store::NotesStore>& store, std::int32_t siteId,
                            const std::optional<std::string>& themePackagePath, bool fresh)
{
    // Nothing shared is touched here, so when the site cannot be read or its theme cannot be
    // resolved, the exception leaves a running preview as it was.
    store::PublishSite site = store->publishSiteGet(siteId);
    auto theme = ThemePackage::resolve(site.theme, themePackagePath,
                                       themesCacheOf(store->documentsRoot()), fresh);
    auto content = std::make_shared<Content>();
    content->store = store;
    // The site is moved away here, so its theme has to be resolved before this line.
    content->renderer = std::make_shared<SiteRenderer>(std::move(site), std::move(theme));
    return content;
}

namespace {

// Renders a request from the current notes of the site's space.
template <typename ContentPtr>
std::optional<net::PreviewResponse> renderRequest(const ContentPtr& content,
                                                  const std::string& path)
{
    // A slot holds a null pointer until the first set().
    if (!content) {
        return std::nullopt;
    }
    const auto& renderer = *content->renderer;
    // Notes are read from the store again for each request, so an edited note needs no new
    // Content; changed site settings or another theme do.
    auto page = content->renderer->page(content->store->publishNotes(renderer.site().spaceId),
                                        path);
    if (!page) {
        return std::nullopt;
    }
    return net::PreviewResponse{200, std::move(page->contentType), std::move(page->body)};
}

// The theme package a site was last previewed with, and the theme expression it stood for,
// kept beside its export: an export after a restart (a deploy starts no preview) needs the same
// theme, which only the app can resolve. A site whose theme changed since gets no package.
std::filesystem::path rememberedPackageFile(const std::filesystem::path& root, std::int32_t siteId)
{
    // The file lies next to the dist folder, not in it, so an export that replaces dist leaves it
    // in place, while siteDeleted() removes it with the site's folder.
    return root / "publish" / std::to_string(siteId) / "theme-package";
}

void rememberPackage(const std::filesystem::path& root, std::int32_t siteId,
                     const std::string& theme, const std::optional<std::string>& packagePath)
{
    const auto file = rememberedPackageFile(root, siteId);
    std::error_code ignored;
    // Without a package the old record has to go, or a later export would pick up a package the
    // preview no longer uses.
    if (!packagePath || packagePath->empty()) {
        std::filesystem::remove(file, ignored);
        return;
    }
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Two lines, theme first and path second, in the order rememberedPackage() reads them.
    out << theme << '\n' << *packagePath << '\n';
}

std::optional<std::string> rememberedPackage(const std::filesystem::path& root, std::int32_t siteId,
                                             const std::string& theme)
{
    std::ifstream in(rememberedPackageFile(root, siteId), std::ios::binary);
    std::string rememberedTheme;
    std::string path;
    // The record counts only if both lines can be read, the theme is still the site's present one
    // and the path is not empty. A record for theme "a" is ignored once the site uses theme "b".
    if (!in || !std::getline(in, rememberedTheme) || !std::getline(in, path) ||
        rememberedTheme != theme || path.empty()) {
        return std::nullopt;
    }
    std::error_code ignored;
    // The package may have been removed since it was recorded; the caller then goes on without
    // one.
    if (!std::filesystem::exists(path, ignored)) {
        return std::nullopt;
    }
    return path;
}

} // namespace

// Ends in one of three ways: the running preview is left alone, its content is exchanged behind
// the same address, or a new server replaces the old one. With keepRunning, the same site and the
// same package give the first; another package, or no keepRunning, gives the second; another site
// gives the third. The flag fresh is handed on to the theme resolution.
std::string PublishService::startPreview(const std::shared_ptr<store::NotesStore>& store,
                                         std::int32_t siteId,
                                         const std::optional<std::string>& themePackagePath,
                                         bool fresh, bool keepRunning)
{
    // Outlives the lock below, so what is left of a stopped preview is freed after the mutex is
    // released.
    std::unique_ptr<Preview> stopped;
    std::string url;
    {
        std::lock_guard lock(m_controlMutex);
        if (m_preview && m_preview->siteId == siteId && keepRunning &&
            m_preview->packagePath == themePackagePath) {
            return m_preview->server->url();
        }
        // Built before any state changes, because this is the step that can fail on the site or
        // its theme.
        auto content = makeContent(store, siteId, themePackagePath, fresh);
        // An absent package is recorded too: exportSite() takes an entry without a path as the
        // answer and does not look at the remembered file.
        m_packagePaths[siteId] = themePackagePath;
        rememberPackage(store->documentsRoot(), siteId, content->renderer->site().theme,
                        themePackagePath);
        if (m_preview && m_preview->siteId == siteId) {
            // A restart keeps the server and its address; only what it renders changes.
            content->log = m_preview->log;
            m_preview->packagePath = themePackagePath;
            m_preview->set(content);
            m_preview->log->write("INFO", std::string(fresh ? "cold" : "warm") +
                                              " restart of site " + std::to_string(siteId));
            return m_preview->server->url();
        }
        // Reached when no preview runs or another site's does. The old server is closed before the
        // new one is created, so two previews never run side by side.
        stopPreviewLocked(stopped);
        auto preview = std::make_unique<Preview>();
        preview->siteId = siteId;
        preview->packagePath = themePackagePath;
        preview->log =
            std::make_shared<PublishLog>(logsOf(store->documentsRoot()), "preview");
        content->log = preview->log;
        // The slot is filled before the server exists, so even the first request finds its
        // content.
        preview->set(content);
        auto mutex = preview->slotMutex;
        auto slot = preview->slot;
        auto log = preview->log;
        preview->server = std::make_unique<net::PreviewServer>(
            [mutex, slot](const std::string& path) {
                std::shared_ptr<Content> current;
                {
                    // The lock covers only the copy of the pointer. Rendering happens outside it,
                    // so a slow page does not hold up a restart, and the copy keeps the Content
                    // alive if the slot is exchanged meanwhile.
                    std::lock_guard guard(*mutex);
                    current = *slot;
                }
                return renderRequest(current, path);
            },
            [log](const std::string& method, const std::string& target, int status) {
                // The status picks the level: 503 is logged as ERROR, 404 as WARN, 200 or 304 as
                // DEBUG.
                log->write(status >= 500 ? "ERROR" : status >= 400 ? "WARN" : "DEBUG",
                           method + " " + target + " " + std::to_string(status));
            });
        url = preview->server->url();
        preview->log->write("INFO", "preview of site " + std::to_string(siteId) +
                                        " listening on " + url);
        // Stored last, so an exception while the log or server is being set up leaves no
        // half-built preview behind.
        m_preview = std::move(preview);
    }
    return url;
}

std::string PublishService::previewUrl(const std::shared_ptr<store::NotesStore>& store,
                                       std::int32_t siteId,
                                       const std::optional<std::string>& themePackagePath)
{
    return startPreview(store, siteId, themePackagePath, false, true);
}

std::string PublishService::previewRestart(const std::shared_ptr<store::NotesStore>& store,
                                           std::int32_t siteId)
{
    // Stays empty when this site is not the one being previewed; the preview then starts without a
    // package.
    std::optional<std::string> packagePath;
    {
        // The lock ends with this block because startPreview() takes the same mutex itself.
        std::lock_guard lock(m_controlMutex);
        if (m_preview && m_preview->siteId == siteId) {
            packagePath = m_preview->packagePath;
        }
    }
    return startPreview(store, siteId, packagePath, false, false);
}

std::string PublishService::previewColdRestart(const std::shared_ptr<store::NotesStore>& store,
                                               std::int32_t siteId,
                                               const std::optional<std::string>& themePackagePath)
{
    return startPreview(store, siteId, themePackagePath, true, false);
}

// The caller holds m_controlMutex and passes a pointer that outlives its lock. Without a preview
// nothing happens. On return m_preview is empty and the port is closed.
void PublishService::stopPreviewLocked(std::unique_ptr<Preview>& stopped)
{
    if (m_preview) {
        // Written before the move, which leaves m_preview null.
        m_preview->log->write("INFO", "preview of site " + std::to_string(m_preview->siteId) +
                                          " stopped");
        stopped = std::move(m_preview);
        // Closing the port waits for requests in flight; they never take the control lock.
        stopped->server.reset();
    }
}

void PublishService::previewStop()
{
    std::unique_ptr<Preview> stopped;
    std::lock_guard lock(m_controlMutex);
    stopPreviewLocked(stopped);
}

std::optional<std::string> PublishService::previewLogPath() const
{
    std::lock_guard lock(m_controlMutex);
    if (!m_preview) {
        return std::nullopt;
    }
    // The path changes when the log moves on to its next part, so it is asked for anew each time.
    return m_preview->log->currentFile().string();
}

std::optional<std::string> PublishService::exportLogPath() const
{
    std::lock_guard lock(m_exportsMutex);
    // Belongs to the export started last, whichever site it was for, and remains after that export
    // has ended.
    return m_exportLog;
}

std::filesystem::path PublishService::distFolder(const std::filesystem::path& root,
                                                 std::int32_t siteId)
{
    return root / "publish" / std::to_string(siteId) / "dist";
}

bool PublishService::distHasArtifacts(const std::filesystem::path& root, std::int32_t siteId) const
{
    // With an error code, a missing or unreadable folder answers false instead of throwing.
    std::error_code error;
    const auto dist = distFolder(root, siteId);
    return std::filesystem::is_directory(dist, error) &&
           std::filesystem::exists(dist / "index.html", error);
}

// Writes the archive to a temporary file beside dist, reads it back into memory and deletes it.
// Throws when there is no index.html, when the files together exceed kMaxZipBytes, or when the
// archive cannot be written.
std::vector<std::uint8_t> PublishService::distZipBytes(const std::filesystem::path& root,
                                                       std::int32_t siteId) const
{
    const auto dist = distFolder(root, siteId);
    if (!distHasArtifacts(root, siteId)) {
        throw std::runtime_error("no exported site to archive; export the site first");
    }
    // Folders and files, each folder before what it holds.
    std::vector<std::pair<std::filesystem::path, bool>> entries;
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
        // Tested first because the checks below follow links: a link to a file outside dist would
        // otherwise be packed as a regular file.
        if (entry.is_symlink()) {
            continue;
        }
        if (entry.is_directory()) {
            entries.emplace_back(entry.path(), true);
            continue;
        }
        if (!entry.is_regular_file()) {
            continue;
        }
        // Adds up sizes before compression, so the limit stops the walk before any archive is
        // begun.
        total += entry.file_size();
        if (total > kMaxZipBytes) {
            throw std::runtime_error("the exported site is too large to archive");
        }
        entries.emplace_back(entry.path(), false);
    }
    // Paths compare element by element, so "posts" comes before "posts/a.html", and a folder's
    // contents stay together. The order of entries no longer depends on how the file system lists
    // them.
    std::sort(entries.begin(), entries.end());
    // Gives each call in this process its own file name, such as ".archive-1.zip" and
    // ".archive-2.zip", so simultaneous calls do not share one.
    static std::atomic<std::uint64_t> archiveCount{0};
    const auto archivePath =
        dist.parent_path() / (".archive-" + std::to_string(++archiveCount) + ".zip");
    std::error_code ignored;
    // The count starts over with the process, so a file of the same name may be left from an
    // earlier run.
    std::filesystem::remove(archivePath, ignored);
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot write the site archive");
    }
    // The dist is owner-only like every file of the core; the archive is for a web server,
    // so its entries carry ordinary modes rather than the ones on disk.
    constexpr zip_uint32_t kFileMode = 0100644;
    constexpr zip_uint32_t kFolderMode = 0040755;
    for (const auto& [path, folder] : entries) {
        // Names are relative to dist and use forward slashes, as the zip format demands.
        std::string name = std::filesystem::relative(path, dist).generic_string();
        zip_int64_t index = -1;
        if (folder) {
            name += "/";
            index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else if (zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1)) {
            index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // A successful add hands the source to the archive; after a failed one it still
            // belongs to this function and must be freed here.
            if (index < 0) {
                zip_source_free(source);
            }
        }
        // An index still at -1 also covers a source that could not be created. The Unix mode
        // belongs in the upper 16 bits of the external attributes, hence the shift.
        if (index < 0 ||
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             (folder ? kFolderMode : kFileMode) << 16) != 0) {
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name + " to the site archive");
        }
    }
    // libzip reads the added files and writes the archive only now, so a file that vanished since
    // the walk shows up here. A failed close leaves the handle open, and it has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        std::filesystem::remove(archivePath, ignored);
        throw std::runtime_error("cannot write the site archive");
    }
    std::ifstream in(archivePath, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::filesystem::remove(archivePath, ignored);
    return bytes;
}

void PublishService::exportCancel(std::int32_t siteId)
{
    std::lock_guard lock(m_exportsMutex);
    if (const auto found = m_exports.find(siteId); found != m_exports.end()) {
        // Only raises the flag and does not wait; the export acts on it at its next check.
        found->second->store(true);
    }
}

// Runs the whole export before returning. Started comes first, then Progress, then Done or Failed.
// Errors ahead of Started are thrown to the caller, while those inside the try block become a
// Failed event. A deliver that answers false gets no further events, and during the crawl this
// also cancels the export.
void PublishService::exportSite(const std::shared_ptr<store::NotesStore>& store,
                                std::int32_t siteId, const std::string& outputFolder,
                                bool cleanFirst,
                                const std::function<bool(const ExportEvent&)>& deliver)
{
    if (!outputFolder.empty()) {
        throw std::runtime_error("an export goes to the site's own output folder; "
                                 "another output folder is not accepted");
    }
    const std::filesystem::path root = store->documentsRoot();
    (void)store->publishSiteGet(siteId);
    // Shared with m_exports, through which exportCancel() reaches it from another thread.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(m_exportsMutex);
        // One export per site at a time; exports of different sites may overlap.
        if (m_exports.contains(siteId)) {
            throw std::runtime_error("an export of this site is already running");
        }
        m_exports[siteId] = cancelled;
    }
    // Removes the entry however the function is left, by return or exception. Otherwise the site
    // would count as being exported from then on.
    struct Registration {
        PublishService* service;
        std::int32_t siteId;
        ~Registration()
        {
            std::lock_guard lock(service->m_exportsMutex);
            service->m_exports.erase(siteId);
        }
    } registration{this, siteId};

    auto log = std::make_shared<PublishLog>(logsOf(root), "export-" + std::to_string(siteId));
    const std::string logPath = log->currentFile().string();
    const std::string tag = PublishLog::sessionTag();
    {
        std::lock_guard lock(m_exportsMutex);
        m_exportLog = logPath;
    }
    bool listening = true;
    const auto send = [&](const ExportEvent& event) {
        if (listening && !deliver(event)) {
            listening = false;
        }
    };
    ExportEvent started;
    started.kind = ExportEvent::Kind::Started;
    started.sessionTag = tag;
    started.logPath = logPath;
    send(started);
    log->write("INFO", "export of site " + std::to_string(siteId) + " started (" + tag + ")");

    const auto dist = distFolder(root, siteId);
    // A sibling of dist, so putting it in place later is a rename within one parent folder and not
    // a copy.
    const auto staging = dist.parent_path() / (".staging-" + tag);
    std::error_code ignored;
    // The common end of cancelled, empty and failed exports: drops the staging folder, logs the
    // message and reports it.
    const auto fail = [&](const std::string& message, std::uint32_t failedCount) {
        std::filesystem::remove_all(staging, ignored);
        log->write("ERROR", message);
        ExportEvent failed;
        failed.kind = ExportEvent::Kind::Failed;
        failed.message = message;
        failed.logPath = logPath;
        failed.failedCount = failedCount;
        send(failed);
    };
    try {
        // The running preview of this site is crawled; otherwise a private server serves it.
        std::uint16_t port = 0;
        std::unique_ptr<net::PreviewServer> privateServer;
        std::optional<std::string> packagePath;
        {
            // Held just to read the port and package. The crawl runs without it, so preview calls
            // are not blocked for the length of an export.
            std::lock_guard lock(m_controlMutex);
            if (m_preview && m_preview->siteId == siteId) {
                port = m_preview->server->port();
            }
            // What this process recorded wins over the remembered file, which matters only when
            // the site has had no preview since the start.
            if (const auto known = m_packagePaths.find(siteId); known != m_packagePaths.end()) {
                packagePath = known->second;
            } else {
                packagePath = rememberedPackage(store->documentsRoot(), siteId,
                                                store->publishSiteGet(siteId).theme);
            }
        }
        // Zero means that no preview of this site is running.
        if (port == 0) {
            auto content = makeContent(store, siteId, packagePath, false);
            privateServer = std::make_unique<net::PreviewServer>(
                [content](const std::string& path) { return renderRequest(content, path); });
            port = privateServer->port();
        }
        log->write("INFO", "crawling http://127.0.0.1:" + std::to_string(port) + "/");
        std::filesystem::remove_all(staging, ignored);
        // The throwing form, unlike the cleanup above it: without a staging folder the export has
        // to end as failed.
        std::filesystem::create_directories(staging);
        net::SiteCrawler crawler(port, staging, {});
        // Set a second back so that, with an interval of up to a second, the first counts go out
        // at once.
        auto lastProgress = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        ExportEvent progress;
        progress.kind = ExportEvent::Kind::Progress;
        bool progressHeld = false;
        const net::CrawlOutcome outcome = crawler.run(
            [&] { return cancelled->load() || !listening; },
            [&](const net::CrawlProgress& counts) {
                progress.downloaded = counts.downloaded;
                progress.pending = counts.pending;
                progress.discovered = counts.discovered;
                progress.failedCount = counts.failed;
                const auto now = std::chrono::steady_clock::now();
                // lastProgress moves only when counts are sent. If the interval were 250 ms,
                // counts arriving at 0, 100 and 300 ms would go out at 0 and 300, and those at 100
                // would be held.
                progressHeld = now - lastProgress < std::chrono::milliseconds(kProgressIntervalMs);
                if (!progressHeld) {
                    lastProgress = now;
                    send(progress);
                }
            },
            [&](const char* level, const std::string& message) { log->write(level, message); });
        privateServer.reset();
        // The flags are read again because a cancel, or a listener that stops, may come after the
        // crawler's last check.
        if (outcome.cancelled || cancelled->load() || !listening) {
            fail("Export cancelled", outcome.failed);
            return;
        }
        // The final counts always go out, so what the listener shows last agrees with the log.
        if (progressHeld) {
            send(progress);
        }
        // Stops here so that an empty result does not replace the earlier output.
        if (outcome.pages == 0) {
            fail("Export found no pages to write", outcome.failed);
            return;
        }
        // Without cleanFirst, earlier files the crawl did not produce are carried over. If dist
        // holds index.html and old.html and the crawl wrote index.html, the new index.html stays
        // and old.html is copied in.
        if (!cleanFirst && std::filesystem::is_directory(dist)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
                const auto target = staging / std::filesystem::relative(entry.path(), dist);
                if (entry.is_regular_file() && !entry.is_symlink() &&
                    !std::filesystem::exists(target)) {
                    std::filesystem::create_directories(target.parent_path());
                    std::filesystem::copy_file(entry.path(), target);
                }
            }
        }
        // The earlier output is replaced only now, in two renames.
        const auto previous = dist.parent_path() / (".previous-" + tag);
        // The old folder has to be moved away first, since a folder cannot be renamed onto one
        // that has contents.
        if (std::filesystem::exists(dist)) {
            std::filesystem::rename(dist, previous);
        }
        std::filesystem::rename(staging, dist);
        // The new output is already in place, so failing to delete the old one does not fail the
        // export.
        std::filesystem::remove_all(previous, ignored);
        log->write("INFO", "export done: " + std::to_string(outcome.pages) + " pages, " +
                               std::to_string(outcome.failed) + " failed, " +
                               std::to_string(outcome.bytes) + " bytes into " + dist.string());
        ExportEvent done;
        done.kind = ExportEvent::Kind::Done;
        done.pages = outcome.pages;
        done.failedCount = outcome.failed;
        done.output = dist.string();
        done.bytes = outcome.bytes;
        done.logPath = logPath;
        // Sent after the swap, so the listener can open the output folder as soon as it hears of
        // it.
        send(done);
    } catch (const std::exception& error) {
        // The crawl's outcome is out of scope here, so the failed count is given as 0.
        fail(std::string("Export failed: ") + error.what(), 0);
    }
}

// Rebuilds the content of a running preview from the site's stored settings, with the same store
// and package. Does nothing when another site or none is being previewed.
void PublishService::siteChanged(std::int32_t siteId)
{
    // Held throughout, so the preview cannot be stopped or replaced while its content is rebuilt.
    std::lock_guard lock(m_controlMutex);
    if (!m_preview || m_preview->siteId != siteId) {
        return;
    }
    std::shared_ptr<Content> current;
    {
        std::lock_guard guard(*m_preview->slotMutex);
        current = *m_preview->slot;
    }
    try {
        auto content = makeContent(current->store, siteId, m_preview->packagePath, false);
        content->log = m_preview->log;
        m_preview->set(std::move(content));
    } catch (const std::exception& error) {
        // The slot is exchanged only after a successful build, so on failure requests go on with
        // the earlier content.
        m_preview->log->write("WARN", std::string("preview kept its settings: ") + error.what());
    }
}

void PublishService::siteDeleted(const std::filesystem::path& root, std::int32_t siteId)
{
    exportCancel(siteId);
    {
        // The inner block ends the preview and releases the lock before the site's folder is
        // deleted.
        std::unique_ptr<Preview> stopped;
        std::lock_guard lock(m_controlMutex);
        m_packagePaths.erase(siteId);
        if (m_preview && m_preview->siteId == siteId) {
            stopPreviewLocked(stopped);
        }
    }
    std::error_code ignored;
    // Takes the dist folder and the remembered theme package along; the logs lie under another
    // folder and stay.
    std::filesystem::remove_all(root / "publish" / std::to_string(siteId), ignored);
}

} // namespace vesko::publish
