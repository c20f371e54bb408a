/*
 * Builds dense-look sizes for one widget: of() takes a copy of its theme and the width of its
 * top-level window, and each size getter multiplies a base value by the theme's effective scale.
 * Both inputs are fixed at construction, so an instance kept across a theme change or a resize
 * goes on giving the old answers. The window width affects the title font alone.
 */
#include "ui_kit/desktop_compact_context.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_metrics.h"

#include <QBoxLayout>
#include <QWidget>
#include <cmath>

namespace mirt::ui_kit {

namespace {
// Inclusive lower bound: a window exactly 600 wide already counts as wide.
constexpr double kWideLayoutWidth = 600;
}

DesktopCompactContext::DesktopCompactContext(const AppTheme& theme, double windowWidth)
    : m_theme(theme), m_windowWidth(windowWidth)
{}

DesktopCompactContext DesktopCompactContext::of(const QWidget* widget)
{
    // The top-level window is measured, not the widget, so a narrow pane in a wide window still
    // gets the wide title. A null widget gives width 0 and so the narrow branch of
    // appBarTitleFont().
    const double width = widget != nullptr ? widget->window()->width() : 0;
    return DesktopCompactContext(AppThemeNotifier::of(widget), width);
}

double DesktopCompactContext::workspaceToolbarHeight() const
{
    return WorkspaceToolbarMetrics::kHeight * eff();
}

double DesktopCompactContext::workspaceToolbarLeadingInset() const
{
    return WorkspaceToolbarMetrics::kLeadingInset * eff();
}

double DesktopCompactContext::workspaceToolbarTrailingInset() const
{
    return WorkspaceToolbarMetrics::kTrailingInset * eff();
}

double DesktopCompactContext::toolbarActionGap() const
{
    return WorkspaceToolbarMetrics::kActionGap * eff();
}

double DesktopCompactContext::listTabBarHeight() const
{
    return ListTabBarMetrics::kBarHeight * eff();
}

double DesktopCompactContext::listTabSecondaryIconSize() const
{
    return ListTabBarMetrics::kSecondaryTabIconSize * eff();
}

double DesktopCompactContext::editorFormattingToolbarHeight() const
{
    return EditorFormattingToolbarMetrics::kHeight * eff();
}

double DesktopCompactContext::editorFormattingToolbarHorizontalInset() const
{
    return EditorFormattingToolbarMetrics::kHorizontalInset * eff();
}

double DesktopCompactContext::editorFormattingToolbarDividerHeight() const
{
    return EditorFormattingToolbarMetrics::kDividerHeight * eff();
}

double DesktopCompactContext::editorFormattingToolbarButtonGap() const
{
    return EditorFormattingToolbarMetrics::kButtonGap * eff();
}

double DesktopCompactContext::popupMenuItemHeight() const
{
    // The base comes from the theme's tokens, unlike the fixed metric tables used above, so
    // another token set changes it.
    return m_theme.tokens().popupMenuItemHeight * eff();
}

double DesktopCompactContext::popupMenuIconSize() const
{
    return m_theme.tokens().popupMenuIconSize * eff();
}

double DesktopCompactContext::popupMenuCheckIconSize() const
{
    return PopupMenuMetrics::kCheckIconSize * eff();
}

double DesktopCompactContext::popupMenuTextHorizontalPadding() const
{
    return PopupMenuMetrics::kTextHorizontalPadding * eff();
}

double DesktopCompactContext::popupMenuIconTextGap() const
{
    return PopupMenuMetrics::kIconTextGap * eff();
}

double DesktopCompactContext::popupMenuIconTileContentPaddingH() const
{
    return PopupMenuMetrics::kIconTileContentPaddingH * eff();
}

QFont DesktopCompactContext::appBarTitleFont() const
{
    // The wide case ignores the title size and weight held in the theme's controls; the narrow
    // case below uses both.
    if (m_windowWidth >= kWideLayoutWidth)
        return m_theme.fontOfSize(DesktopCompactTypography::kAppBarTitleSize, 500);
    return m_theme.fontOfSize(m_theme.controls.appBarTitleSize, m_theme.controls.appBarTitleWeight);
}

void DesktopCompactContext::spacedToolbarActions(QBoxLayout* row,
                                                 const QList<QWidget*>& actions) const
{
    addSpacedWidgets(row, actions, toolbarActionGap());
}

void addSpacedWidgets(QBoxLayout* row, const QList<QWidget*>& widgets, double gap)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        // The gap goes before each widget but the first, so three widgets get two gaps and an
        // empty list adds nothing. Layout spacing takes whole pixels: a gap of 5.7 becomes 6.
        if (i > 0)
            row->addSpacing(int(std::lround(gap)));
        row->addWidget(widgets[i]);
    }
}

} // namespace mirt::ui_kit
