#pragma once

#include "fonts/font_ordered_map.h"
#include "fonts/remote_font_label.h"

#include <QLocale>
#include <QString>

namespace mirt::fonts {

struct InstalledFontEntry;
struct RemoteFontIndex;
struct RemoteFontIndexItem;

// Localised names of fonts for lists, from catalogue items and manifest entries.
class RemoteFontDisplayName final {
public:
    // "zh-cn" style: language, then "-" and country when there is one, normalised.
    [[nodiscard]] static QString localeBcp47From(const QLocale& locale);
    // Trimmed, lower case, "_" as "-".
    [[nodiscard]] static QString normalizeTag(const QString& tag);
    [[nodiscard]] static QString pick(const FontOrderedMap<QString>& names, const QString& plainName,
                                      const QString& localeTag);
    [[nodiscard]] static RemoteFontLabel label(const QString& name, const QString& fontId);
    [[nodiscard]] static RemoteFontLabel fromIndexItem(const RemoteFontIndexItem& item,
                                                       const QString& localeTag);
    [[nodiscard]] static RemoteFontLabel forInstalled(const InstalledFontEntry& entry,
                                                      const QString& fontId,
                                                      const RemoteFontIndex& catalogue,
                                                      const QString& localeTag);
};

} // namespace mirt::fonts
