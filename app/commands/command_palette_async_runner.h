#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <chrono>
#include <functional>

class QWidget;

namespace mirt::platform {
class Clock;
}
namespace mirt::ui_kit {
class ModalOverlay;
}

namespace mirt::commands {

// Runs a command started from the palette and, once it has taken longer than 320 ms, shows
// an in-window "Working…" dialog that the user cannot dismiss, until it ends.
class CommandPaletteAsyncRunner final {
public:
    static constexpr std::chrono::milliseconds kProgressDelay{320};
    static constexpr double kBarrierOpacity = 0.54;

    // Completes when the action has; raises what it raised, after logging it and closing the
    // dialog. Nothing runs when the context is already gone.
    static QCoro::Task<void> runWithDelayedProgress(QWidget* context, platform::Clock& clock,
                                                    std::function<QCoro::Task<void>()> action);

    // The open "Working…" dialogs in the window of `widget`.
    [[nodiscard]] static QList<ui_kit::ModalOverlay*> openProgressDialogs(const QWidget* widget);
};

} // namespace mirt::commands
