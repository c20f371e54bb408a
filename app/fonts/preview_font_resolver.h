#pragma once

#include "fonts/preview_font_css_payload.h"

#include <QString>
#include <optional>

namespace mirt::fonts {

// Turns the interface font id into the preview's font style sheet, cutting single faces out
// of collection files into the web-faces cache, and guards the font files the preview's
// scheme serves. Blocking (reads the manifest and font files): for a worker thread.
class PreviewFontResolver final {
public:
    // The payload of a font id; none or blank gives the system stack alone.
    [[nodiscard]] static PreviewFontCssPayload resolvePayload(const QString& documentsRoot,
                                                              const std::optional<QString>& fontId);
    // The piece of HTML for a preview page's head.
    [[nodiscard]] static QString buildHeadPiece(const QString& documentsRoot,
                                                const std::optional<QString>& fontId);

    // "<font id>__<family, other than [A-Za-z0-9_-] runs as _>__<slot>.otf".
    [[nodiscard]] static QString webFaceFileName(const QString& fontId, const QString& family,
                                                 const QString& slot);

    // The file of the user fonts folder (or of the web-faces cache) a request path names, or
    // none when the name is empty, holds a separator or "..", or leads out of the folder, also
    // through a link. Raises std::invalid_argument for a malformed percent escape.
    [[nodiscard]] static std::optional<QString> resolveUserFontFile(const QString& documentsRoot,
                                                                    const QString& requestPath);
    [[nodiscard]] static std::optional<QString> resolveWebFontFaceFile(const QString& documentsRoot,
                                                                       const QString& requestPath);
    [[nodiscard]] static std::optional<QString> resolveInFolder(const QString& folder,
                                                                const QString& requestPath);
};

} // namespace mirt::fonts
