#pragma once

#include "shell/app_host_view.h"

namespace mirt::shell {

// Passes every pointer event through and, after each release or cancelled touch anywhere in
// the application (over web views and modal barriers too), wakes the windows to draw.
class GestureFrameRepairer final : public AppHostView {
    Q_OBJECT
public:
    GestureFrameRepairer(ChildBuilder buildChild, QWidget* parent = nullptr);
    ~GestureFrameRepairer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mirt::shell
