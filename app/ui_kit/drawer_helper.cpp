/*
 * Finds the host among a widget's ancestors and closes its start drawer in a deferred call.
 */
#include "ui_kit/drawer_helper.h"

#include "platform/deferred.h"
#include "ui_kit/start_drawer_host.h"

#include <QWidget>

namespace mirt::ui_kit {

StartDrawerHost* StartDrawerHost::of(QWidget* widget)
{
    // The search includes the widget itself; the nearest host wins, and null gives null.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* host = dynamic_cast<StartDrawerHost*>(w))
            return host;
    }
    return nullptr;
}

void DrawerHelper::closeDrawerDelayed(QWidget* context, bool mounted, bool isEndDrawer)
{
    if (isEndDrawer || !mounted || context == nullptr)
        return;
    StartDrawerHost* host = StartDrawerHost::of(context);
    if (host == nullptr || !host->hasStartDrawer())
        return;
    // The guard is the page's widget: when it is gone by then, nothing is closed.
    platform::defer(context, [context] {
        // Looked up again, because the page may have moved to another parent since the call.
        if (StartDrawerHost* current = StartDrawerHost::of(context);
            current != nullptr && current->hasStartDrawer())
            current->closeStartDrawer();
    });
}

} // namespace mirt::ui_kit
