#pragma once

namespace mirt::editor {

// The open side panels that no longer fit the window and are to be closed, in the order the
// shell closes them: preview, properties, navigation.
struct DesktopAutoCloseDecision {
    bool closePreview = false;
    bool closeProperties = false;
    bool closeNavigation = false;

    [[nodiscard]] bool closesAny() const { return closePreview || closeProperties || closeNavigation; }
    bool operator==(const DesktopAutoCloseDecision&) const = default;
};

} // namespace mirt::editor
