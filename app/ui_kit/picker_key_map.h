#pragma once

class QKeyEvent;

namespace mirt::ui_kit {

// What a key does in a keyboard picker; every picker binds the same keys on the picker as a
// whole, so they act with the focus in the filter field too.
enum class PickerKeyAction {
    none,
    moveDown,
    moveUp,
    toStart,
    toEnd,
    historyOlder,
    historyNewer,
    take,
    close,
};

class PickerKeyMap final {
public:
    // Arrows move; Home, Ctrl/Cmd+Up and End, Ctrl/Cmd+Down jump; Alt+Up/Down browse the query
    // history; Enter takes the highlighted row; Escape closes. Held keys repeat.
    [[nodiscard]] static PickerKeyAction actionFor(const QKeyEvent& event);
};

} // namespace mirt::ui_kit
