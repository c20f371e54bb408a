#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWebEnginePage;

namespace mirt::preview {

// What the preview page needs of the fonts feature: the head piece and style sheet for the
// preview font, and the font files the page may load through "vesko://". The base answers with
// an empty "vesko-preview-font" style element and with files strictly inside the user fonts and
// web font faces folders; the fonts feature replaces it through setInstance.
class PreviewFontServices {
public:
    static constexpr const char* kStyleElementId = "vesko-preview-font";

    virtual ~PreviewFontServices() = default;

    // The head piece for a font id (none: the platform's font): at least the style element
    // "vesko-preview-font".
    [[nodiscard]] virtual QCoro::Task<QString> buildPreviewFontHeadPiece(std::optional<QString> fontId);
    // Replaces the text of the page's "vesko-preview-font" element (creating it when missing)
    // with the style sheet for the font id; failures are logged, never raised.
    virtual QCoro::Task<void> applyPreviewFontCssToWebView(QWebEnginePage* page,
                                                           std::optional<QString> fontId);
    // The file of the folder that an address path names; none for an empty name, "/", "\",
    // ".." or anything outside the folder.
    [[nodiscard]] virtual std::optional<QString> resolveUserFontFile(const QString& documentsRoot,
                                                                     const QString& path);
    [[nodiscard]] virtual std::optional<QString>
    resolveWebFontFaceFile(const QString& documentsRoot, const QString& path);
    // The font id a surface shows when it was given no reader of its own; the base: none.
    [[nodiscard]] virtual std::optional<QString> currentFontId();

    // The script that sets the style element's text (public for tests).
    [[nodiscard]] static QString styleElementScript(const QString& css);
    // The file that `path` names directly inside `folder`; none when it leaves it.
    [[nodiscard]] static std::optional<QString> fileInsideFolder(const QString& folder,
                                                                 const QString& path);

    [[nodiscard]] static PreviewFontServices& instance();
    // nullptr returns to the base behaviour.
    static void setInstance(PreviewFontServices* services);
};

} // namespace mirt::preview
