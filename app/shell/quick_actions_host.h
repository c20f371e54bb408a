#pragma once

#include "shell/app_host_view.h"

namespace mirt::shell {

// The frame's place for launcher quick actions; the desktop has none to handle, so it shows its
// child unchanged.
class QuickActionsHost final : public AppHostView {
    Q_OBJECT
public:
    explicit QuickActionsHost(ChildBuilder buildChild, QWidget* parent = nullptr);
};

} // namespace mirt::shell
