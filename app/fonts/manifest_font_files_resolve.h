#pragma once

#include "fonts/font_variant_files.h"

#include <QStringList>

namespace mirt::fonts {

struct InstalledFontEntry;

// Which files of the user fonts folder a manifest entry declares.
class ManifestFontFilesResolve final {
public:
    // The faces of one family; the entry's own faces for a blank or unknown family.
    [[nodiscard]] static FontVariantFiles resolve(const QString& family, const InstalledFontEntry& entry);
    // As `resolve`, preferring the family's web files where the entry declares them.
    [[nodiscard]] static FontVariantFiles resolveForWebPreview(const QString& family,
                                                               const InstalledFontEntry& entry);
    [[nodiscard]] static bool isCollectionFiles(const FontVariantFiles& files);
    // True for names ending in .woff or .woff2 (any case, blanks around ignored) with a stem.
    [[nodiscard]] static bool isWebFontFileName(const QString& fileName);
    // Every web file name of every family, trimmed, empty names dropped, in declaration order.
    [[nodiscard]] static QStringList allWebDeclaredFileNames(const InstalledFontEntry& entry);
};

} // namespace mirt::fonts
