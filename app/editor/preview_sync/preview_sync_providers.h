#pragma once
// The holders through which the editor and the preview keep their scroll positions in step;
// the preview (a layer above) reads and writes them too.

#include "editor/preview_sync/editor_preview_sync_u16_top_notifier.h"
#include "editor/preview_sync/editor_viewport_sync_notifier.h"
#include "editor/preview_sync/floating_editor_preview_active_notifier.h"
#include "editor/preview_sync/preview_drove_editor_at_notifier.h"
#include "editor/preview_sync/preview_panel_opened_tick_notifier.h"
#include "editor/preview_sync/preview_to_editor_scroll_notifier.h"
#include "platform/provider.h"

namespace mirt::editor {

inline const platform::Provider<EditorPreviewSyncU16TopNotifier> editorPreviewSyncU16TopProvider{
    "editorPreviewSyncU16TopProvider"};
inline const platform::Provider<PreviewDroveEditorAtNotifier> previewDroveEditorAtProvider{
    "previewDroveEditorAtProvider"};
inline const platform::Provider<PreviewToEditorScrollNotifier>
    previewToEditorScrollNotifierProvider{"previewToEditorScrollNotifierProvider"};
inline const platform::Provider<PreviewPanelOpenedTickNotifier> previewPanelOpenedTickProvider{
    "previewPanelOpenedTickProvider"};
inline const platform::Provider<EditorViewportSyncNotifier> editorViewportSyncPayloadProvider{
    "editorViewportSyncPayloadProvider"};
inline const platform::Provider<FloatingEditorPreviewActiveNotifier> floatingEditorPreviewActiveProvider{
    "floatingEditorPreviewActiveProvider"};

} // namespace mirt::editor
