#include "analytics/analytics_service.h"

namespace mirt::analytics {

QString AnalyticsService::mapOpenReasonSource(const QString& reason)
{
    if (reason == QLatin1String("new_note")) {
        return QStringLiteral("new");
    }
    if (reason == QLatin1String("app_restore") || reason == QLatin1String("quick_action")) {
        return reason;
    }
    if (reason == QLatin1String("share") || reason == QLatin1String("share_intent")) {
        return QStringLiteral("share");
    }
    return QStringLiteral("list");
}

} // namespace mirt::analytics
