/*
 * Forwards a page's call to the callback given at construction, and does nothing when that
 * callback is empty.
 */
#include "ui_kit/web/web_view_popup_menu_dismiss_bridge.h"

namespace mirt::ui_kit {

WebViewPopupMenuDismissBridge::WebViewPopupMenuDismissBridge(std::function<void()> onDismiss,
                                                             QObject* parent)
    : QObject(parent), m_onDismiss(std::move(onDismiss))
{}

void WebViewPopupMenuDismissBridge::dismissPopupMenu()
{
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace mirt::ui_kit
