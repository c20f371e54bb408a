#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWebEnginePage;

namespace mirt::platform {
class Clock;
}

namespace mirt::preview {

// Waits for a page to finish loading: polls `document.readyState` every 100 ms for up to 30 s
// on the given clock, then runs onComplete; a time-out or a failing poll is shown through
// showError. Loading is switched off through setLoading in every outcome.
class WebViewLoadCheck final {
public:
    static constexpr int kPollIntervalMs = 100;
    static constexpr qint64 kTimeoutMs = 30'000;
    static constexpr const char* kReadyScript = "document.readyState === 'complete'";

    struct Callbacks {
        std::function<QCoro::Task<void>(QWebEnginePage*)> onComplete;
        std::function<void(bool)> setLoading;
        std::function<void(const QString&)> showError;
    };

    // Returns when the page reported completion, when it timed out, or at once when `enabled`
    // is false. `localizedMessages` picks the surface's texts; without it the time-out reads
    // "Resource loading timed out".
    [[nodiscard]] static QCoro::Task<void>
    checkWebViewLoadComplete(QWebEnginePage* page, bool enabled, Callbacks callbacks,
                             platform::Clock& clock, bool localizedMessages = true);

    [[nodiscard]] static QString timeoutMessage(bool localizedMessages);
};

} // namespace mirt::preview
