#pragma once

#include "ui_kit/app_theme.h"

#include <QFont>
#include <QList>
#include <QMarginsF>

class QBoxLayout;
class QWidget;

namespace mirt::ui_kit {

// Scaled metrics of the dense desktop look for one theme and window width: toolbars, the list
// tab bar, popup menus and the editor's formatting toolbar.
class DesktopCompactContext final {
public:
    DesktopCompactContext(const AppTheme& theme, double windowWidth);
    // The theme and window width of `widget`.
    [[nodiscard]] static DesktopCompactContext of(const QWidget* widget);

    [[nodiscard]] double uiUserScale() const { return m_theme.userScale(); }
    [[nodiscard]] double uiScaledFontSize(double size) const { return size * eff(); }

    [[nodiscard]] double workspaceToolbarHeight() const;
    [[nodiscard]] double workspaceToolbarLeadingInset() const;
    [[nodiscard]] double workspaceToolbarTrailingInset() const;
    [[nodiscard]] double toolbarActionGap() const;

    [[nodiscard]] double listTabBarHeight() const;
    [[nodiscard]] double listTabSecondaryIconSize() const;

    [[nodiscard]] double editorFormattingToolbarHeight() const;
    [[nodiscard]] double editorFormattingToolbarHorizontalInset() const;
    [[nodiscard]] double editorFormattingToolbarDividerHeight() const;
    [[nodiscard]] double editorFormattingToolbarButtonGap() const;

    [[nodiscard]] double popupMenuItemHeight() const;
    [[nodiscard]] double popupMenuIconSize() const;
    [[nodiscard]] double popupMenuCheckIconSize() const;
    [[nodiscard]] double popupMenuTextHorizontalPadding() const;
    [[nodiscard]] double popupMenuIconTextGap() const;
    [[nodiscard]] double popupMenuIconTileContentPaddingH() const;

    // The app bar title: 16 pixels at medium weight on wide windows, else the large title.
    [[nodiscard]] QFont appBarTitleFont() const;

    // Adds toolbar actions to `row`, spaced by the toolbar action gap when there are two or more.
    void spacedToolbarActions(QBoxLayout* row, const QList<QWidget*>& actions) const;

private:
    [[nodiscard]] double eff() const { return m_theme.effectiveScale(); }

    AppTheme m_theme;
    double m_windowWidth;
};

// Adds `widgets` to `row` with a fixed gap between neighbours and none at the ends.
void addSpacedWidgets(QBoxLayout* row, const QList<QWidget*>& widgets, double gap);

} // namespace mirt::ui_kit
