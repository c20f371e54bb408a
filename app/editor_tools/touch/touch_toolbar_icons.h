#pragma once

#include <QString>

namespace mirt::editor_tools {

// The drawings of the touch toolbars that no editor command has (24 by 24 view box, painted
// with "currentColor").
class TouchToolbarIcons final {
public:
    enum class Icon {
        commandKey, fourArrows, copy, cut, paste, redo, undo, lineBoundLeft, chevronLeft,
        chevronRight, lineBoundRight, iBeam, boxEmpty, boxTicked, heading4, inlineFormula,
        todoChecked, picture, keyboard
    };

    TouchToolbarIcons() = delete;

    [[nodiscard]] static QString svg(Icon icon);
};

} // namespace mirt::editor_tools
