/*
 * Turns a request to toggle a panel into one tick of that panel's counter, provided the window is
 * wide enough. The forms that take a widget measure its window and pass on to the forms that take
 * a width, and those meet in tickWhenWide(), the one place that checks the width. In a narrower
 * window the request is dropped and the caller is not told.
 */
#include "shell/desktop_panel_toggle_requests.h"

#include "platform/provider_container.h"
#include "shell/desktop_panel_toggle_counter_notifier.h"

#include <QWidget>

namespace mirt::shell {

namespace {

void tickWhenWide(platform::ProviderContainer& container,
                  const platform::Provider<DesktopPanelToggleCounterNotifier>& counter,
                  double windowWidth)
{
    // The bound is inclusive, so a window of exactly kWideWidth still ticks. Below it the counter
    // is not even read from the container.
    if (windowWidth >= DesktopPanelToggleRequests::kWideWidth)
        container.read(counter).trigger();
}

} // namespace

void DesktopPanelToggleRequests::requestNavigation(platform::ProviderContainer& container,
                                                   double windowWidth)
{
    tickWhenWide(container, desktopNavigationToggleRequestProvider, windowWidth);
}

void DesktopPanelToggleRequests::requestProperties(platform::ProviderContainer& container,
                                                   double windowWidth)
{
    tickWhenWide(container, desktopPropertiesToggleRequestProvider, windowWidth);
}

void DesktopPanelToggleRequests::requestPreview(platform::ProviderContainer& container,
                                                double windowWidth)
{
    tickWhenWide(container, desktopPreviewToggleRequestProvider, windowWidth);
}

void DesktopPanelToggleRequests::requestNavigationFromContext(platform::ProviderContainer& container,
                                                              const QWidget* context)
{
    // Without a widget there is no window to measure, so the request is dropped.
    if (context != nullptr)
        requestNavigation(container, windowWidthOf(context));
}

void DesktopPanelToggleRequests::requestPropertiesFromContext(platform::ProviderContainer& container,
                                                              const QWidget* context)
{
    if (context != nullptr)
        requestProperties(container, windowWidthOf(context));
}

void DesktopPanelToggleRequests::requestPreviewFromContext(platform::ProviderContainer& container,
                                                           const QWidget* context)
{
    if (context != nullptr)
        requestPreview(container, windowWidthOf(context));
}

// Measures the top-level window and not the widget, since a narrow widget may sit in a wide
// window. A widget without a parent is its own window, so window() gives a usable result for it
// too. Null counts as width 0.
double DesktopPanelToggleRequests::windowWidthOf(const QWidget* context)
{
    return context == nullptr ? 0.0 : double(context->window()->width());
}

} // namespace mirt::shell
