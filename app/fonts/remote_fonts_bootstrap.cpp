/*
 * Brings the user fonts folder in line with the catalogue, one guarded step after another. run()
 * refreshes the catalogue and scans the folder first, then loads the effective index once and
 * hands that same index to the install, update and prune steps. The install step works on the
 * scanned manifest, while the two later steps read the stored one again and so see what earlier
 * steps wrote. The steps share no other state than the files, which is why one can fail without
 * stopping the next.
 */
#include "fonts/remote_fonts_bootstrap.h"

#include "fonts/font_file_remover.h"
#include "fonts/font_health_checker.h"
#include "platform/logging.h"

#include <QSet>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcFontsPass, "mirt.fonts.sync")

namespace {

// Runs one step of the pass; its failure is logged and costs that step only.
template <typename Step> void guardedPassStep(const char* what, Step&& step)
{
    // Catches everything, not just std::exception, because an exception that escaped here would
    // skip the remaining steps.
    try {
        step();
    } catch (...) {
        // The prefix is decoded as UTF-8 since one caller passes Chinese text.
        platform::Logging::logFailure(lcFontsPass(), QString::fromUtf8(what),
                                      std::current_exception());
    }
}

// Any difference counts, not just a higher number: installed "1.10" against offered "1.2" gives
// true, so a catalogue that goes back a version is followed too. If either side has no version the
// answer is false.
bool versionsDiffer(const std::optional<QString>& installed, const std::optional<QString>& offered)
{
    // Without both versions nothing is updated; the texts are compared as they are.
    return installed && offered && *installed != *offered;
}

} // namespace

// m_scanner is handed m_manifestService, which exists by then only because the header declares it
// earlier; keep that order of declaration.
RemoteFontsBootstrap::RemoteFontsBootstrap(const RemoteFontsNetwork& network)
    : m_indexService(network.client(), network.mirrors), m_scanner(m_manifestService),
      m_installer(network.client())
{}

void RemoteFontsBootstrap::run(const QString& documentsRoot)
{
    guardedPassStep("Refreshing the remote font index failed: ",
                    [&] { (void)m_indexService.refresh(documentsRoot); });

    FontManifest manifest;
    try {
        manifest = m_scanner.scanAndUpdateManifest(documentsRoot).manifest;
    } catch (...) {
        platform::Logging::logFailure(lcFontsPass(), QStringLiteral("Scanning user fonts failed: "),
                                      std::current_exception());
        // A failed scan still leaves the last stored manifest to work with, so the preinstalled
        // fonts that are already there are recognised.
        manifest = m_manifestService.read(documentsRoot);
    }

    // Loaded after the refresh, so a new catalogue takes effect in this same pass.
    const RemoteFontIndex index = RemoteFontIndexService::loadEffectiveIndex(documentsRoot);
    guardedPassStep("Installing bundled fonts failed: ",
                    [&] { ensurePreinstalled(documentsRoot, index, std::move(manifest)); });
    guardedPassStep("Updating remote fonts failed: ",
                    [&] { updateInstalled(documentsRoot, index); });
    guardedPassStep("清理下架字体失败: ", [&] { pruneWithdrawn(documentsRoot, index); });
}

void RemoteFontsBootstrap::ensurePreinstalled(const QString& documentsRoot,
                                              const RemoteFontIndex& index, FontManifest manifest)
{
    for (const RemoteFontIndexItem& item : index.items) {
        if (!item.preinstall) {
            continue;
        }
        const InstalledFontEntry* found = manifest.installed.find(item.id);
        // An entry whose files fail the health check counts as absent and is installed again,
        // whatever its version or source.
        const bool present = found != nullptr && FontHealthChecker::isHealthy(documentsRoot, *found);
        if (present) {
            InstalledFontEntry entry = *found;
            if (!entry.isProtected) {
                try {
                    entry.isProtected = true;
                    // The flag is set on a copy and stored first; the manifest in hand takes it
                    // only once the update went through.
                    m_manifestService.update(documentsRoot, [&](const FontManifest& current) {
                        return std::optional(
                            FontManifestService::upsertInstalled(entry, item.id, current));
                    });
                    manifest.installed.insertOrAssign(item.id, entry);
                } catch (...) {
                    platform::Logging::logFailure(
                        lcFontsPass(), QStringLiteral("修正预装字体 protected 标记失败: ") + item.id,
                        std::current_exception());
                }
            }
            // A healthy font that did not come from the catalogue is left as it is; a healthy
            // catalogue font goes on to the installer only when its version changed.
            if (entry.source != FontInstallSource::remote ||
                !versionsDiffer(entry.version, item.version)) {
                continue;
            }
        }
        // The installer logs its own failure; the next pass tries again.
        (void)m_installer.installRemoteFont(documentsRoot, item, true, {}, false);
    }
}

void RemoteFontsBootstrap::updateInstalled(const QString& documentsRoot,
                                           const RemoteFontIndex& index)
{
    // Read again because the install step may have changed the stored manifest since the scan.
    const FontManifest manifest = m_manifestService.read(documentsRoot);
    for (const auto& [fontId, entry] : manifest.installed) {
        if (entry.source != FontInstallSource::remote) {
            continue;
        }
        const auto item = std::find_if(index.items.begin(), index.items.end(),
                                       [&](const RemoteFontIndexItem& i) { return i.id == fontId; });
        if (item == index.items.end() || !versionsDiffer(entry.version, item->version)) {
            continue;
        }
        (void)m_installer.installRemoteFont(documentsRoot, *item, entry.isProtected, {}, false);
    }
}

void RemoteFontsBootstrap::pruneWithdrawn(const QString& documentsRoot,
                                          const RemoteFontIndex& index)
{
    // An empty or unreadable catalogue says nothing about what was withdrawn.
    if (index.items.isEmpty()) {
        return;
    }
    QSet<QString> listed;
    for (const RemoteFontIndexItem& item : index.items) {
        listed.insert(item.id);
    }
    QStringList removed;
    const FontManifest manifest = m_manifestService.read(documentsRoot);
    for (const auto& [fontId, entry] : manifest.installed) {
        if (entry.source != FontInstallSource::remote || listed.contains(fontId)) {
            continue;
        }
        try {
            // Files go before the manifest entry. When removal raises, the id stays out of the
            // removed list, its entry is kept and the next pass can try again.
            FontFileRemover::removeFontFiles(documentsRoot, fontId, entry,
                                             FontFileRemover::Reason::withdrawal);
            removed.append(fontId);
            qCInfo(lcFontsPass).noquote() << "已清理索引中不存在的远程字体: " + fontId;
        } catch (...) {
            platform::Logging::logFailure(lcFontsPass(), QStringLiteral("清理下架字体失败: ") + fontId,
                                          std::current_exception());
        }
    }
    if (removed.isEmpty()) {
        return;
    }
    // Removed under the lock against the manifest as stored now, so that an install the
    // interface finished meanwhile is kept.
    m_manifestService.update(documentsRoot, [&](const FontManifest& current) {
        FontManifest next = current;
        for (const QString& fontId : removed) {
            next = FontManifestService::removeInstalled(fontId, std::move(next));
        }
        return std::optional(next);
    });
}

} // namespace mirt::fonts
