#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class Clock;
}

namespace mirt::preview {

// The off-screen web view a full-page screenshot renders the note in. WebViewScreenshot drives
// it; tests replace it with a scripted one. Calls that return tasks must not touch the surface
// after their first suspension, so that the capture may drop it at any point.
class ScreenshotSurface {
public:
    static constexpr const char* kReadyHandler = "onScreenshotReady";

    // Receives the first argument of the page's "onScreenshotReady" call (undefined for none).
    using ReadyHandler = std::function<void(const QJsonValue& firstArgument)>;

    virtual ~ScreenshotSurface() = default;

    // The view's controller exists: scripts can run and handlers are registered.
    [[nodiscard]] virtual bool hasController() const = 0;
    // Registers the page handler "onScreenshotReady".
    virtual void setReadyHandler(ReadyHandler handler) = 0;
    // Waits until the page has loaded, then applies the preview font; answers what the load
    // check reported (a time-out or a failing check), or none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>>
    waitUntilLoaded(platform::Clock& clock, std::optional<QString> fontId) = 0;
    // Runs a script in the page; raises when it fails or the page is gone.
    [[nodiscard]] virtual QCoro::Task<QVariant> evaluate(QString script) = 0;
    // Resizes the view to the width it was made with and `height` logical pixels.
    virtual void setViewportHeight(int height) = 0;
    // Resumes after the view's next frame (or soon, when it draws none).
    [[nodiscard]] virtual QCoro::Task<void> nextFrame() = 0;
    // The visible area as PNG bytes, taken after pending updates; empty when nothing came.
    [[nodiscard]] virtual QByteArray grabPng() = 0;
    // Takes the view away; later calls find no page.
    virtual void remove() = 0;
};

// Makes the surface for one capture: `html` loaded with the base "vesko://web-static/" into a
// view `width` × `viewportHeight` logical pixels, on the screen of `context`.
using ScreenshotSurfaceFactory = std::function<std::shared_ptr<ScreenshotSurface>(
    QWidget* context, const QString& html, int width, int viewportHeight)>;

} // namespace mirt::preview
