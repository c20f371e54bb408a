#pragma once

#include "platform/notifier.h"

namespace mirt::editor {

// Raised each time a preview surface is set up, so the editor sends its position again.
class PreviewPanelOpenedTickNotifier final : public platform::Notifier<int> {
    Q_OBJECT
public:
    PreviewPanelOpenedTickNotifier() = default;
    void tick() { setState(state() + 1); }
};

} // namespace mirt::editor
