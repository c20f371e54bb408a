/*
 * Supplies two fixed sets of paddings and sizes, a roomier default and a denser compact one, along
 * with margins computed from them. Controls get the set of their theme through of(), while
 * defaults() and compact() hand out the shared constant sets. The computed margins read the fields
 * of the set they are called on, so they follow whichever set is active.
 */
#include "ui_kit/desktop_ui_tokens.h"

#include "ui_kit/app_theme_notifier.h"

#include <algorithm>

namespace mirt::ui_kit {

namespace {

DesktopUiTokens makeDefaults()
{
    // The numeric fields start at 0 and the margins empty, so a token added to the struct needs a
    // value here and in makeCompact(), or it silently stays 0 in that set.
    DesktopUiTokens t;
    t.pickerItemMargin = symmetricInsets(8, 2);
    t.sidebarItemPadding = symmetricInsets(12, 10);
    t.pickerItemPadding = symmetricInsets(12, 8);
    t.tagTreeHeaderPadding = QMarginsF(16, 4, 4, 4);
    t.tagTreeExpandPadding = symmetricInsets(0, 8);
    t.tagTreeExpandIconSize = 18;
    t.tagTreeLabelPadding = QMarginsF(2, 8, 10, 8);
    t.tagTreeLabelInset = QMarginsF(8, 0, 0, 0);
    t.tagTreeItemBaseLeft = 4;
    t.tagTreeIndentPerLevel = 20;
    t.tagTreeItemVerticalMargin = 2;
    t.tagTreeItemRightMargin = 10;
    t.pickerListPadding = QMarginsF(0, 4, 0, 6);
    t.dropdownMenuItemPadding = symmetricInsets(16, 12);
    t.settingsDividerThickness = 1;
    t.settingsListBottomSpace = 48;
    t.sheetPadding = QMarginsF(8, 16, 8, 8);
    t.settingsTilePadding = QMarginsF(16, 14, 12, 14);
    t.settingsTileLeadingGap = 16;
    t.settingsTileTrailingGap = 12;
    t.settingsFooterLinkPadding = symmetricInsets(12, 4);
    t.jsonEditorSectionLabelGap = QMarginsF(0, 0, 0, 4);
    t.jsonEditorRowMinHeight = 32;
    t.jsonEditorPickerMinHeight = 40;
    t.popupMenuItemHeight = 48;
    t.popupMenuIconSize = 22;
    t.dropdownPanelPadding = QMarginsF(8, 8, 8, 8);
    return t;
}

DesktopUiTokens makeCompact()
{
    DesktopUiTokens t;
    t.pickerItemMargin = symmetricInsets(6, 1);
    t.sidebarItemPadding = symmetricInsets(10, 8);
    t.pickerItemPadding = symmetricInsets(10, 6);
    t.tagTreeHeaderPadding = QMarginsF(12, 4, 4, 4);
    t.tagTreeExpandPadding = symmetricInsets(0, 6);
    t.tagTreeExpandIconSize = 16;
    t.tagTreeLabelPadding = QMarginsF(2, 6, 8, 6);
    t.tagTreeLabelInset = QMarginsF(6, 0, 0, 0);
    t.tagTreeItemBaseLeft = 3;
    t.tagTreeIndentPerLevel = 18;
    t.tagTreeItemVerticalMargin = 1;
    t.tagTreeItemRightMargin = 8;
    t.pickerListPadding = QMarginsF(0, 4, 0, 6);
    t.dropdownMenuItemPadding = symmetricInsets(10, 6);
    t.settingsDividerThickness = 1;
    t.settingsListBottomSpace = 28;
    t.sheetPadding = QMarginsF(0, 12, 0, 6);
    t.settingsTilePadding = QMarginsF(16, 10, 12, 10);
    t.settingsTileLeadingGap = 12;
    t.settingsTileTrailingGap = 10;
    t.settingsFooterLinkPadding = symmetricInsets(10, 2);
    t.jsonEditorSectionLabelGap = QMarginsF(0, 0, 0, 4);
    t.jsonEditorRowMinHeight = 28;
    t.jsonEditorPickerMinHeight = 36;
    t.popupMenuItemHeight = 36;
    t.popupMenuIconSize = 18;
    t.dropdownPanelPadding = QMarginsF(6, 6, 6, 6);
    return t;
}

} // namespace

DesktopUiTokens DesktopUiTokens::of(const QWidget* widget)
{
    return AppThemeNotifier::of(widget).tokens();
}

const DesktopUiTokens& DesktopUiTokens::defaults()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const DesktopUiTokens tokens = makeDefaults();
    return tokens;
}

const DesktopUiTokens& DesktopUiTokens::compact()
{
    static const DesktopUiTokens tokens = makeCompact();
    return tokens;
}

QMarginsF DesktopUiTokens::dialogBodyPadding() const
{
    // Together with the sheet's own padding each side comes to 16: the default set has 8 there and
    // gets 8 more, the compact set has 0 and gets the full 16. A sheet padding above 16 adds
    // nothing, since the result is held at 0. The bottom is 12 in either set.
    return QMarginsF(std::max(0.0, 16 - sheetPadding.left()), 0,
                     std::max(0.0, 16 - sheetPadding.right()), 12);
}

QMarginsF DesktopUiTokens::tagTreeItemMargin(int depth) const
{
    // Only the left margin grows with depth: at depth 2 the compact set gives 3 + 2 * 18 = 39 and
    // the default set 4 + 2 * 20 = 44.
    return QMarginsF(tagTreeItemBaseLeft + depth * tagTreeIndentPerLevel, tagTreeItemVerticalMargin,
                     tagTreeItemRightMargin, tagTreeItemVerticalMargin);
}

} // namespace mirt::ui_kit
