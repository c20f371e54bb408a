/*
 * Turns a snapshot of the fonts state into what the font page shows: rows for installed fonts,
 * rows for the catalogue, and short texts for sizes, progress and the preview sample. The methods
 * keep nothing between calls, so the page can ask again on each rebuild. installedRows filters the
 * manifest through isOfferedInstalled, then labels and sorts what is left, while catalogueRows
 * keeps the catalogue's own order.
 */
#include "settings/font_settings_listing.h"

#include "fonts/remote_font_display_name.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace mirt::settings {

namespace {

// The own and family faces of an entry (not its web files).
QStringList listedFaceNames(const fonts::InstalledFontEntry& entry)
{
    QStringList names = entry.files.presentFiles();
    for (const auto& [family, files] : entry.filesByFamily) {
        names.append(files.presentFiles());
    }
    return names;
}

bool isCollectionName(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    return lower.endsWith(QLatin1String(".ttc")) || lower.endsWith(QLatin1String(".otc"));
}

// The first test that applies decides. A supporting mark in either the manifest or the catalogue
// rules a font out, and for the rest a catalogue entry is enough to keep it. Only a font that is
// not remote and has no catalogue entry reaches the checks on file names.
bool isOfferedInstalled(const fonts::RemoteFontsState& state, const QString& fontId,
                        const fonts::InstalledFontEntry& entry)
{
    if (entry.supporting) {
        return false;
    }
    const fonts::RemoteFontIndexItem* item = state.catalogueItem(fontId);
    if (item != nullptr && item->supporting) {
        return false;
    }
    if (entry.source == fonts::FontInstallSource::remote) {
        return item != nullptr;
    }
    if (item != nullptr) {
        return true;
    }
    const QStringList own = listedFaceNames(entry);
    if (!own.isEmpty() && std::all_of(own.begin(), own.end(), isCollectionName)) {
        return false;
    }
    QSet<QString> others;
    for (const auto& [otherId, other] : state.manifest.installed) {
        if (otherId != fontId) {
            for (const QString& name : listedFaceNames(other)) {
                others.insert(name);
            }
        }
    }
    // One face that no other entry records is enough to keep the font: with a.ttf and b.ttf, and
    // only a.ttf recorded elsewhere, it stays. all_of is also true for an empty list, so an entry
    // with no present faces is not offered.
    return !std::all_of(own.begin(), own.end(),
                        [&](const QString& name) { return others.contains(name); });
}

} // namespace

QString FontSettingsListing::previewText(const QString& fieldText)
{
    const QString text = fieldText.trimmed();
    return text.isEmpty() ? kDefaultPreviewText : text;
}

QString FontSettingsListing::formatBytes(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    if (bytes < 1) {
        return QStringLiteral("0 B");
    }
    // The larger unit is tested first, since a size in megabytes would also pass the kilobyte
    // test. 5242880 bytes give "5.0 MB" and 1536 give "1.5 KB".
    if (bytes >= kKilo * kKilo) {
        return QString::number(double(bytes) / double(kKilo * kKilo), 'f', 1) + QStringLiteral(" MB");
    }
    if (bytes >= kKilo) {
        return QString::number(double(bytes) / double(kKilo), 'f', 1) + QStringLiteral(" KB");
    }
    return QString::number(bytes) + QStringLiteral(" B");
}

std::optional<int> FontSettingsListing::downloadPercent(const fonts::FontDownloadState& state)
{
    if (!state.isDownloading() || state.received < 1 || state.total < 1) {
        return std::nullopt;
    }
    // 1 of 3 bytes gives 33.33 and so 33. The clamp holds the figure at 100 when more bytes arrive
    // than the total announced.
    const double percent = double(state.received) * 100.0 / double(state.total);
    return int(std::lround(std::clamp(percent, 0.0, 100.0)));
}

QList<FontSettingsChoice> FontSettingsListing::installedRows(const fonts::RemoteFontsState& state,
                                                             const QString& localeTag)
{
    QList<FontSettingsChoice> rows;
    for (const auto& [fontId, entry] : state.manifest.installed) {
        if (!isOfferedInstalled(state, fontId, entry)) {
            continue;
        }
        const fonts::RemoteFontLabel label =
            fonts::RemoteFontDisplayName::forInstalled(entry, fontId, state.index, localeTag);
        rows.append({fontId, label.title, label.idLine});
    }
    // Fonts whose titles differ only in case compare equal, and the stable sort leaves them in
    // manifest order, so rows do not swap places between rebuilds.
    std::stable_sort(rows.begin(), rows.end(), [](const FontSettingsChoice& a,
                                                  const FontSettingsChoice& b) {
        return a.title.toLower() < b.title.toLower();
    });
    return rows;
}

QList<fonts::RemoteFontIndexItem> FontSettingsListing::catalogueRows(
    const fonts::RemoteFontsState& state)
{
    QList<fonts::RemoteFontIndexItem> rows;
    for (const fonts::RemoteFontIndexItem& item : state.index.items) {
        if (item.supporting || state.manifest.installed.contains(item.id) ||
            state.discoveredLocalFontIds.contains(item.id)) {
            continue;
        }
        rows.append(item);
    }
    return rows;
}

} // namespace mirt::settings
