#pragma once

#include "fonts/font_ordered_map.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::fonts {

// Which family of a multi-family font to show first for a locale.
class ManifestFontFamilyPick final {
public:
    // `families` maps a family name to the language tags it serves.
    [[nodiscard]] static std::optional<QString> pickPrimary(const FontOrderedMap<QStringList>& families,
                                                            const QString& localeTag);
    // The primary family, then every other non-blank family in map order.
    [[nodiscard]] static QStringList cssFamilyStack(const FontOrderedMap<QStringList>& families,
                                                    const QString& localeTag);
};

} // namespace mirt::fonts
