/*
 * Empty bodies with unnamed parameters: a call returns at once and touches neither its arguments
 * nor any state.
 */
#include "analytics/silent_analytics_service.h"

namespace mirt::analytics {

void SilentAnalyticsService::trackFailure(const QString&, const QVariantMap&,
                                          const std::exception_ptr&, const QString&)
{}

void SilentAnalyticsService::trackPageView(const QString&, const QString&) {}

void SilentAnalyticsService::trackEvent(const QString&, const QVariantMap&) {}

} // namespace mirt::analytics
