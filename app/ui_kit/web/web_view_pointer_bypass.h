#pragma once

#include <functional>

class QWidget;

namespace mirt::ui_kit {

// One process-wide switch that lets every embedded web view ignore the pointer, so that a
// split-view divider dragged across a page keeps receiving the drag. Web views register when
// they are created; only changes of the switch are applied.
class WebViewPointerBypass final {
public:
    // Applies a state; answers whether it was applied.
    using Sender = std::function<bool(bool bypassed)>;

    static void enable();
    static void disable();
    // The state last applied (or being applied).
    [[nodiscard]] static bool isBypassed();

    // Adds a web view; it takes the current state at once and leaves the registry when
    // destroyed.
    static void registerView(QWidget* view);
    // Sets the pointer transparency of every registered view; the default sender.
    static bool applyToRegisteredViews(bool bypassed);

    // Replaces how a state is applied (tests count or fail the applications); an empty sender
    // restores the default.
    static void setSenderForTesting(Sender sender);
    // Forgets the remembered state (tests).
    static void resetForTesting();

private:
    static void request(bool bypassed);
};

} // namespace mirt::ui_kit
