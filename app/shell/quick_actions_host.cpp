/*
 * Passes a fixed name and the child builder to AppHostView, adding no behaviour.
 */
#include "shell/quick_actions_host.h"

namespace mirt::shell {

QuickActionsHost::QuickActionsHost(ChildBuilder buildChild, QWidget* parent)
    : AppHostView(QStringLiteral("QuickActionsHost"), std::move(buildChild), parent)
{}

} // namespace mirt::shell
