/*
 * Keeps a process-wide deferral count and a set of dropdown hooks. Handlers raise the count and
 * the event loop lowers it again; the dropdown queries forward to the hooks and answer false or 0
 * for a hook that is not set.
 */
#include "ui_kit/modal_escape_state.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

namespace mirt::ui_kit {

namespace {

int& deferrals()
{
    static int count = 0;
    return count;
}

ModalEscapeState::DropdownHooks& hooks()
{
    static ModalEscapeState::DropdownHooks registered;
    return registered;
}

} // namespace

int ModalEscapeState::pendingEscapeDeferrals()
{
    return deferrals();
}

void ModalEscapeState::markAdaptiveModalEscapeDeferral()
{
    ++deferrals();
    // The queued call runs only after control returns to the event loop, so code reached while the
    // same key press is being delivered still sees the count raised. Two marks queue two
    // decrements.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { deferrals() = std::max(0, deferrals() - 1); },
        Qt::QueuedConnection);
}

void ModalEscapeState::setDropdownHooks(DropdownHooks hooks_)
{
    hooks() = std::move(hooks_);
}

bool ModalEscapeState::hasAnyDropdownOpen()
{
    return hooks().hasAnyOpen && hooks().hasAnyOpen();
}

bool ModalEscapeState::dismissAnyDropdown()
{
    return hooks().dismissAnyOpen && hooks().dismissAnyOpen();
}

int ModalEscapeState::pendingDropdownEscapeSuppressions()
{
    return hooks().pendingParentEscapeSuppressions ? hooks().pendingParentEscapeSuppressions() : 0;
}

} // namespace mirt::ui_kit
