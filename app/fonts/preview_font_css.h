#pragma once

#include "fonts/font_variant_files.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::fonts {

// The text of the preview's font style sheet: @font-face rules that name the font's files
// through the "vesko://" scheme, and the root property with the family stack the page uses.
class PreviewFontCss final {
public:
    using WebFaces = std::optional<QMap<QString, QString>>;

    static inline const QString kStyleElementId = QStringLiteral("vesko-preview-font");
    static inline const QString kFamilyProperty = QStringLiteral("--vesko-preview-font-family");
    static inline const QString kSystemStack = QStringLiteral("system-ui, sans-serif");

    [[nodiscard]] static QString buildStyleSheet(const std::optional<QStringList>& families,
                                                 const WebFaces& webFaceFiles,
                                                 const std::optional<FontVariantFiles>& files);
    [[nodiscard]] static QString fontFamilyCssValue(const std::optional<QStringList>& families);
    // A link preloading the regular face and the sheet in its style element; empty for a
    // blank sheet.
    [[nodiscard]] static QString buildHeadHtml(const QString& styleSheet, const WebFaces& webFaceFiles,
                                               const std::optional<FontVariantFiles>& files);
    // A script that puts `styleSheet` into a loaded page's style element, creating it.
    [[nodiscard]] static QString applyScript(const QString& styleSheet);
    [[nodiscard]] static QString userFontUrl(const QString& fileName);
    [[nodiscard]] static QString webFontFaceUrl(const QString& fileName);
    [[nodiscard]] static QString cssFormatForFileName(const QString& fileName);
    // A family as a CSS string body: backslashes and quotes escaped, control characters as
    // CSS escapes so that no line break can end the quoted name.
    [[nodiscard]] static QString escapeFamily(const QString& family);
};

} // namespace mirt::fonts
