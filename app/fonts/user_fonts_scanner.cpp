/*
 * Brings the font manifest in line with the files in the user fonts folder. The work happens in a
 * callback handed to the manifest service: it reads the cached catalogue, lists the folder, drops
 * redundant local entries from a copy of the manifest, then adds entries for fonts not yet
 * recorded. Dropping comes first, because the file names still owned afterwards decide which files
 * are free for new entries. The callback answers none when nothing is to be written, and the
 * caller gets the changed manifest only once the update has returned without an exception.
 */
#include "fonts/user_fonts_scanner.h"

#include "fonts/font_paths.h"
#include "fonts/font_variant_utils.h"
#include "fonts/remote_font_index_service.h"
#include "platform/logging.h"

#include <QFile>
#include <QSet>
#include <filesystem>
#include <system_error>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcUserFontsScanner, "mirt.fonts.user_fonts_scanner")

namespace {

// What the cached catalogue says about font ids: which exist and the families of each.
struct CatalogueFacts {
    QSet<QString> ids;
    FontOrderedMap<FontOrderedMap<QStringList>> families;
};

CatalogueFacts readCatalogueFacts(const QString& documentsRoot)
{
    CatalogueFacts facts;
    for (const RemoteFontIndexItem& item :
         RemoteFontIndexService::loadEffectiveIndex(documentsRoot).items) {
        facts.ids.insert(item.id);
        facts.families.insertOrAssign(item.id, item.families);
    }
    return facts;
}

// Font file names per font id, both in listing order.
struct FolderListing {
    FontOrderedMap<QStringList> namesById;
    QStringList ids;
    bool failed = false;
};

// Groups the folder's font files by the id derived from each file name. Subfolders are not
// entered, and symbolic links are skipped because symlink_status() describes the link itself, not
// its target.
FolderListing listFontFiles(const QString& folder)
{
    namespace fs = std::filesystem;
    FolderListing listing;
    std::error_code error;
    fs::directory_iterator it(QFile::encodeName(folder).toStdString(), error);
    // An error while opening or advancing is reported through `error` and ends the loop; what was
    // gathered so far is still returned, with `failed` set.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code statusError;
        if (!fs::is_regular_file(it->symlink_status(statusError))) {
            continue;
        }
        const QString name = QFile::decodeName(it->path().filename().string().c_str());
        if (!FontVariantUtils::isFontFileName(name, false)) {
            continue;
        }
        const QString id = FontVariantUtils::fontIdFromFileName(name);
        QStringList names;
        if (const QStringList* known = listing.namesById.find(id)) {
            names = *known;
        } else {
            listing.ids.append(id);
        }
        names.append(name);
        listing.namesById.insertOrAssign(id, names);
    }
    if (error) {
        qCWarning(lcUserFontsScanner) << "Scanning the user font folder failed:" << folder
                                      << QString::fromStdString(error.message());
        listing.failed = true;
    }
    return listing;
}

bool ownedByAnother(const FontManifest& manifest, const QString& id, const QString& name)
{
    for (const auto& [otherId, other] : manifest.installed) {
        if (otherId != id && other.fileNames().contains(name)) {
            return true;
        }
    }
    return false;
}

} // namespace

UserFontsScanner::UserFontsScanner(FontManifestService manifestService, Now now)
    : m_manifestService(manifestService),
      m_now(now ? std::move(now) : Now(&FontTimestampText::now))
{}

UserFontsScanResult UserFontsScanner::scanAndUpdateManifest(const QString& documentsRoot)
{
    UserFontsScanResult result;
    std::optional<FontManifest> changed;
    const QString folder = FontPaths::userFontsDir(documentsRoot);
    try {
        (void)m_manifestService.update(documentsRoot, [&](const FontManifest& read)
                                                          -> std::optional<FontManifest> {
            result.manifest = read;
            const CatalogueFacts catalogue = readCatalogueFacts(documentsRoot);
            std::error_code error;
            // A missing folder leaves the manifest as read; local entries are not removed for it.
            if (!std::filesystem::exists(QFile::encodeName(folder).toStdString(), error)) {
                return std::nullopt;
            }
            const FolderListing listing = listFontFiles(folder);
            result.discoveredLocalFontIds = listing.ids;
            // A partial listing could record a font with some of its variants missing, and later
            // scans skip ids that already have an entry. The ids seen so far are still reported.
            if (listing.failed) {
                return std::nullopt;
            }

            FontManifest next = read;
            // Collection-only entries dropped here, so that an unchanged folder that adds the
            // same entry back keeps it as it was and leaves the file alone.
            FontOrderedMap<InstalledFontEntry> droppedCollections;
            // Walks `read` while removing from `next`, so the iteration is not disturbed. Only
            // local entries whose id is not in the catalogue can be dropped.
            for (const auto& [id, entry] : read.installed) {
                if (entry.source != FontInstallSource::local || catalogue.ids.contains(id)) {
                    continue;
                }
                const QStringList names = entry.fileNames();
                // Ownership is tested against `next`: if two local entries list the same single
                // file, the first is removed and the second then has no rival left, so one of them
                // survives.
                const bool ghost =
                    !names.isEmpty() && std::all_of(names.begin(), names.end(), [&](const QString& n) {
                        return ownedByAnother(next, id, n);
                    });
                // all_of is true for an empty list, so an entry without present files counts as
                // collection-only and is dropped too.
                const QStringList own = entry.files.presentFiles();
                const bool collectionOnly =
                    std::all_of(own.begin(), own.end(), &FontVariantUtils::isCollectionFileName);
                if (!ghost && !collectionOnly) {
                    continue;
                }
                next.installed.remove(id);
                if (ghost) {
                    qCInfo(lcUserFontsScanner).noquote()
                        << "移除文件已被其它字体占用的本地幽灵条目: " + id;
                } else {
                    qCInfo(lcUserFontsScanner).noquote()
                        << "移除不在 index 的 collection 本地残留: " + id;
                    droppedCollections.insertOrAssign(id, entry);
                }
            }

            QSet<QString> owned;
            for (const auto& [id, entry] : next.installed) {
                for (const QString& name : entry.fileNames()) {
                    owned.insert(name);
                }
            }
            for (const QString& id : listing.ids) {
                QStringList candidates;
                for (const QString& name : *listing.namesById.find(id)) {
                    if (!owned.contains(name)) {
                        candidates.append(name);
                    }
                }
                // An id that already has an entry is left as it is, even when new files for it
                // have appeared.
                if (candidates.isEmpty() || next.installed.contains(id)) {
                    continue;
                }
                // Collection files alone make no entry for an id that a non-empty catalogue lacks;
                // one other font file among the candidates is enough to pass.
                if (!catalogue.ids.isEmpty() && !catalogue.ids.contains(id) &&
                    std::all_of(candidates.begin(), candidates.end(),
                                &FontVariantUtils::isCollectionFileName)) {
                    continue;
                }
                const std::optional<FontVariantFiles> files =
                    FontVariantUtils::pickVariantFiles(candidates);
                if (!files) {
                    continue;
                }
                InstalledFontEntry entry;
                entry.displayName = id;
                entry.source = FontInstallSource::local;
                if (const auto* families = catalogue.families.find(id)) {
                    entry.families = *families;
                }
                entry.files = *files;
                entry.installedAt = m_now();
                // The new entry takes over the old timestamp only if it equals the dropped one in
                // the rest; otherwise it counts as installed now.
                if (const InstalledFontEntry* dropped = droppedCollections.find(id)) {
                    InstalledFontEntry same = entry;
                    same.installedAt = dropped->installedAt;
                    if (same == *dropped) {
                        entry = same;
                    }
                }
                next.installed.insertOrAssign(id, entry);
                for (const QString& name : entry.fileNames()) {
                    owned.insert(name);
                }
            }
            if (next == read) {
                return std::nullopt;
            }
            changed = next;
            return next;
        });
    } catch (const std::exception& error) {
        // The caller then keeps the manifest as read, since the changed one may not have been
        // stored.
        qCWarning(lcUserFontsScanner)
            << "Writing the manifest after scanning user fonts failed:" << error.what();
        return result;
    }
    if (changed) {
        result.manifest = *changed;
    }
    return result;
}

} // namespace mirt::fonts
