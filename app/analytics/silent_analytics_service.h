#pragma once

#include "analytics/analytics_service.h"

namespace mirt::analytics {

// The service in use until the application sends usage events anywhere: it accepts every
// call and sends nothing.
class SilentAnalyticsService final : public AnalyticsService {
public:
    void trackFailure(const QString& event, const QVariantMap& data,
                      const std::exception_ptr& error, const QString& message) override;
    void trackPageView(const QString& path, const QString& title) override;
    void trackEvent(const QString& name, const QVariantMap& data = {}) override;
};

} // namespace mirt::analytics
