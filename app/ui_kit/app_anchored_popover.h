#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace mirt::ui_kit {

// The registry of open anchored popovers (the tag suggestions), shaped like the dropdown
// lists' one so that the modal's Escape chain and the panels can ask it. A popover registers
// while it is open, keyed by its owner.
class AppAnchoredPopover final {
public:
    // Closes the most recently opened popover; false when none was open.
    static bool dismissAnyOpen();
    [[nodiscard]] static bool hasAnyOpen();

    // `owner` is open and closes through `dismiss`; registering again moves it to the top.
    static void registerOpen(const void* owner, std::function<void()> dismiss);
    // `owner` has closed (nothing when it was not registered).
    static void unregisterOpen(const void* owner);

private:
    using Entry = std::pair<const void*, std::function<void()>>;
    [[nodiscard]] static std::vector<Entry>& openDismissHandlers();
};

} // namespace mirt::ui_kit
