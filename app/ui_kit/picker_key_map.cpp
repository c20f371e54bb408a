/*
 * Translates one key press into a picker action without keeping any state; whatever matches no
 * binding gives none.
 */
#include "ui_kit/picker_key_map.h"

#include <QKeyEvent>

namespace mirt::ui_kit {

PickerKeyAction PickerKeyMap::actionFor(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return PickerKeyAction::none;
    // The keypad bit is dropped because keypad keys, and arrow keys on macOS, carry it and would
    // otherwise fail the exact comparisons below.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    // Command on macOS arrives as Control; Meta covers the other way round.
    const bool command = mods == Qt::ControlModifier || mods == Qt::MetaModifier;
    // Modifiers are compared as a whole, not bit by bit: Ctrl+Down gives toEnd, while
    // Ctrl+Shift+Down equals none of the tested sets and ends as none.
    const bool plain = mods == Qt::NoModifier;
    switch (event.key()) {
    case Qt::Key_Down:
        if (plain)
            return PickerKeyAction::moveDown;
        if (command)
            return PickerKeyAction::toEnd;
        if (mods == Qt::AltModifier)
            return PickerKeyAction::historyNewer;
        break;
    case Qt::Key_Up:
        if (plain)
            return PickerKeyAction::moveUp;
        if (command)
            return PickerKeyAction::toStart;
        if (mods == Qt::AltModifier)
            return PickerKeyAction::historyOlder;
        break;
    case Qt::Key_Home:
        return plain ? PickerKeyAction::toStart : PickerKeyAction::none;
    case Qt::Key_End:
        return plain ? PickerKeyAction::toEnd : PickerKeyAction::none;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return plain ? PickerKeyAction::take : PickerKeyAction::none;
    case Qt::Key_Escape:
        return plain ? PickerKeyAction::close : PickerKeyAction::none;
    default:
        break;
    }
    return PickerKeyAction::none;
}

} // namespace mirt::ui_kit
