#pragma once

#include "analytics/analytics_environment.h"
#include "analytics/reporting_analytics_service.h"
#include "platform/provider.h"

#include <memory>

namespace mirt::analytics {

// The process's analytics service: one object for the life of the container, silent until
// the frame's lifecycle host starts it (and for good without a collector or consent). Tests
// override it with a recorder.
inline const platform::Provider<AnalyticsService> analyticsServiceProvider{
    "analyticsServiceProvider",
    [](platform::ProviderContainer& container) -> std::unique_ptr<AnalyticsService> {
        return std::make_unique<ReportingAnalyticsService>(
            AnalyticsEnvironment::standard(container));
    }};

} // namespace mirt::analytics
