/*
 * Resolves each setting from its environment variable or built-in default. Nothing is cached, so a
 * changed variable shows at the next call. Every getter goes through value(), some of them by way
 * of hosts() or another getter.
 */
#include "platform/build_settings.h"

#include "platform/build_settings_defaults.h"

namespace mirt::platform {

namespace {

QString value(const char* variable, const char* builtIn)
{
    // Asks whether the variable is set, not whether it holds text: MIRT_SUPPORT_EMAIL set to ""
    // gives an empty address, not the default.
    if (qEnvironmentVariableIsSet(variable)) {
        return qEnvironmentVariable(variable).trimmed();
    }
    return QString::fromUtf8(builtIn).trimmed();
}

// Strips every slash at the end, so that a path starting with "/" can be appended: "host/a//"
// becomes "host/a".
QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    return address;
}

// Keeps the order and drops blank entries: "a/, ,b" gives "a" and "b".
QStringList hosts(const char* variable, const char* builtIn)
{
    QStringList list;
    for (const QString& part :
         value(variable, builtIn).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString host = withoutTrailingSlash(part.trimmed());
        if (!host.isEmpty()) {
            list.append(host);
        }
    }
    return list;
}

} // namespace

QString BuildSettings::analyticsEndpoint()
{
    return withoutTrailingSlash(
        value(kAnalyticsEndpointVariable, build_defaults::kAnalyticsEndpoint));
}

QString BuildSettings::analyticsWebsiteId()
{
    return value(kAnalyticsWebsiteIdVariable, build_defaults::kAnalyticsWebsiteId);
}

QString BuildSettings::analyticsHostName()
{
    return value(kAnalyticsHostNameVariable, build_defaults::kAnalyticsHostName);
}

QString BuildSettings::updateBaseUrl()
{
    return withoutTrailingSlash(value(kUpdateBaseUrlVariable, build_defaults::kUpdateBaseUrl));
}

QStringList BuildSettings::themeHosts()
{
    return hosts(kThemeHostsVariable, build_defaults::kThemeHosts);
}

QStringList BuildSettings::fontHosts()
{
    return hosts(kFontHostsVariable, build_defaults::kFontHosts);
}

QString BuildSettings::makerSiteUrl()
{
    return withoutTrailingSlash(value(kMakerSiteUrlVariable, build_defaults::kMakerSiteUrl));
}

QString BuildSettings::makerSiteName()
{
    return value(kMakerSiteNameVariable, build_defaults::kMakerSiteName);
}

QString BuildSettings::documentationUrl()
{
    // Kept with its trailing slash, as this is a whole page address and nothing is appended to it.
    const QString own = value(kDocumentationUrlVariable, build_defaults::kDocumentationUrl);
    if (!own.isEmpty()) {
        return own;
    }
    const QString site = makerSiteUrl();
    return site.isEmpty() ? QString() : site + QLatin1String(kDocumentationPath);
}

QString BuildSettings::supportEmail()
{
    return value(kSupportEmailVariable, build_defaults::kSupportEmail);
}

QString BuildSettings::storeHost()
{
    return value(kStoreHostVariable, build_defaults::kStoreHost);
}

QString BuildSettings::distribution()
{
    const QString own = value(kDistributionVariable, build_defaults::kDistribution);
    // Unlike the other settings, an empty variable cannot blank this one.
    return own.isEmpty() ? QString::fromLatin1(kDirectDistribution) : own;
}

bool BuildSettings::analyticsConfigured()
{
    // The host name is not needed for this answer.
    return !analyticsEndpoint().isEmpty() && !analyticsWebsiteId().isEmpty();
}

} // namespace mirt::platform
