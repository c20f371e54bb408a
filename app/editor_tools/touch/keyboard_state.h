#pragma once

#include <QString>
#include <optional>

namespace mirt::editor_tools {

// The soft keyboard as the touch toolbars see it: two settled states and two moving ones.
enum class KeyboardState { hidden, showing, shown, hiding };

[[nodiscard]] inline QString toString(KeyboardState state)
{
    switch (state) {
    case KeyboardState::hidden:
        return QStringLiteral("KeyboardState.hidden");
    case KeyboardState::showing:
        return QStringLiteral("KeyboardState.showing");
    case KeyboardState::shown:
        return QStringLiteral("KeyboardState.shown");
    case KeyboardState::hiding:
        return QStringLiteral("KeyboardState.hiding");
    }
    return {};
}

[[nodiscard]] constexpr bool isSettled(KeyboardState state)
{
    return state == KeyboardState::shown || state == KeyboardState::hidden;
}

// One report of the keyboard tracker. Heights are logical pixels; the final height is known
// only in a settled state.
struct KeyboardStateEvent final {
    KeyboardState state = KeyboardState::hidden;
    double currentHeight = 0;
    std::optional<double> finalHeight;

    bool operator==(const KeyboardStateEvent&) const = default;

    // The height the toolbars go by: the final one when settled, else the current one.
    [[nodiscard]] double height() const { return finalHeight.value_or(currentHeight); }
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("KeyboardStateEvent(state: %1, current: %2, final: %3)")
            .arg(editor_tools::toString(state))
            .arg(currentHeight)
            .arg(finalHeight ? QString::number(*finalHeight) : QStringLiteral("null"));
    }
};

// Whether the command panel's cursor moves extend the selection.
enum class SelectionMode { off, on };

[[nodiscard]] inline QString toString(SelectionMode mode)
{
    return mode == SelectionMode::on ? QStringLiteral("SelectionMode.on")
                                     : QStringLiteral("SelectionMode.off");
}

} // namespace mirt::editor_tools
