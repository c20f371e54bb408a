#pragma once

#include "analytics/analytics_service.h"

namespace mirt::analytics {

// Accepts every call and sends nothing: what AnalyticsService::instance() answers until a
// reporting service has started, and a stand-in wherever usage must not be reported.
class SilentAnalyticsService final : public AnalyticsService {
public:
    void trackFailure(const QString& event, const QVariantMap& data,
                      const std::exception_ptr& error, const QString& message) override;
    void trackPageView(const QString& path, const QString& title) override;
    void trackEvent(const QString& name, const QVariantMap& data = {}) override;
};

} // namespace mirt::analytics
