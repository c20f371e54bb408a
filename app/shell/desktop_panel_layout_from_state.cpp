/*
 * Copies the panel flags and widths one by one and unchanged into the editor's own layout type,
 * without passing on the list tab.
 */
#include "shell/desktop_panel_layout_from_state.h"

namespace mirt::shell {

editor::DesktopPanelLayout desktopPanelLayoutFromState(const DesktopLayoutState& state)
{
    // Designated initialisers must keep the order in which the target type declares its fields.
    return editor::DesktopPanelLayout{
        .navigationWidth = state.navigationWidth,
        .noteListWidth = state.noteListWidth,
        .propertiesWidth = state.propertiesWidth,
        .previewWidth = state.previewWidth,
        .isNavigationOpen = state.isNavigationOpen,
        .isPropertiesOpen = state.isPropertiesOpen,
        .isPreviewOpen = state.isPreviewOpen,
    };
}

} // namespace mirt::shell
