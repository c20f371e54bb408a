#pragma once

#include "preview/screenshot_surface.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::platform {
class Clock;
}

namespace mirt::preview {

// Renders a whole page in an off-screen web view of its own and saves it as one picture: the
// view is made as tall as the content (at most 2048 logical pixels), scrolled tile by tile and
// grabbed, and the core joins the tiles into "output.jpg"; a page that fits one tile is saved
// as "1.png". Every wait runs on the given clock. A capture fails with ScreenshotError (or the
// core's error) carrying the text to show.
class WebViewScreenshot final {
public:
    static constexpr int kInitialViewportHeight = 200;
    static constexpr int kControllerWaits = 30;
    static constexpr int kControllerWaitMs = 200;
    static constexpr int kReadyTimeoutMs = 60'000;
    static constexpr int kResizeTimeoutMs = 5'000;
    static constexpr int kScrollTimeoutMs = 2'000;
    static constexpr int kScrollSettleMs = 100;
    static constexpr int kReadingIntervalMs = 50;
    static constexpr int kGrabAttempts = 6;
    static constexpr int kGrabBackoffMs = 80;
    static constexpr const char* kReadyScriptAsset = "assets/html-page-pieces/screenshot-ready.js";
    static constexpr const char* kOutputName = "output.jpg";

    struct Services {
        platform::Clock& clock;
        // Absent: the process's core.
        std::function<core_bridge::CoreLibApi&()> core;
        // The documents root; the tiles and the result go to its "cache/screenshots".
        std::function<QString()> documentsRoot;
        // Absent: the real off-screen web view.
        ScreenshotSurfaceFactory makeSurface;
        // Absent: the packaged ready script.
        std::function<QString()> readyScript;
    };

    explicit WebViewScreenshot(Services services);

    // The path of the finished picture. `width` is the page width in logical pixels; `fontId`
    // the preview font to apply (none: the platform's).
    [[nodiscard]] QCoro::Task<QString> captureFullPage(QWidget* context, QString html, int width,
                                                       std::optional<QString> fontId);

    // "cache/screenshots" under the documents root.
    [[nodiscard]] static QString scratchFolder(const QString& documentsRoot);

private:
    Services m_services;
};

} // namespace mirt::preview
