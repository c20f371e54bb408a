/*
 * Snaps offsets to multiples of 4 before storing: 5 becomes 4, 6 becomes 8.
 */
#include "editor/preview_sync/editor_preview_sync_u16_top_notifier.h"

#include <cmath>

namespace mirt::editor {

void EditorPreviewSyncU16TopNotifier::setUtf16Top(int offset)
{
    setState(int(std::lround(offset / 4.0)) * 4);
}

} // namespace mirt::editor
