#pragma once

#include "analytics/silent_analytics_service.h"
#include "platform/provider.h"

#include <memory>

namespace mirt::analytics {

// The process's analytics service; tests override it with a recorder.
inline const platform::Provider<AnalyticsService> analyticsServiceProvider{
    "analyticsServiceProvider",
    [](platform::ProviderContainer&) -> std::unique_ptr<AnalyticsService> {
        return std::make_unique<SilentAnalyticsService>();
    }};

} // namespace mirt::analytics
