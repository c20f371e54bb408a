/*
 * Decisions are made from the URL text alone, without a name lookup: allowsRedirect adds the
 * step-down rule and then relies on allowsTarget, which asks isLoopback about plain http.
 */
#include "platform/http_address_policy.h"

#include <QHostAddress>

namespace mirt::platform {

bool HttpAddressPolicy::isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool HttpAddressPolicy::allowsTarget(const QUrl& url, bool allowPlainHttp)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("http") && (allowPlainHttp || isLoopback(url));
}

bool HttpAddressPolicy::allowsRedirect(const QUrl& from, const QUrl& to, bool allowPlainHttp)
{
    const bool fromHttps = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool toHttps = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (fromHttps && !toHttps) {
        return false;
    }
    // The new address must also pass by itself: http to http on another host still needs
    // allowPlainHttp.
    return allowsTarget(to, allowPlainHttp);
}

} // namespace mirt::platform
