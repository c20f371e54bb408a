#pragma once

#include <QtGlobal>
#include <optional>

namespace mirt::editor {

enum class PreviewSyncEdge { top, bottom };

// The preview's request to move the editor: to an edge, or to put the line holding a UTF-16
// offset at the top. Each request carries a new sequence number, so equal moves still count.
struct PreviewToEditorScrollEvent {
    std::optional<PreviewSyncEdge> edge;
    std::optional<int> utf16Offset;
    quint64 sequence = 0;
    bool operator==(const PreviewToEditorScrollEvent&) const = default;
};

} // namespace mirt::editor
