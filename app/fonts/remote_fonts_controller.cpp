/*
 * Publishes the fonts state and carries out the screens' actions on it. The constructor starts a
 * first disk read, and until that yields data the other actions end at once. Most actions copy the
 * folder path they need, wait for a worker, then merge the result through updateData. A QPointer
 * taken before the first suspension tells the resumed coroutine whether the controller still
 * exists, so members may be touched only after testing it. The startup pass and the pass after a
 * refresh both run through RemoteFontsBackgroundSync and then reload from disk, since a pass
 * changes files and not this state.
 */
#include "fonts/remote_fonts_controller.h"

#include "fonts/font_file_remover.h"
#include "fonts/font_health_checker.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_runtime_loader.h"
#include "fonts/remote_font_index_service.h"
#include "fonts/remote_fonts_background_sync.h"
#include "fonts/user_fonts_scanner.h"
#include "platform/logging.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcRemoteFonts, "mirt.fonts.controller")

namespace {

// What a read of the folder, the manifest and the catalogue gives.
struct FontsDiskSnapshot {
    RemoteFontIndex index;
    FontManifest manifest;
    QStringList discoveredLocalFontIds;
    QStringList healthyFontIds;
};

// Health is checked against the folder at the time of the call, so the list has to be built again
// whenever the manifest or the files change.
QStringList healthyIdsOf(const QString& documentsRoot, const FontManifest& manifest)
{
    QStringList healthy;
    for (const auto& [fontId, entry] : manifest.installed) {
        if (FontHealthChecker::isHealthy(documentsRoot, entry)) {
            healthy.append(fontId);
        }
    }
    return healthy;
}

// Blocking; for a worker.
FontsDiskSnapshot readFontsFromDisk(const QString& documentsRoot)
{
    FontsDiskSnapshot snapshot;
    // The scan comes first because it may update the manifest; health is then judged on the
    // manifest it returned, so both parts of the snapshot agree.
    const UserFontsScanResult scan = UserFontsScanner().scanAndUpdateManifest(documentsRoot);
    snapshot.manifest = scan.manifest;
    snapshot.discoveredLocalFontIds = scan.discoveredLocalFontIds;
    snapshot.index = RemoteFontIndexService::loadEffectiveIndex(documentsRoot);
    snapshot.healthyFontIds = healthyIdsOf(documentsRoot, snapshot.manifest);
    return snapshot;
}

// The names of a font's own and family faces (not its web files).
QSet<QString> ownFaceNames(const InstalledFontEntry& entry)
{
    QSet<QString> names;
    auto add = [&](const FontVariantFiles& files) {
        for (const QString& name : {files.regular, files.bold.value_or(QString()),
                                    files.italic.value_or(QString()),
                                    files.boldItalic.value_or(QString())}) {
            // A missing face arrives here as an empty string. Were it kept, two fonts without a
            // bold face would seem to share a file.
            if (!name.trimmed().isEmpty()) {
                names.insert(name.trimmed());
            }
        }
    };
    add(entry.files);
    for (const auto& [family, files] : entry.filesByFamily) {
        add(files);
    }
    return names;
}

} // namespace

// Begins as loading and starts the first read without waiting for it. The coroutine runs at once
// up to its first suspension, so with no documents folder the error state is already set when the
// constructor returns.
RemoteFontsController::RemoteFontsController(Dependencies dependencies, QObject* parent)
    : Notifier(platform::AsyncValue<RemoteFontsState>::loading(), parent),
      m_deps(std::move(dependencies))
{
    // No refresh has run yet, so its follow-up starts out finished; otherwise waiting for it
    // before the first refresh would not end.
    m_refreshFollowUp.finish();
    (void)buildFirstState();
}

QCoro::Task<void> RemoteFontsController::firstState() const
{
    return m_firstState.waitIgnoringFailure();
}

QCoro::Task<void> RemoteFontsController::buildFirstState()
{
    QPointer self(this);
    const QString root = m_deps.documentsRoot ? m_deps.documentsRoot() : QString();
    // An unset callback and an empty path end alike: an error state, with the completion finished
    // so that waiters go on.
    if (root.isEmpty()) {
        setState(platform::AsyncValue<RemoteFontsState>::error(
            QStringLiteral("Unable to get application documents directory")));
        m_firstState.finish();
        co_return;
    }
    try {
        // The job captures the path by value and nothing of the controller, which may be destroyed
        // while the job runs.
        const FontsDiskSnapshot snapshot =
            co_await QtConcurrent::run([root] { return readFontsFromDisk(root); });
        if (!self) {
            co_return;
        }
        RemoteFontsState first;
        first.basePath = root;
        first.index = snapshot.index;
        first.manifest = snapshot.manifest;
        first.discoveredLocalFontIds = snapshot.discoveredLocalFontIds;
        first.healthyFontIds = snapshot.healthyFontIds;
        setState(platform::AsyncValue<RemoteFontsState>::data(std::move(first)));
    } catch (...) {
        platform::Logging::logFailure(lcRemoteFonts(),
                                      QStringLiteral("Loading remote fonts failed: "),
                                      std::current_exception());
        if (!self) {
            co_return;
        }
        setState(platform::AsyncValue<RemoteFontsState>::error(
            platform::Logging::describe(std::current_exception())));
    }
    // Reached after success and failure alike, and after setState, so whoever waited finds data or
    // an error in place.
    m_firstState.finish();
}

// Copies the current state, lets the change edit the copy and publishes it. Nothing suspends
// between reading and publishing, so overlapping actions add up, provided that each change sets
// only the fields it owns.
void RemoteFontsController::updateData(const std::function<void(RemoteFontsState&)>& change)
{
    const RemoteFontsState* current = data();
    if (current == nullptr) {
        return;
    }
    RemoteFontsState next = *current;
    change(next);
    setState(platform::AsyncValue<RemoteFontsState>::data(std::move(next)));
}

// Judges by the healthy ids already published, so it has to follow the updateData call that stores
// the new list.
void RemoteFontsController::clearChoiceIfUnavailable()
{
    if (m_deps.fontChoice != nullptr && data() != nullptr) {
        const QStringList& healthy = data()->healthyFontIds;
        m_deps.fontChoice->clearIfUnavailable(QSet<QString>(healthy.begin(), healthy.end()));
    }
}

QCoro::Task<void> RemoteFontsController::runBootstrap()
{
    // m_bootstrapStarted is not reset, so a later call returns at once even after a failure. A
    // call made before there is data returns without setting it and leaves the start to a later
    // one.
    if (data() == nullptr || m_bootstrapStarted || m_bootstrapRunning) {
        co_return;
    }
    QPointer self(this);
    m_bootstrapStarted = true;
    m_bootstrapRunning = true;
    try {
        co_await RemoteFontsBackgroundSync::schedule(data()->basePath).waitIgnoringFailure();
        if (self) {
            co_await reloadFromDisk();
        }
    } catch (...) {
        platform::Logging::logFailure(lcRemoteFonts(), QStringLiteral("远程字库启动流程失败: "),
                                      std::current_exception());
    }
    if (self) {
        m_bootstrapRunning = false;
    }
}

QCoro::Task<void> RemoteFontsController::reloadFromDisk()
{
    if (data() == nullptr || m_reloadRunning) {
        co_return;
    }
    QPointer self(this);
    m_reloadRunning = true;
    const QString root = data()->basePath;
    try {
        const FontsDiskSnapshot snapshot =
            co_await QtConcurrent::run([root] { return readFontsFromDisk(root); });
        if (!self) {
            co_return;
        }
        // Replaces the four fields read from disk and leaves the downloads alone, so progress
        // entered during the read survives.
        updateData([&](RemoteFontsState& state) {
            state.index = snapshot.index;
            state.manifest = snapshot.manifest;
            state.discoveredLocalFontIds = snapshot.discoveredLocalFontIds;
            state.healthyFontIds = snapshot.healthyFontIds;
        });
        clearChoiceIfUnavailable();
    } catch (...) {
        platform::Logging::logFailure(lcRemoteFonts(), QStringLiteral("Reloading fonts failed: "),
                                      std::current_exception());
    }
    // Also reached after a failed read; a flag left set would make every later reload return at
    // once.
    if (self) {
        m_reloadRunning = false;
    }
}

QCoro::Task<RemoteIndexRefreshResult> RemoteFontsController::refreshRemoteIndex()
{
    if (data() == nullptr) {
        co_return RemoteIndexRefreshResult{RemoteIndexRefreshResult::Kind::failed, kNotInitialised};
    }
    QPointer self(this);
    const QString root = data()->basePath;
    const RemoteFontsNetwork network = m_deps.network;
    // The client is made inside the job, on the thread that uses it. The index is loaded whatever
    // the refresh answered, so after a failed one the state still gets the catalogue in effect.
    const auto [result, index] = co_await QtConcurrent::run([root, network] {
        RemoteFontIndexService service(network.client(), network.mirrors);
        const RemoteIndexRefreshResult refreshed = service.refresh(root, true);
        return std::pair(refreshed, RemoteFontIndexService::loadEffectiveIndex(root));
    });
    if (!self) {
        co_return result;
    }
    updateData([&](RemoteFontsState& state) { state.index = index; });
    // The pass picks up what the new catalogue changed; it shares a pass already running.
    platform::SharedCompletion followUp;
    // Stored before the follow-up starts, so a caller that waits once this task has ended gets the
    // completion of this refresh and not of the one before.
    m_refreshFollowUp = followUp;
    (void)followRefresh(root, followUp);
    co_return result;
}

// Both parameters are taken by value because the refresh that started this coroutine ends before
// it resumes.
QCoro::Task<void> RemoteFontsController::followRefresh(QString basePath,
                                                       platform::SharedCompletion done)
{
    QPointer self(this);
    try {
        co_await RemoteFontsBackgroundSync::schedule(basePath).waitIgnoringFailure();
        if (self) {
            co_await reloadFromDisk();
        }
    } catch (...) {
        platform::Logging::logFailure(lcRemoteFonts(),
                                      QStringLiteral("Syncing fonts after refresh failed: "),
                                      std::current_exception());
    }
    // Finishes its own handle and not the member, which a later refresh may have replaced. It runs
    // after a failure and without the controller too, so waiters are released.
    done.finish();
}

QCoro::Task<FontInstallResult> RemoteFontsController::downloadAndInstall(RemoteFontIndexItem item)
{
    if (data() == nullptr) {
        co_return FontInstallResult::failed(kNotInitialised);
    }
    QPointer self(this);
    const QString fontId = item.id;
    const QString root = data()->basePath;
    // Marked before the job starts, because the progress handler below accepts reports only for an
    // id that is already downloading.
    updateData([&](RemoteFontsState& state) {
        state.downloads.insert(fontId, FontDownloadState::downloading(0, 0));
    });
    // Progress comes from the worker and is applied on this thread in arrival order.
    platform::HttpProgress progress = [self, fontId](qint64 received, qint64 total) {
        // The call is queued to the application object, so the worker just carries the QPointer
        // along and the test of it happens on the interface thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, fontId, received, total] {
                if (!self) {
                    return;
                }
                // A late report never revives a download that already ended.
                self->updateData([&](RemoteFontsState& state) {
                    // If a report of 900 out of 1000 bytes is delivered after the end, it finds
                    // either no entry (success) or a failed one, and is dropped.
                    const auto it = state.downloads.constFind(fontId);
                    if (it != state.downloads.constEnd() && it->isDownloading()) {
                        state.downloads.insert(fontId,
                                               FontDownloadState::downloading(received, total));
                    }
                });
            },
            Qt::QueuedConnection);
    };
    const RemoteFontsNetwork network = m_deps.network;
    const FontInstaller::RuntimeRegistrar registrar = m_deps.registrar;
    // Stays the answer when the job raises: the assignment below is then skipped, stored remains
    // empty and the published manifest is not touched.
    FontInstallResult result = FontInstallResult::failed(QStringLiteral("安装失败"));
    std::optional<std::pair<FontManifest, QStringList>> stored;
    try {
        std::tie(result, stored) = co_await QtConcurrent::run([=] {
            FontInstaller installer(network.client());
            installer.setRuntimeRegistrar(registrar);
            const FontInstallResult installed =
                installer.installRemoteFont(root, item, item.preinstall, progress, true);
            // Read back whether or not the install succeeded, so the state shows what is on disk
            // now.
            const FontManifest manifest = FontManifestService().read(root);
            return std::pair(installed, std::optional(std::pair(manifest, healthyIdsOf(root, manifest))));
        });
    } catch (...) {
        platform::Logging::logFailure(lcRemoteFonts(), QStringLiteral("安装远程字体失败: ") + fontId,
                                      std::current_exception());
    }
    if (!self) {
        co_return result;
    }
    updateData([&](RemoteFontsState& state) {
        if (stored) {
            state.manifest = stored->first;
            state.healthyFontIds = stored->second;
        }
        if (result.succeeded) {
            state.downloads.remove(fontId);
        } else {
            // The failed entry stays for the row to show until another download of the same id
            // overwrites it.
            state.downloads.insert(fontId, FontDownloadState::failed(result));
        }
    });
    co_return result;
}

QCoro::Task<bool> RemoteFontsController::deleteRemoteFont(QString fontId)
{
    const RemoteFontsState* current = data();
    if (current == nullptr) {
        co_return false;
    }
    const InstalledFontEntry* found = current->manifest.installed.find(fontId);
    // The synchronisation pass sets isProtected on preinstalled fonts, which is what keeps them
    // from being deleted here.
    if (found == nullptr || found->isProtected) {
        co_return false;
    }
    // found and current point into the published state, which updateData replaces; they must not
    // be read after that call.
    const InstalledFontEntry entry = *found;
    const QString root = current->basePath;
    try {
        QSet<QString> othersNames;
        for (const auto& [otherId, other] : current->manifest.installed) {
            if (otherId != fontId) {
                othersNames.unite(ownFaceNames(other));
            }
        }
        // With own faces A and B, others recording only A leave B unshared and the remover runs;
        // others recording A, B and C cover both, and only the manifest entry goes. An entry
        // without names counts as covered.
        const QSet<QString> own = ownFaceNames(entry);
        // A font whose every face another font records owns no files of its own.
        if (!othersNames.contains(own)) {
            FontFileRemover::removeFontFiles(root, fontId, entry,
                                             FontFileRemover::Reason::userDeletion);
        }
        // Comes after the files, so a removal that raises leaves the entry in place for another
        // try. The entry is taken out of the manifest as stored now, not out of the published
        // copy.
        const FontManifest manifest =
            FontManifestService().update(root, [&](const FontManifest& stored) {
                return std::optional(FontManifestService::removeInstalled(fontId, stored));
            });
        const QStringList healthy = healthyIdsOf(root, manifest);
        updateData([&](RemoteFontsState& state) {
            state.manifest = manifest;
            state.healthyFontIds = healthy;
        });
        clearChoiceIfUnavailable();
    } catch (...) {
        platform::Logging::logFailure(lcRemoteFonts(), QStringLiteral("删除字体失败: ") + fontId,
                                      std::current_exception());
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> RemoteFontsController::preloadHealthyFonts()
{
    const RemoteFontsState* current = data();
    if (current == nullptr) {
        co_return;
    }
    QPointer self(this);
    // The loop suspends at each load, and the published state may be replaced meanwhile; iterating
    // over a copy keeps the entries valid.
    const RemoteFontsState snapshot = *current;
    for (const auto& [fontId, entry] : snapshot.manifest.installed) {
        if (!snapshot.isHealthy(fontId) || FontRuntimeLoader::isLoaded(fontId)) {
            continue;
        }
        try {
            QFuture<void> loading = FontRuntimeLoader::ensureLoaded(snapshot.basePath, entry.files, fontId);
            co_await loading;
            // The future has finished by now, so this does not block; it rethrows an exception the
            // load stored, which brings the failure to the handler below.
            loading.waitForFinished();
        } catch (...) {
            platform::Logging::logFailure(lcRemoteFonts(), QStringLiteral("预加载字体失败: ") + fontId,
                                          std::current_exception());
        }
        if (!self) {
            co_return;
        }
    }
}

} // namespace mirt::fonts
