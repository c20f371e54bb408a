#pragma once

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

class AppRouter;

// The one way to open the settings: the settings modal with nested pages on a wide window,
// the settings route on a narrow one.
class OpenAppSettings final {
public:
    // Nothing when `context` is gone. Wide: the modal at its root page, not awaited; narrow:
    // goes to "/settings", replacing the page stack.
    static void show(QWidget* context, platform::ProviderContainer& container, AppRouter& router);
    // Nothing when `context` is gone. Wide: the modal at its deploy page; narrow: pushes
    // "/settings/deploy" over the current page, so going back returns to it.
    static void showDeploy(QWidget* context, platform::ProviderContainer& container,
                           AppRouter& router);
};

} // namespace mirt::shell
