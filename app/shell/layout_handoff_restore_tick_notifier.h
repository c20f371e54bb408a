#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::shell {

// Ticks when the narrow note page closes as a layout hand-off: the note stays open and the
// editor embedded in the wide layout restores its view state. Listeners never read the value.
class LayoutHandoffRestoreTickNotifier final : public platform::Notifier<int> {
public:
    explicit LayoutHandoffRestoreTickNotifier(QObject* parent = nullptr) : Notifier(0, parent) {}

    void trigger() { setState(state() + 1); }
};

inline const platform::Provider<LayoutHandoffRestoreTickNotifier>
    layoutHandoffRestoreTickProvider{"layoutHandoffRestoreTickProvider"};

} // namespace mirt::shell
