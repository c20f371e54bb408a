#pragma once

#include "fonts/font_variant_files.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::fonts {

// Rules over font file names shared by installation, the scanner and the run-time loader.
class FontVariantUtils final {
public:
    // The text before the first "-"; the whole name when it has no "-" or begins with one.
    [[nodiscard]] static QString fontIdFromFileName(const QString& fileName);
    // The lower-cased text after the last "."; empty when the dot is first or last or missing.
    [[nodiscard]] static QString extensionOf(const QString& fileName);
    // True for ttf, otf, ttc and otc (and, with `withWeb`, woff and woff2), in any case.
    [[nodiscard]] static bool isFontFileName(const QString& fileName, bool withWeb);
    [[nodiscard]] static bool isCollectionFileName(const QString& fileName);

    // The regular, bold, italic and bold italic faces among `names`; none without a regular.
    [[nodiscard]] static std::optional<FontVariantFiles> pickVariantFiles(const QStringList& names);
    // Every empty face filled from the faces the record has.
    [[nodiscard]] static FontVariantFiles resolveFallback(const FontVariantFiles& files);
    // `declared` with its empty bold and italic faces filled from the names of `fontId`.
    [[nodiscard]] static FontVariantFiles reconcileMissingVariants(const FontVariantFiles& declared,
                                                                   const QStringList& names,
                                                                   const QString& fontId);
};

} // namespace mirt::fonts
