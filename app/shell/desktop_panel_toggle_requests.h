#pragma once

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// Turns requests to toggle the navigation, properties or preview panel into ticks of their
// counters, on wide windows only: the narrow layout has no such panels.
class DesktopPanelToggleRequests final {
public:
    static constexpr double kWideWidth = 600;

    static void requestNavigation(platform::ProviderContainer& container, double windowWidth);
    static void requestProperties(platform::ProviderContainer& container, double windowWidth);
    static void requestPreview(platform::ProviderContainer& container, double windowWidth);

    // The same with the width of the window of `context`; nothing when it is gone.
    static void requestNavigationFromContext(platform::ProviderContainer& container,
                                             const QWidget* context);
    static void requestPropertiesFromContext(platform::ProviderContainer& container,
                                             const QWidget* context);
    static void requestPreviewFromContext(platform::ProviderContainer& container,
                                          const QWidget* context);

    // The width that decides between the layouts: the top-level window's.
    [[nodiscard]] static double windowWidthOf(const QWidget* context);
};

} // namespace mirt::shell
