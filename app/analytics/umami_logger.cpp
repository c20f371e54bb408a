/*
 * Writes two severities to one Qt logging category; noquote keeps QDebug from putting quotes
 * around the text and escaping it.
 */
#include "analytics/umami_logger.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUmamiTransport, "analytics.transport")

namespace mirt::analytics {

void UmamiLogger::warning(const QString& text)
{
    qCWarning(lcUmamiTransport).noquote() << QStringLiteral("[Umami] [WARNING] ") + text;
}

void UmamiLogger::error(const QString& text)
{
    qCCritical(lcUmamiTransport).noquote() << QStringLiteral("[Umami] [ERROR] ") + text;
}

} // namespace mirt::analytics
