#pragma once

#include <functional>
#include <vector>

namespace mirt::ui_kit {

// The registry of open anchored popovers, shaped like the dropdown lists' one so that the
// modal's Escape chain and the panels can ask it. The application opens no popovers yet, so
// it stays empty: nothing is ever open and nothing is closed.
class AppAnchoredPopover final {
public:
    // Closes the most recently opened popover; false when none was open.
    static bool dismissAnyOpen();
    [[nodiscard]] static bool hasAnyOpen();

private:
    [[nodiscard]] static std::vector<std::function<void()>>& openDismissHandlers();
};

} // namespace mirt::ui_kit
