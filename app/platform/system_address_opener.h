#pragma once

#include "platform/address_opener.h"

namespace mirt::platform {

// Opens addresses through QDesktopServices.
class SystemAddressOpener final : public AddressOpener {
public:
    [[nodiscard]] bool open(const QUrl& address) override;
};

} // namespace mirt::platform
