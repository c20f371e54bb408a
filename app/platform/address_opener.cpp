/*
 * Judges by scheme and content whether an address may be opened. A mailto address needs a
 * non-empty path, so "mailto:" alone or with only a subject is refused.
 */
#include "platform/address_opener.h"

namespace mirt::platform {

bool AddressOpener::isOpenable(const QUrl& address)
{
    if (!address.isValid()) {
        return false;
    }
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        return !address.path().isEmpty();
    }
    return isWebAddress(address);
}

bool AddressOpener::isWebAddress(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace mirt::platform
