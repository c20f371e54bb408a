/*
 * Polls a page with a script from a coroutine until the page is ready or the time limit has
 * passed, and reports the outcome through the callbacks. Each round evaluates the script, reads
 * the answer with isComplete and rests with pause. The page is held by a QPointer because it may
 * be destroyed while the coroutine is suspended; the clock is held by reference and must outlive
 * the task.
 */
#include "preview/web_view_load_check.h"

#include "analytics/analytics_service.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "preview/callback_awaiter.h"
#include "preview/preview_page_scripts.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWebEnginePage>
#include <chrono>
#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(lcLoadCheck, "mirt.preview.loadcheck")

namespace mirt::preview {

namespace {

// co_await of a pause on the clock.
CallbackAwaiter<bool> pause(platform::Clock& clock, int ms)
{
    return CallbackAwaiter<bool>([&clock, ms](auto done) {
        // The handle lives until the timer fires; the timer's callback releases it.
        auto holder = std::make_shared<std::unique_ptr<platform::SingleShotTimer>>();
        *holder = clock.startSingleShot(std::chrono::milliseconds(ms), [holder, done]() mutable {
            // The holder is captured by this very callback, so emptying it ends the mutual hold,
            // and the local keeps the handle until done has returned.
            auto keep = std::move(*holder);
            done(true);
        });
    });
}

bool isComplete(const QVariant& result)
{
    // Accepts a boolean or the exact string "true"; an invalid or other result counts as not ready
    // yet.
    if (result.typeId() == QMetaType::Bool)
        return result.toBool();
    return result.typeId() == QMetaType::QString && result.toString() == QLatin1String("true");
}

} // namespace

QString WebViewLoadCheck::timeoutMessage(bool localizedMessages)
{
    if (!localizedMessages)
        return QStringLiteral("Resource loading timed out");
    return platform::localized("Resource loading timed out. Display may be incomplete.",
                               "资源加载超时，展示可能不完整");
}

QCoro::Task<void> WebViewLoadCheck::checkWebViewLoadComplete(QWebEnginePage* page, bool enabled,
                                                             Callbacks callbacks,
                                                             platform::Clock& clock,
                                                             bool localizedMessages)
{
    // No callback runs in this case, not even setLoading.
    if (!enabled)
        co_return;
    QPointer<QWebEnginePage> guard(page);
    const qint64 start = clock.currentMSecsSinceEpoch();
    // Capturing by reference holds across suspensions because callbacks is a by-value parameter
    // and lives in the coroutine's frame.
    auto setLoading = [&callbacks](bool loading) {
        if (callbacks.setLoading)
            callbacks.setLoading(loading);
    };
    auto showError = [&callbacks](const QString& message) {
        if (callbacks.showError)
            callbacks.showError(message);
    };
    while (true) {
        // The comparison is strict, so at exactly 30,000 ms one more poll is made.
        if (clock.currentMSecsSinceEpoch() - start > kTimeoutMs) {
            showError(timeoutMessage(localizedMessages));
            setLoading(false);
            co_return;
        }
        QString failure;
        bool complete = false;
        try {
            complete = isComplete(co_await PreviewPageScripts::evaluate(
                guard, QString::fromLatin1(kReadyScript)));
        } catch (const std::exception& error) {
            // The text is carried out of the handler because co_await is not allowed inside a
            // catch block.
            failure = QString::fromUtf8(error.what());
        }
        if (failure.isEmpty() && complete) {
            // Awaited before loading is switched off, so the indicator stays until the follow-up
            // work is done.
            if (callbacks.onComplete && guard)
                co_await callbacks.onComplete(guard);
            setLoading(false);
            co_return;
        }
        if (!failure.isEmpty()) {
            qCWarning(lcLoadCheck) << "checking the load state failed:" << failure;
            co_await pause(clock, kPollIntervalMs);
            // Checking here lets the last failure be shown instead of the general time-out text: a
            // poll failing at 29,950 ms resumes at about 30,050 and reports its own error. Earlier
            // failures are just retried.
            if (clock.currentMSecsSinceEpoch() - start > kTimeoutMs) {
                const QString prefix = localizedMessages
                                           ? platform::localized("Failed to check loading state: ",
                                                                 "检测加载状态失败: ")
                                           : QStringLiteral("Failed to check loading state: ");
                showError(prefix + failure);
                analytics::AnalyticsService::instance().trackFailure(
                    QStringLiteral("preview_fail"), {{QStringLiteral("stage"), QStringLiteral("load_status")}},
                    std::make_exception_ptr(std::runtime_error(failure.toStdString())), failure);
                setLoading(false);
                co_return;
            }
            continue;
        }
        co_await pause(clock, kPollIntervalMs);
    }
}

} // namespace mirt::preview
