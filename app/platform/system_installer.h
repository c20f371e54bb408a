#pragma once

#include "platform/installer.h"

namespace mirt::platform {

// Opens the package with the application the desktop associates with its type, through
// xdg-open (whose exit code tells whether anything opens it) started as the user's own
// (`UserLauncher`). Without xdg-open nothing opens it.
class SystemInstaller final : public Installer {
public:
    // How long xdg-open may run before it counts as having handed the package over: on
    // desktops without their own opener it waits for the application it started.
    static constexpr int kHandOverMs = 3000;

    [[nodiscard]] QCoro::Task<bool> install(QString packagePath) override;
};

} // namespace mirt::platform
