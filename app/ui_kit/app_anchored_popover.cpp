#include "ui_kit/app_anchored_popover.h"

namespace mirt::ui_kit {

std::vector<std::function<void()>>& AppAnchoredPopover::openDismissHandlers()
{
    static std::vector<std::function<void()>> handlers;
    return handlers;
}

bool AppAnchoredPopover::dismissAnyOpen()
{
    auto& handlers = openDismissHandlers();
    if (handlers.empty())
        return false;
    const std::function<void()> close = handlers.back();
    close();
    return true;
}

bool AppAnchoredPopover::hasAnyOpen()
{
    return !openDismissHandlers().empty();
}

} // namespace mirt::ui_kit
