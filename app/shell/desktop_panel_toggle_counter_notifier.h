#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::shell {

// A request to toggle one panel of the wide layout: a requester adds 1, the panel's owner
// reacts to every change and never reads the value.
class DesktopPanelToggleCounterNotifier final : public platform::Notifier<int> {
public:
    explicit DesktopPanelToggleCounterNotifier(QObject* parent = nullptr) : Notifier(0, parent) {}

    void trigger() { setState(state() + 1); }
};

// Listened to by the home screen (the navigation panel or sheet).
inline const platform::Provider<DesktopPanelToggleCounterNotifier>
    desktopNavigationToggleRequestProvider{"desktopNavigationToggleRequestProvider"};
// Listened to by the note editor (its properties panel or sheet).
inline const platform::Provider<DesktopPanelToggleCounterNotifier>
    desktopPropertiesToggleRequestProvider{"desktopPropertiesToggleRequestProvider"};
// Listened to by the note editor (its preview panel or sheet).
inline const platform::Provider<DesktopPanelToggleCounterNotifier>
    desktopPreviewToggleRequestProvider{"desktopPreviewToggleRequestProvider"};

} // namespace mirt::shell
