#pragma once

#include "commands/editor_toolbar_context_sig.h"
#include "editor_tools/touch/primary_toolbar_right_action_controller.h"
#include "editor_tools/touch/touch_toolbar_icons.h"

#include <QList>
#include <QString>
#include <optional>

namespace mirt::editor_tools {

// One button of the accessory row.
struct PrimaryToolbarItem final {
    // What a press does: hand the command id to the bus, or one of the row's own operations.
    enum class Action { dispatch, openCursorTouchpad, copy, cut, paste, redo, undo };

    Action action = Action::dispatch;
    // The dispatched command; also names the button (its object name) and its drawing.
    QString id;
    QString english;
    QString chinese;
    // A drawing of the touch toolbars; none: the command's own icon.
    std::optional<TouchToolbarIcons::Icon> icon;
    bool enabled = true;
    // Context tools are drawn in the accent colour.
    bool highlighted = false;
};

// What the row's centre and right part offer.
class PrimaryToolbarItems final {
public:
    PrimaryToolbarItems() = delete;

    // The centre: the caret's context tools first, then the fixed buttons; Undo only while the
    // right action is not undo.
    [[nodiscard]] static QList<PrimaryToolbarItem> centre(const commands::EditorToolbarContextSig& context,
                                                          PrimaryToolbarRightAction rightAction,
                                                          bool canUndo, bool canRedo);
    [[nodiscard]] static PrimaryToolbarItem right(PrimaryToolbarRightAction action, bool canUndo);
    [[nodiscard]] static PrimaryToolbarItem commandPanel();
};

} // namespace mirt::editor_tools
