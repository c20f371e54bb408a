#pragma once

#include "platform/notifier.h"

namespace mirt::editor {

// True while a floating preview follows the editor; the editor then keeps in step with it
// whatever the window's width or the panel layout say.
class FloatingEditorPreviewActiveNotifier final : public platform::Notifier<bool> {
    Q_OBJECT
public:
    FloatingEditorPreviewActiveNotifier() : platform::Notifier<bool>(false) {}
    void setActive(bool active) { setState(active); }
};

} // namespace mirt::editor
