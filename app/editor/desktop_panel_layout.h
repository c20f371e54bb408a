#pragma once

namespace mirt::editor {

// The panel flags and widths of the wide layout that the panel policy reads, in logical
// pixels. The shell keeps the persisted layout and hands the policy this view of it, so the
// editor never depends on the shell. The defaults are those of a first launch.
struct DesktopPanelLayout {
    double navigationWidth = 280;
    double noteListWidth = 240;
    double propertiesWidth = 220;
    double previewWidth = 360;
    bool isNavigationOpen = false;
    bool isPropertiesOpen = true;
    bool isPreviewOpen = false;
};

} // namespace mirt::editor
