#pragma once

#include "fonts/font_install_result.h"
#include "fonts/font_manifest.h"
#include "fonts/remote_font_index.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace mirt::fonts {

// Download activity of one font: running with its byte counts (total -1 when the server gives
// no length), or failed.
struct FontDownloadState {
    enum class Kind { downloading, failed };

    Kind kind = Kind::downloading;
    qint64 received = 0;
    qint64 total = 0;
    // Of a failure: how the install ended, for the row to say why.
    FontInstallResult result;

    [[nodiscard]] static FontDownloadState downloading(qint64 received, qint64 total)
    {
        return {Kind::downloading, received, total, {}};
    }
    [[nodiscard]] static FontDownloadState failed(FontInstallResult result)
    {
        return {Kind::failed, 0, 0, std::move(result)};
    }
    [[nodiscard]] bool isDownloading() const { return kind == Kind::downloading; }
    [[nodiscard]] bool isFailed() const { return kind == Kind::failed; }

    friend bool operator==(const FontDownloadState&, const FontDownloadState&) = default;
};

// What the font screens show: the catalogue, the manifest, which fonts are whole, the font ids
// found in the user fonts folder and the downloads per font id (none: no activity).
struct RemoteFontsState {
    QString basePath;
    RemoteFontIndex index;
    FontManifest manifest;
    QStringList discoveredLocalFontIds;
    QStringList healthyFontIds; // in manifest order
    QMap<QString, FontDownloadState> downloads;

    [[nodiscard]] bool isHealthy(const QString& fontId) const
    {
        return healthyFontIds.contains(fontId);
    }
    [[nodiscard]] const RemoteFontIndexItem* catalogueItem(const QString& fontId) const
    {
        for (const RemoteFontIndexItem& item : index.items) {
            if (item.id == fontId) {
                return &item;
            }
        }
        return nullptr;
    }

    friend bool operator==(const RemoteFontsState&, const RemoteFontsState&) = default;
};

} // namespace mirt::fonts
