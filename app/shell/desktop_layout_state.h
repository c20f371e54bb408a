#pragma once

#include <optional>

namespace mirt::shell {

// What the list column of the wide layout shows.
enum class DesktopListTab {
    notes,
    publish,
};

// The fields of a DesktopLayoutState that a copy replaces; absent fields are kept.
struct DesktopLayoutPatch {
    std::optional<double> navigationWidth;
    std::optional<double> noteListWidth;
    std::optional<double> propertiesWidth;
    std::optional<double> previewWidth;
    std::optional<bool> isNavigationOpen;
    std::optional<bool> isPropertiesOpen;
    std::optional<bool> isPreviewOpen;
    std::optional<DesktopListTab> listTab;
};

// Which side panels of the wide layout the user wants open and how wide each one is, in
// logical pixels. It deliberately has no value equality: every replacement is news to all
// watchers, and watchers of one field compare that field themselves.
struct DesktopLayoutState {
    static constexpr double kDefaultNavigationWidth = 280;
    static constexpr double kDefaultNoteListWidth = 240;
    static constexpr double kDefaultPropertiesWidth = 220;
    static constexpr double kDefaultPreviewWidth = 360;

    double navigationWidth = kDefaultNavigationWidth;
    double noteListWidth = kDefaultNoteListWidth;
    double propertiesWidth = kDefaultPropertiesWidth;
    double previewWidth = kDefaultPreviewWidth;
    bool isNavigationOpen = false;
    bool isPropertiesOpen = true;
    bool isPreviewOpen = false;
    // Every launch starts on the notes; never stored.
    DesktopListTab listTab = DesktopListTab::notes;

    // The all-defaults value.
    [[nodiscard]] static const DesktopLayoutState& defaults();

    [[nodiscard]] DesktopLayoutState copyWith(const DesktopLayoutPatch& patch) const;
};

// The range of one panel width.
struct DesktopWidthRange {
    double min = 0;
    double max = 0;

    // The width limited to the range; a value that is not a finite number gives `fallback`.
    [[nodiscard]] double clamp(double width, double fallback) const;
};

inline constexpr DesktopWidthRange kNavigationWidthRange{180, 360};
inline constexpr DesktopWidthRange kNoteListWidthRange{220, 480};
inline constexpr DesktopWidthRange kPropertiesWidthRange{200, 420};
inline constexpr DesktopWidthRange kPreviewWidthRange{280, 600};

} // namespace mirt::shell
