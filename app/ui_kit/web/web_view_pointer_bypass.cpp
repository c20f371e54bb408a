/*
 * Keeps one process-wide flag and a list of weakly held views, and switches mouse transparency on
 * those views when the flag changes. enable() and disable() both go through request(), which drops
 * repeats and hands real changes to the sender or, without one, to all registered views.
 */
#include "ui_kit/web/web_view_pointer_bypass.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace mirt::ui_kit {

namespace {

struct BypassState {
    bool bypassed = false;
    QList<QPointer<QWidget>> views;
    WebViewPointerBypass::Sender sender;
};

BypassState& state()
{
    static BypassState s;
    return s;
}

} // namespace

void WebViewPointerBypass::enable()
{
    request(true);
}

void WebViewPointerBypass::disable()
{
    request(false);
}

bool WebViewPointerBypass::isBypassed()
{
    return state().bypassed;
}

void WebViewPointerBypass::request(bool bypassed)
{
    BypassState& s = state();
    if (s.bypassed == bypassed)
        return;
    // Remembered before applying, so that a request arriving meanwhile is seen as a repeat.
    s.bypassed = bypassed;
    const bool applied = s.sender ? s.sender(bypassed) : applyToRegisteredViews(bypassed);
    // A failed application leaves the opposite state remembered: asking again applies again.
    if (!applied)
        s.bypassed = !bypassed;
}

void WebViewPointerBypass::registerView(QWidget* view)
{
    if (view == nullptr)
        return;
    BypassState& s = state();
    // Destroyed views leave null entries behind; they are swept out here and before each
    // application, which dereferences the entries.
    s.views.removeAll(nullptr);
    if (!s.views.contains(view))
        s.views << view;
    // A view registered in the middle of a drag must ignore the pointer too, and registering it
    // again merely refreshes this.
    view->setAttribute(Qt::WA_TransparentForMouseEvents, s.bypassed);
}

bool WebViewPointerBypass::applyToRegisteredViews(bool bypassed)
{
    BypassState& s = state();
    s.views.removeAll(nullptr);
    for (const QPointer<QWidget>& view : s.views)
        view->setAttribute(Qt::WA_TransparentForMouseEvents, bypassed);
    return true;
}

void WebViewPointerBypass::setSenderForTesting(Sender sender)
{
    state().sender = std::move(sender);
}

void WebViewPointerBypass::resetForTesting()
{
    // Registered views stay in the list and keep their current transparency.
    state().bypassed = false;
    state().sender = nullptr;
}

} // namespace mirt::ui_kit
