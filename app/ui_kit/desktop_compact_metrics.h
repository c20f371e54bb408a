/*
 * Holds the base sizes of the dense look and multiplies them by a scale on request. The scaled
 * functions take the user scale and convert it to the effective scale themselves, while
 * DesktopCompactContext reads the constants directly and applies its theme's effective scale.
 * Passing an effective scale to a scaled function would therefore apply the density factor twice.
 * Results are unrounded doubles, so rounding is left to the caller.
 */
#pragma once

#include "ui_kit/desktop_compact_typography.h"

namespace mirt::ui_kit {

// Metric tables of the dense desktop look: base sizes at effective scale 1, each read as a
// function of the user scale.

// The pane toolbars above the list, the editor and the preview.
struct WorkspaceToolbarMetrics {
    static constexpr double kHeight = 40;
    static constexpr double kLeadingInset = 12;
    static constexpr double kTrailingInset = 8;
    static constexpr double kActionGap = 4;

    // At text size 14 the user scale is 14 / 12.88 and the effective scale 1, giving 40. A user
    // scale of 1 gives 40 * 0.92 = 36.8.
    [[nodiscard]] static double scaledHeight(double userScale) { return kHeight * eff(userScale); }
    [[nodiscard]] static double scaledLeadingInset(double userScale)
    {
        return kLeadingInset * eff(userScale);
    }
    [[nodiscard]] static double scaledTrailingInset(double userScale)
    {
        return kTrailingInset * eff(userScale);
    }
    [[nodiscard]] static double scaledActionGap(double userScale)
    {
        return kActionGap * eff(userScale);
    }

private:
    // Expects the user scale; the density factor of 0.92 is applied inside effectiveScale().
    static double eff(double s) { return DesktopCompactTypography::effectiveScale(s); }
};

// The notes/publish tab bar under the list column.
struct ListTabBarMetrics {
    static constexpr double kBarHeight = 36;
    static constexpr double kTabIconSize = 20;
    // Smaller than the 20 of kTabIconSize, and the difference grows with the scale because both
    // are multiplied by the same factor.
    static constexpr double kSecondaryTabIconSize = 18;
    static constexpr double kIconLabelGap = 4;

    [[nodiscard]] static double scaledBarHeight(double s) { return kBarHeight * eff(s); }
    [[nodiscard]] static double scaledTabIconSize(double s) { return kTabIconSize * eff(s); }
    [[nodiscard]] static double scaledSecondaryTabIconSize(double s)
    {
        return kSecondaryTabIconSize * eff(s);
    }
    [[nodiscard]] static double scaledIconLabelGap(double s) { return kIconLabelGap * eff(s); }

private:
    static double eff(double s) { return DesktopCompactTypography::effectiveScale(s); }
};

// The editor's formatting toolbar.
struct EditorFormattingToolbarMetrics {
    static constexpr double kHeight = 32;
    static constexpr double kHorizontalInset = 6;
    // Must stay below kHeight for the divider to fit in the bar. At effective scale 1 it leaves 32
    // - 22 = 10 pixels, and the shared factor keeps the proportion at other scales.
    static constexpr double kDividerHeight = 22;
    // Equal to WorkspaceToolbarMetrics::kActionGap but independent of it, so the two toolbars can
    // be tuned apart.
    static constexpr double kButtonGap = 4;

    [[nodiscard]] static double scaledHeight(double s) { return kHeight * eff(s); }
    [[nodiscard]] static double scaledHorizontalInset(double s)
    {
        return kHorizontalInset * eff(s);
    }
    [[nodiscard]] static double scaledDividerHeight(double s) { return kDividerHeight * eff(s); }
    [[nodiscard]] static double scaledButtonGap(double s) { return kButtonGap * eff(s); }

private:
    static double eff(double s) { return DesktopCompactTypography::effectiveScale(s); }
};

// Popup menus and the action rows of sheets.
struct PopupMenuMetrics {
    // The menu item height and icon size are not in this table: DesktopCompactContext takes them
    // from the theme's tokens.
    static constexpr double kTextHorizontalPadding = 12;
    static constexpr double kIconTextGap = 16;
    static constexpr double kLevelFilterGroupExtraHeight = 28;
    static constexpr double kSheetActionVerticalPadding = 14;
    // This and kIconTileContentPaddingH have no scaled function here; DesktopCompactContext
    // multiplies them by its own effective scale.
    static constexpr double kCheckIconSize = 20;
    static constexpr double kIconTileContentPaddingH = 4;

    [[nodiscard]] static double scaledTextHorizontalPadding(double s)
    {
        return kTextHorizontalPadding * eff(s);
    }
    [[nodiscard]] static double scaledIconTextGap(double s) { return kIconTextGap * eff(s); }
    [[nodiscard]] static double scaledLevelFilterGroupExtraHeight(double s)
    {
        // At user scale 1.25 the effective scale is 1.15, so 28 becomes 32.2.
        return kLevelFilterGroupExtraHeight * eff(s);
    }
    [[nodiscard]] static double scaledSheetActionVerticalPadding(double s)
    {
        return kSheetActionVerticalPadding * eff(s);
    }

private:
    static double eff(double s) { return DesktopCompactTypography::effectiveScale(s); }
};

} // namespace mirt::ui_kit
