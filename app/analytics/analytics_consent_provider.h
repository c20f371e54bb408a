#pragma once

#include "analytics/analytics_consent.h"
#include "platform/provider.h"

namespace mirt::analytics {

// The privacy consent as analytics sees it; the launch sequence's consent step decides it.
inline const platform::Provider<AnalyticsConsent> analyticsConsentProvider{
    "analyticsConsentProvider"};

} // namespace mirt::analytics
