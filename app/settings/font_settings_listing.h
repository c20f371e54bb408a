#pragma once

#include "fonts/remote_fonts_state.h"

#include <QList>
#include <QString>
#include <optional>

namespace mirt::settings {

// One selectable row of the font page: none is the system font.
struct FontSettingsChoice {
    std::optional<QString> fontId;
    QString title;
    std::optional<QString> idLine;

    friend bool operator==(const FontSettingsChoice&, const FontSettingsChoice&) = default;
};

// What the font page lists, and its small formats; pure functions of the fonts state.
class FontSettingsListing final {
public:
    static inline const QString kDefaultPreviewText = QStringLiteral("Hello world 你好世界");

    // The field's text trimmed, or the default sample when that is empty.
    [[nodiscard]] static QString previewText(const QString& fieldText);
    // "0 B", "512 B", "1.5 KB", "5.0 MB".
    [[nodiscard]] static QString formatBytes(qint64 bytes);
    // The percentage to show beside a running download, when both counts are known.
    [[nodiscard]] static std::optional<int> downloadPercent(const fonts::FontDownloadState& state);

    // The installed fonts worth offering, sorted by their lower-cased titles: not supporting
    // fonts, catalogue fonts still in the catalogue, and local fonts unless they are only
    // collection files or only faces other fonts already record.
    [[nodiscard]] static QList<FontSettingsChoice> installedRows(const fonts::RemoteFontsState& state,
                                                                 const QString& localeTag);
    // The catalogue fonts not installed nor found on disk, supporting ones left out, in
    // catalogue order.
    [[nodiscard]] static QList<fonts::RemoteFontIndexItem> catalogueRows(
        const fonts::RemoteFontsState& state);
};

} // namespace mirt::settings
