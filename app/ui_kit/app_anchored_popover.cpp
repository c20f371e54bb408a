/*
 * Keeps a process-wide list of open popovers, newest last, so that one call can close just the top
 * one.
 */
#include "ui_kit/app_anchored_popover.h"

#include <algorithm>

namespace mirt::ui_kit {

std::vector<AppAnchoredPopover::Entry>& AppAnchoredPopover::openDismissHandlers()
{
    static std::vector<Entry> handlers;
    return handlers;
}

bool AppAnchoredPopover::dismissAnyOpen()
{
    auto& handlers = openDismissHandlers();
    if (handlers.empty())
        return false;
    // A copy, since the erase below destroys the stored entry and the callback may change the
    // list.
    const Entry top = handlers.back();
    // The popover unregisters itself as it closes; make sure it is gone either way.
    unregisterOpen(top.first);
    // An empty callback still counts as closed.
    if (top.second)
        top.second();
    return true;
}

bool AppAnchoredPopover::hasAnyOpen()
{
    return !openDismissHandlers().empty();
}

void AppAnchoredPopover::registerOpen(const void* owner, std::function<void()> dismiss)
{
    // Keeps one entry per owner: A, B, then A again leaves B, A.
    unregisterOpen(owner);
    openDismissHandlers().emplace_back(owner, std::move(dismiss));
}

void AppAnchoredPopover::unregisterOpen(const void* owner)
{
    auto& handlers = openDismissHandlers();
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [owner](const Entry& entry) { return entry.first == owner; }),
                   handlers.end());
}

} // namespace mirt::ui_kit
