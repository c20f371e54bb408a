/*
 * Opens an address through UserLauncher once isOpenable accepts it; a refused address does not
 * reach the launcher, and both kinds of failure are logged and returned as false.
 */
#include "platform/system_address_opener.h"

#include "platform/logging.h"
#include "platform/user_launcher.h"

namespace mirt::platform {

MIRT_LOGGING_CATEGORY(lcAddressOpener, "mirt.platform.address_opener")

bool SystemAddressOpener::open(const QUrl& address)
{
    if (!isOpenable(address)) {
        qCWarning(lcAddressOpener) << "Refused to open address:" << address.toDisplayString();
        return false;
    }
    // Success means the opener program was started, not that it showed the address.
    if (!UserLauncher::openWithDesktop(address)) {
        qCWarning(lcAddressOpener) << "Opening the address failed:" << address.toDisplayString();
        return false;
    }
    return true;
}

} // namespace mirt::platform
