#pragma once

#include <QMarginsF>

class QWidget;

namespace mirt::ui_kit {

// Named paddings and sizes shared by the dense desktop controls (sidebar, tag tree, pickers,
// dropdown panels, modal pages, settings rows, popup menus). Margins are left, top, right,
// bottom. Fields documented as scaled are multiplied by the effective scale where read.
struct DesktopUiTokens {
    QMarginsF pickerItemMargin;
    QMarginsF sidebarItemPadding;
    QMarginsF pickerItemPadding;
    QMarginsF tagTreeHeaderPadding;
    QMarginsF tagTreeExpandPadding;
    double tagTreeExpandIconSize = 0;
    QMarginsF tagTreeLabelPadding;
    QMarginsF tagTreeLabelInset; // only the left value is used
    double tagTreeItemBaseLeft = 0;
    double tagTreeIndentPerLevel = 0;
    double tagTreeItemVerticalMargin = 0;
    double tagTreeItemRightMargin = 0;
    QMarginsF pickerListPadding;
    QMarginsF dropdownMenuItemPadding;
    double settingsDividerThickness = 0;
    double settingsListBottomSpace = 0;
    QMarginsF sheetPadding;
    QMarginsF settingsTilePadding;
    double settingsTileLeadingGap = 0;
    double settingsTileTrailingGap = 0;
    QMarginsF settingsFooterLinkPadding;
    QMarginsF jsonEditorSectionLabelGap;  // scaled
    double jsonEditorRowMinHeight = 0;    // scaled
    double jsonEditorPickerMinHeight = 0; // scaled
    double popupMenuItemHeight = 0;       // scaled
    double popupMenuIconSize = 0;         // scaled
    QMarginsF dropdownPanelPadding;

    // The tokens of the theme `widget` is drawn with; the default set when it carries none.
    [[nodiscard]] static DesktopUiTokens of(const QWidget* widget);
    // The toolkit-sized set, used when a theme carries no tokens.
    [[nodiscard]] static const DesktopUiTokens& defaults();
    // The dense set that the application installs.
    [[nodiscard]] static const DesktopUiTokens& compact();

    // Body padding of dialog pages: whatever the sheet padding leaves of a 16-pixel side inset.
    [[nodiscard]] QMarginsF dialogBodyPadding() const;
    // Margin of a tag tree row at `depth` (0 for top-level tags).
    [[nodiscard]] QMarginsF tagTreeItemMargin(int depth) const;

    // Token sets do not blend during a theme animation: from half-way on, `other` (when there
    // is one) replaces this set.
    [[nodiscard]] const DesktopUiTokens& lerp(const DesktopUiTokens* other, double t) const
    {
        return other != nullptr && t >= 0.5 ? *other : *this;
    }

    bool operator==(const DesktopUiTokens&) const = default;
};

// Margins with equal left/right and equal top/bottom values.
[[nodiscard]] constexpr QMarginsF symmetricInsets(double horizontal, double vertical)
{
    return QMarginsF(horizontal, vertical, horizontal, vertical);
}

} // namespace mirt::ui_kit
