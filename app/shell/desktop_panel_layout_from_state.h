#pragma once

#include "editor/desktop_panel_layout.h"
#include "shell/desktop_layout_state.h"

namespace mirt::shell {

// The panel flags and widths of the persisted layout, as the editor's panel policy reads them.
[[nodiscard]] editor::DesktopPanelLayout desktopPanelLayoutFromState(const DesktopLayoutState& state);

} // namespace mirt::shell
