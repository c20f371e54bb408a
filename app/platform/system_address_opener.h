#pragma once

#include "platform/address_opener.h"

namespace mirt::platform {

// Opens addresses with the desktop's opener, as the user would (`UserLauncher`).
class SystemAddressOpener final : public AddressOpener {
public:
    [[nodiscard]] bool open(const QUrl& address) override;
};

} // namespace mirt::platform
