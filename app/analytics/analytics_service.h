#pragma once

#include <QString>
#include <QVariantMap>
#include <exception>

namespace mirt::analytics {

// Usage events as features report them. Every call is fire-and-forget: an implementation
// never throws to its caller and logs its own failures.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    // A failure event: `data` plus the error's type name as "error_kind" and `message`
    // (sanitised by the implementation) as "message".
    virtual void trackFailure(const QString& event, const QVariantMap& data,
                              const std::exception_ptr& error, const QString& message) = 0;
    virtual void trackPageView(const QString& path, const QString& title) = 0;
    virtual void trackEvent(const QString& name, const QVariantMap& data = {}) = 0;

    // The "source" property of a note opening for the reason it was opened.
    [[nodiscard]] static QString mapOpenReasonSource(const QString& reason);
};

} // namespace mirt::analytics
