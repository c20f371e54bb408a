#include "preview/web_view_screenshot.h"

#include "core_bridge/core_lib.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "preview/callback_awaiter.h"
#include "preview/page_size.h"
#include "preview/preview_page_assets.h"
#include "preview/screenshot_error.h"
#include "preview/screenshot_page_readings.h"
#include "preview/screenshot_tile_plan.h"
#include "preview/web_view_screenshot_surface.h"
#include "ui_kit/json_text_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(lcWebViewScreenshot, "mirt.preview.screenshot")

namespace mirt::preview {

namespace {

using Shot = WebViewScreenshot;

// The finished capture: a path, or the failure.
struct ScreenshotOutcome {
    QString path;
    std::exception_ptr error;
};

// One capture, shared by its overall wait and the page's ready call. Completed once: later
// results and failures are dropped.
struct ScreenshotCapture {
    platform::Clock* clock = nullptr;
    std::function<core_bridge::CoreLibApi&()> core;
    QString folder;
    std::shared_ptr<ScreenshotSurface> surface;
    int viewportHeight = Shot::kInitialViewportHeight;
    bool handlingReady = false;
    std::optional<ScreenshotOutcome> outcome;
    std::function<void(ScreenshotOutcome)> waiter;

    [[nodiscard]] bool completed() const { return outcome.has_value(); }
    void complete(ScreenshotOutcome result)
    {
        if (outcome)
            return;
        outcome = std::move(result);
        if (waiter)
            std::exchange(waiter, {})(*outcome);
    }
    void succeed(const QString& path) { complete({path, nullptr}); }
    void fail(std::exception_ptr error) { complete({QString(), std::move(error)}); }
    // Ends the capture's own waits once it has an outcome (a closed preview, for one).
    void throwIfEnded() const
    {
        if (outcome && outcome->error)
            std::rethrow_exception(outcome->error);
    }
    void removeSurface()
    {
        if (const std::shared_ptr<ScreenshotSurface> taken = std::exchange(surface, nullptr))
            taken->remove();
    }
};

using CaptureRef = std::shared_ptr<ScreenshotCapture>;

CallbackAwaiter<bool> screenshotPause(platform::Clock& clock, int ms)
{
    return CallbackAwaiter<bool>([&clock, ms](auto done) {
        // The handle lives until the timer fires; the timer's callback releases it.
        auto holder = std::make_shared<std::unique_ptr<platform::SingleShotTimer>>();
        *holder = clock.startSingleShot(std::chrono::milliseconds(ms), [holder, done]() mutable {
            auto keep = std::move(*holder);
            done(true);
        });
    });
}

qint64 elapsedSince(const ScreenshotCapture& capture, qint64 start)
{
    return capture.clock->currentMSecsSinceEpoch() - start;
}

int roundedHeight(double height)
{
    if (!std::isfinite(height) || height <= 0)
        return 0;
    return static_cast<int>(std::min<double>(std::llround(height), std::numeric_limits<int>::max()));
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Resizes the view and waits (at most 5 s) until the page reports that height twice in a row.
QCoro::Task<void> resizeViewportAndWait(CaptureRef capture, int target)
{
    std::shared_ptr<ScreenshotSurface> surface = capture->surface;
    if (!surface)
        co_return;
    capture->viewportHeight = target;
    surface->setViewportHeight(std::max(target, 1));
    co_await surface->nextFrame();
    const qint64 start = capture->clock->currentMSecsSinceEpoch();
    int count = 0;
    std::optional<int> previous;
    while (elapsedSince(*capture, start) < Shot::kResizeTimeoutMs && !capture->completed()) {
        std::optional<int> reading;
        bool readFailed = false;
        try {
            reading = ScreenshotPageReadings::integer(
                co_await surface->evaluate(QString::fromLatin1(ScreenshotPageReadings::kInnerHeightScript)));
        } catch (const std::exception&) {
            readFailed = true;
        }
        if (readFailed) {
            co_await screenshotPause(*capture->clock, Shot::kReadingIntervalMs);
            continue;
        }
        if (!reading || std::abs(*reading - target) > 2)
            count = 0;
        else
            count = previous == reading ? count + 1 : 1;
        previous = reading;
        if (count >= 2)
            co_return;
        co_await screenshotPause(*capture->clock, Shot::kReadingIntervalMs);
    }
    if (!capture->completed())
        qCDebug(lcWebViewScreenshot).noquote()
            << QStringLiteral("WebViewScreenshot: 等待 WebView viewport resize 超时（target=%1）").arg(target);
}

// Scrolls the page and waits (at most 2 s) until it reports the offset twice in a row.
QCoro::Task<void> scrollToAndWait(CaptureRef capture, int offset)
{
    std::shared_ptr<ScreenshotSurface> surface = capture->surface;
    if (!surface)
        co_return;
    try {
        (void)co_await surface->evaluate(QStringLiteral("window.scrollTo(0, %1);").arg(offset));
    } catch (const std::exception&) {
        // The readings below tell whether it moved.
    }
    co_await screenshotPause(*capture->clock, Shot::kScrollSettleMs);
    const qint64 start = capture->clock->currentMSecsSinceEpoch();
    int count = 0;
    std::optional<int> previous;
    while (elapsedSince(*capture, start) < Shot::kScrollTimeoutMs && !capture->completed()) {
        std::optional<int> reading;
        bool readFailed = false;
        try {
            reading = ScreenshotPageReadings::integer(
                co_await surface->evaluate(QString::fromLatin1(ScreenshotPageReadings::kScrollYScript)));
        } catch (const std::exception&) {
            readFailed = true;
        }
        if (readFailed) {
            co_await screenshotPause(*capture->clock, Shot::kReadingIntervalMs);
            continue;
        }
        if (!reading || *reading != offset)
            count = 0;
        else
            count = previous == reading ? count + 1 : 1;
        previous = reading;
        co_await screenshotPause(*capture->clock, Shot::kReadingIntervalMs);
        if (count >= 2)
            co_return;
    }
}

// The visible area as PNG: up to six grabs, the k-th after k × 80 ms.
QCoro::Task<QByteArray> takeScreenshotBytes(CaptureRef capture)
{
    for (int attempt = 0; attempt < Shot::kGrabAttempts; ++attempt) {
        if (attempt > 0)
            co_await screenshotPause(*capture->clock, attempt * Shot::kGrabBackoffMs);
        std::shared_ptr<ScreenshotSurface> surface = capture->surface;
        if (!surface || capture->completed())
            break;
        co_await surface->nextFrame();
        if (!capture->surface)
            break;
        QByteArray png = surface->grabPng();
        if (!png.isEmpty())
            co_return png;
    }
    throw ScreenshotError(platform::localized("The screenshot came out empty",
                                                "WebViewScreenshot: 截图结果为空"));
}

// Creates the scratch folder and clears the pictures a previous capture left there.
void prepareScreenshotsDir(const QString& folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".jpg")))
            (void)QFile::remove(file.filePath());
    }
}

QString writeTile(const QString& folder, int number, const QByteArray& png)
{
    const QString path = QDir(folder).filePath(QString::number(number) + QStringLiteral(".png"));
    const QString failure = platform::writeFileAtomically(path, png);
    if (!failure.isEmpty())
        throw ScreenshotError(QStringLiteral("WebViewScreenshot: ") + failure);
    return path;
}

// Captures T × V: one picture when it fits, else tiles joined by the core. Completes the
// capture either way.
QCoro::Task<void> captureTiles(CaptureRef capture, int total, int viewport)
{
    if (capture->completed())
        co_return;
    try {
        prepareScreenshotsDir(capture->folder);
        if (!ScreenshotTilePlan::needsStitch(total, viewport)) {
            co_await scrollToAndWait(capture, 0);
            const QByteArray png = co_await takeScreenshotBytes(capture);
            if (!capture->completed())
                capture->succeed(writeTile(capture->folder, 1, png));
            co_return;
        }
        double ratio = 1.0;
        if (std::shared_ptr<ScreenshotSurface> surface = capture->surface) {
            try {
                ratio = ScreenshotPageReadings::devicePixelRatio(co_await surface->evaluate(
                    QString::fromLatin1(ScreenshotPageReadings::kDevicePixelRatioScript)));
            } catch (const std::exception&) {
                ratio = 1.0;
            }
        }
        const QList<int> offsets = ScreenshotTilePlan::offsets(total, viewport);
        for (int i = 0; i < offsets.size(); ++i) {
            if (capture->completed())
                co_return;
            co_await scrollToAndWait(capture, offsets.at(i));
            const QByteArray png = co_await takeScreenshotBytes(capture);
            if (capture->completed())
                co_return;
            (void)writeTile(capture->folder, i + 1, png);
            qCDebug(lcWebViewScreenshot) << "WebViewScreenshot: tile" << i << "at offset" << offsets.at(i);
        }
        const QString output = QDir(capture->folder).filePath(QString::fromLatin1(Shot::kOutputName));
        QElapsedTimer timer;
        timer.start();
        core_bridge::CoreLibApi& core = capture->core ? capture->core() : core_bridge::coreApi();
        (void)co_await core.stitchWebScreenshots(capture->folder, output, static_cast<float>(ratio),
                                                 static_cast<uint32_t>(total),
                                                 static_cast<uint32_t>(viewport));
        qCDebug(lcWebViewScreenshot) << "WebViewScreenshot: stitched" << output << "in" << timer.elapsed()
                                     << "ms";
        capture->succeed(output);
    } catch (const std::exception& error) {
        qCDebug(lcWebViewScreenshot).noquote() << QStringLiteral("WebViewScreenshot: 截图失败 ") + errorText(error);
        capture->fail(std::current_exception());
    }
}

// The page's "onScreenshotReady": sizes the view to the content, then captures it.
QCoro::Task<void> handleReady(CaptureRef capture, QJsonValue argument)
{
    if (capture->completed())
        co_return;
    if (capture->handlingReady) {
        qCDebug(lcWebViewScreenshot) << "WebViewScreenshot: a second ready call is ignored";
        co_return;
    }
    if (argument.isUndefined() || argument.isNull()) {
        capture->fail(std::make_exception_ptr(
            ScreenshotError(platform::localized(
                "The page did not report its size", "WebViewScreenshot: JavaScript 回调参数为空"))));
        co_return;
    }
    capture->handlingReady = true;
    try {
        PageSize size;
        try {
            size = PageSize::fromJsonMap(ui_kit::JsonTextUtils::cleanJsonMap(argument.toVariant()));
        } catch (const std::exception& error) {
            throw ScreenshotError(platform::localized("The page's size could not be read: ",
                                                  "WebViewScreenshot: 解析尺寸 JSON 失败: ") +
                                  errorText(error));
        }
        qCDebug(lcWebViewScreenshot).noquote()
            << QStringLiteral("WebViewScreenshot: JS 通知尺寸 width=%1 height=%2").arg(size.width).arg(size.height);
        const int reported = roundedHeight(size.height);
        co_await resizeViewportAndWait(capture, ScreenshotTilePlan::viewportHeight(reported));
        int total = reported;
        if (std::shared_ptr<ScreenshotSurface> surface = capture->surface) {
            try {
                const std::optional<PageSize> measured = ScreenshotPageReadings::measurement(
                    co_await surface->evaluate(QString::fromLatin1(ScreenshotPageReadings::kMeasureScript)));
                if (measured && roundedHeight(measured->height) > 0)
                    total = roundedHeight(measured->height);
            } catch (const std::exception&) {
                total = reported;
            }
        }
        const int viewport = ScreenshotTilePlan::viewportHeight(total);
        if (viewport != capture->viewportHeight && !capture->completed())
            co_await resizeViewportAndWait(capture, viewport);
        qCDebug(lcWebViewScreenshot).noquote()
            << QStringLiteral("WebViewScreenshot: totalContentHeight=%1, viewportHeight=%2").arg(total).arg(viewport);
        co_await captureTiles(capture, total, viewport);
    } catch (const std::exception& error) {
        qCDebug(lcWebViewScreenshot).noquote()
            << QStringLiteral("WebViewScreenshot: 处理 JavaScript 回调失败 ") + errorText(error);
        capture->fail(std::current_exception());
    }
    capture->handlingReady = false;
}

QString packagedReadyScript()
{
    const std::optional<QByteArray> bytes = PreviewPageAssets::read(QString::fromLatin1(Shot::kReadyScriptAsset));
    if (!bytes)
        throw ScreenshotError(QStringLiteral("missing asset ") + QString::fromLatin1(Shot::kReadyScriptAsset));
    return QString::fromUtf8(*bytes);
}

} // namespace

WebViewScreenshot::WebViewScreenshot(Services services) : m_services(std::move(services)) {}

QString WebViewScreenshot::scratchFolder(const QString& documentsRoot)
{
    return QDir(documentsRoot).filePath(QStringLiteral("cache/screenshots"));
}

QCoro::Task<QString> WebViewScreenshot::captureFullPage(QWidget* context, QString html, int width,
                                                        std::optional<QString> fontId)
{
    // Everything the capture needs is taken now: this object may be gone before it ends.
    auto capture = std::make_shared<ScreenshotCapture>();
    capture->clock = &m_services.clock;
    capture->core = m_services.core;
    capture->folder = scratchFolder(m_services.documentsRoot ? m_services.documentsRoot() : QString());
    const ScreenshotSurfaceFactory makeSurface =
        m_services.makeSurface ? m_services.makeSurface : ScreenshotSurfaceFactory(&WebViewScreenshotSurface::make);
    const std::function<QString()> readyScript =
        m_services.readyScript ? m_services.readyScript : std::function<QString()>(&packagedReadyScript);
    platform::Clock& clock = m_services.clock;

    capture->surface = makeSurface(context, html, width, kInitialViewportHeight);
    std::unique_ptr<platform::SingleShotTimer> timeout;
    // The picture is of no use once the preview that asked for it is gone. Queued: the capture
    // must not go on inside the preview's destructor.
    QMetaObject::Connection contextGone;
    if (context != nullptr)
        contextGone = QObject::connect(
            context, &QObject::destroyed, QCoreApplication::instance(),
            [weak = std::weak_ptr(capture)] {
                if (const CaptureRef alive = weak.lock())
                    alive->fail(std::make_exception_ptr(
                        ScreenshotError(QStringLiteral("WebViewScreenshot: the preview closed"))));
            },
            Qt::QueuedConnection);
    try {
        for (int waits = 0; !capture->surface->hasController(); ++waits) {
            capture->throwIfEnded();
            if (waits == kControllerWaits)
                throw ScreenshotError(platform::localized(
                    "The page for the screenshot did not start in time",
                    "WebViewScreenshot: WebView 控制器创建失败，超时未创建"));
            co_await screenshotPause(clock, kControllerWaitMs);
        }
        capture->throwIfEnded();
        std::weak_ptr<ScreenshotCapture> weak = capture;
        capture->surface->setReadyHandler([weak](const QJsonValue& argument) {
            if (const CaptureRef alive = weak.lock())
                (void)handleReady(alive, argument);
        });

        const std::shared_ptr<ScreenshotSurface> surface = capture->surface;
        if (const std::optional<QString> loadError = co_await surface->waitUntilLoaded(clock, fontId))
            qCDebug(lcWebViewScreenshot).noquote() << QStringLiteral("WebViewScreenshot load error: ") + *loadError;
        capture->throwIfEnded();
        try {
            if (!capture->surface)
                throw ScreenshotError(QStringLiteral("the view is gone"));
            (void)co_await surface->evaluate(readyScript());
        } catch (const std::exception& error) {
            throw ScreenshotError(platform::localized("The page could not be prepared: ",
                                                  "WebViewScreenshot: 注入 JS 失败: ") +
                                  errorText(error));
        }

        timeout = clock.startSingleShot(std::chrono::milliseconds(kReadyTimeoutMs), [weak] {
            if (const CaptureRef alive = weak.lock())
                alive->fail(std::make_exception_ptr(
                    ScreenshotError(QStringLiteral("WebViewScreenshot timeout（60 seconds）"))));
        });
        const ScreenshotOutcome outcome = co_await CallbackAwaiter<ScreenshotOutcome>([capture](auto done) {
            if (capture->outcome)
                done(*capture->outcome);
            else
                capture->waiter = std::move(done);
        });
        timeout.reset();
        QObject::disconnect(contextGone);
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if (outcome.path.isEmpty())
            throw ScreenshotError(QStringLiteral("WebViewScreenshot: screenshot path is empty"));
        capture->removeSurface();
        co_return outcome.path;
    } catch (...) {
        timeout.reset();
        QObject::disconnect(contextGone);
        capture->fail(std::current_exception());
        try {
            capture->removeSurface();
        } catch (...) {
            // The view goes with the capture in any case.
        }
        throw;
    }
}

} // namespace mirt::preview
