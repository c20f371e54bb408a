#pragma once

#include "platform/notifier.h"

#include <QtGlobal>

namespace mirt::editor {

// The editor's viewport anchor for the preview: the UTF-16 offset of the top line, whether
// the editor is at its top or bottom, and a sequence number that grows with each publication.
struct EditorViewportSyncPayload {
    int utf16Offset = 0;
    bool atTop = true;
    bool atBottom = false;
    quint64 sequence = 0;
    bool operator==(const EditorViewportSyncPayload&) const = default;
};

class EditorViewportSyncNotifier final : public platform::Notifier<EditorViewportSyncPayload> {
    Q_OBJECT
public:
    EditorViewportSyncNotifier() = default;
    // A position equal to the last one is published again only at an edge, so that reaching
    // the top or the end always reaches the preview.
    void applyViewportOffset(int utf16Offset, bool atTop, bool atBottom)
    {
        const EditorViewportSyncPayload& last = state();
        if (last.sequence > 0 && last.utf16Offset == utf16Offset && last.atTop == atTop &&
            last.atBottom == atBottom && !atTop && !atBottom)
            return;
        setState({utf16Offset, atTop, atBottom, last.sequence + 1});
    }
};

} // namespace mirt::editor
