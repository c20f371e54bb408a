#pragma once

#include <QString>
#include <QVariantMap>
#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::analytics {

// Usage events as features report them. Every call is fire-and-forget: an implementation
// never throws to its caller and logs its own failures.
class AnalyticsService {
public:
    // The one failure that is reported at most once an hour.
    static constexpr const char* kHighlightFailureEvent = "md_highlight_fail";
    static constexpr int kSanitizedMessageLimit = 80;

    virtual ~AnalyticsService() = default;

    // A failure event: `data` plus the error's type name as "error_kind" (when an error is
    // given) and `message` sanitised as "message" (when it is not null).
    virtual void trackFailure(const QString& event, const QVariantMap& data,
                              const std::exception_ptr& error, const QString& message) = 0;
    virtual void trackPageView(const QString& path, const QString& title) = 0;
    virtual void trackEvent(const QString& name, const QVariantMap& data = {}) = 0;

    // "md_highlight_fail" with `data` and the sanitised message (when not null), at most once
    // an hour across restarts; no "error_kind".
    virtual void trackFailureThrottled(const QVariantMap& data, const QString& message = {})
    {
        (void)data;
        (void)message;
    }
    // "app_launch" with the platform and the installed version.
    virtual void trackAppLaunch() {}
    // Sends what waits offline now.
    virtual void flush() {}
    // Flushes once more and releases the transport; later calls send nothing.
    virtual void dispose() {}
    // Brings the service up (consent, user id, transport); true when it reports from now on.
    // Runs once; a service that cannot start stays silent for the life of the process.
    [[nodiscard]] virtual QCoro::Task<bool> start();

    // The "source" property of a note opening for the reason it was opened.
    [[nodiscard]] static QString mapOpenReasonSource(const QString& reason);
    // A failure text fit to leave the machine: trimmed, absolute paths reduced to their file
    // names, note ids masked, cut to kSanitizedMessageLimit characters and "…".
    [[nodiscard]] static QString sanitizeErrorMessage(const QString& message);
    // Every absolute path in the text (Unix, home-relative "~/", Windows drive or share, and
    // "file:" addresses) reduced to its file name; a user's own home folder becomes "<path>".
    // Other addresses ("https://…") stay.
    [[nodiscard]] static QString stripPaths(const QString& text);
    // The text values of an event's properties (nested lists and maps included) with
    // stripPaths applied.
    [[nodiscard]] static QVariantMap stripPaths(const QVariantMap& data);
    // The run-time type name of the failure ("std::runtime_error"); empty for none.
    [[nodiscard]] static QString errorKind(const std::exception_ptr& error);

    // For code without a state container (the Markdown highlighter, the preview loader): the
    // started service, else one that sends nothing.
    [[nodiscard]] static AnalyticsService& instance();
    // Publishes the started service; nullptr returns to the silent one.
    static void setInstance(AnalyticsService* service);

    // Expires when the service goes; a holder that may outlive it checks this first.
    [[nodiscard]] std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<const void> m_lifetime = std::make_shared<int>(0);
};

} // namespace mirt::analytics
