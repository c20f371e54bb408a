#pragma once

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::update {
class AppUpdateDialogHost;
}

class QWidget;

namespace mirt::shell {

// Joins the self-update to the frame: this copy's version and the build's update settings for
// the controller, the banner as the sidebar's last row, and the dialog host in the chain of
// hosts.
class AppUpdateWiring final {
public:
    // Before the first read of the update controller.
    static void install(platform::ProviderContainer& container);
    // The dialog host for the frame's host widget `host` (which owns it).
    static update::AppUpdateDialogHost* makeDialogHost(platform::ProviderContainer& container,
                                                       QWidget* host);
};

} // namespace mirt::shell
