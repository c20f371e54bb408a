#pragma once

#include <QUrl>

namespace mirt::platform {

// Hands a web or mail address to the system (the default browser, the mail client). Only
// http, https and mailto addresses are opened; anything else is refused.
class AddressOpener {
public:
    virtual ~AddressOpener() = default;

    // True when the system took the address.
    [[nodiscard]] virtual bool open(const QUrl& address) = 0;

    [[nodiscard]] static bool isOpenable(const QUrl& address);
    // A valid http or https address with a host: what a page may hand to the system browser.
    [[nodiscard]] static bool isWebAddress(const QUrl& address);
};

} // namespace mirt::platform
