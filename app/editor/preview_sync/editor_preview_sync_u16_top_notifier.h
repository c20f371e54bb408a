#pragma once

#include "platform/notifier.h"

#include <optional>

namespace mirt::editor {

// The UTF-16 offset at the top of the editor's viewport for the preview to follow, in steps
// of 4 code units so that small scrolls cause the preview no work. None until published.
class EditorPreviewSyncU16TopNotifier final : public platform::Notifier<std::optional<int>> {
    Q_OBJECT
public:
    EditorPreviewSyncU16TopNotifier() = default;
    // Rounds to the nearest multiple of 4 (halves away from zero); stores only a change.
    void setUtf16Top(int offset);
};

} // namespace mirt::editor
