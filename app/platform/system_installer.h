#pragma once

#include "platform/installer.h"

namespace mirt::platform {

// Opens the package with the application the desktop associates with its type.
class SystemInstaller final : public Installer {
public:
    [[nodiscard]] bool install(const QString& packagePath) override;
};

} // namespace mirt::platform
