#pragma once

#include "ui_kit/app_theme.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::core_bridge {
class CoreLibApi;
}

namespace mirt::preview {

// The two preview pages, assembled from the page pieces: the full page around the HTML the
// core makes of a whole note (and its screenshot variant), and the live shell into which the
// edited note is put fragment by fragment. Pages are loaded with the base address
// "vesko://web-static/".
class PreviewPageBuilder final {
public:
    static constexpr const char* kStyleSheetUrl = "vesko://web-static/vesko-preview.css";
    // Reads a piece by asset path ("assets/html-page-pieces/init.html"); throws when missing.
    using PieceReader = std::function<QString(const QString& assetPath)>;

    // The script that gives a loaded page the colour class of `brightness` (the root element's
    // "light" or "dark").
    [[nodiscard]] static QString brightnessScript(ui_kit::AppBrightness brightness);
    // The full page for HTML already converted; throws when a piece is missing.
    [[nodiscard]] static QString fullPage(const QString& convertedHtml,
                                          ui_kit::AppBrightness brightness,
                                          const QString& fontHeadPiece, bool isScreenshot,
                                          const PieceReader& readPiece = {});
    // The live shell; throws when a piece is missing.
    [[nodiscard]] static QString liveShell(ui_kit::AppBrightness brightness,
                                           const QString& fontHeadPiece,
                                           const PieceReader& readPiece = {});

    // The note converted by the core's Markdown engine, then the full page. Raises what the
    // conversion or a missing piece raises.
    [[nodiscard]] static QCoro::Task<QString>
    tarbekMarkdownToHtml(core_bridge::CoreLibApi& core, QString markdown,
                         ui_kit::AppBrightness brightness, QString fontHeadPiece,
                         bool isScreenshot = false);
    [[nodiscard]] static QCoro::Task<QString>
    tarbekMarkdownPreviewShellHtml(ui_kit::AppBrightness brightness, QString fontHeadPiece);
};

} // namespace mirt::preview
