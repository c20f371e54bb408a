#include "shell/quick_actions_host.h"

#include <QVBoxLayout>

namespace mirt::shell {

QuickActionsHost::QuickActionsHost(QWidget* child, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
}

} // namespace mirt::shell
