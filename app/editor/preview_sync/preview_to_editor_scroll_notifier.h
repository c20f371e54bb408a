#pragma once

#include "editor/preview_sync/preview_to_editor_scroll_event.h"
#include "platform/notifier.h"

namespace mirt::editor {

// The preview's latest request to move the editor; none before the first.
class PreviewToEditorScrollNotifier final
    : public platform::Notifier<std::optional<PreviewToEditorScrollEvent>> {
    Q_OBJECT
public:
    PreviewToEditorScrollNotifier() = default;
    void requestEdge(PreviewSyncEdge edge) { setState(PreviewToEditorScrollEvent{edge, {}, ++m_sequence}); }
    void requestOffset(int offset) { setState(PreviewToEditorScrollEvent{{}, offset, ++m_sequence}); }

private:
    quint64 m_sequence = 0;
};

} // namespace mirt::editor
