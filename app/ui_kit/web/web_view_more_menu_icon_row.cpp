/*
 * Lays out one square, flat tool button per action and routes each click, by its index, to
 * press(). Sizes, gaps and padding come from the scaled metrics of the context widget, colours
 * from its theme, and both are read once during construction. The row does not own the menu: it
 * holds a guarded pointer, so a click still works after the menu object is gone.
 */
#include "ui_kit/web/web_view_more_menu_icon_row.h"

#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/web/web_view_more_menu_icon_row_metrics.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <cmath>

namespace mirt::ui_kit {

namespace {

constexpr double kDisabledOpacity = 0.38;
constexpr double kHoverOpacity = 0.08;

// Scaled metrics are fractional while widget sizes are whole pixels: 32 at a scale of 1.1 is 35.2,
// which becomes 35.
int px(double value)
{
    return int(std::lround(value));
}

} // namespace

WebViewMoreMenuIconRow::WebViewMoreMenuIconRow(AppPopupMenu* menu,
                                               QList<WebViewMoreMenuIconAction> actions,
                                               QWidget* parent)
    : QWidget(parent), m_menu(menu), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("WebViewMoreMenuIconRow"));
    // Without a parent, the menu supplies the theme and scale.
    const QWidget* context = parent ? parent : static_cast<QWidget*>(menu);
    const AppTheme theme = AppThemeNotifier::of(context);
    const auto metrics = WebViewMoreMenuIconRowMetrics::scaledOf(context);
    const QMarginsF padding = WebViewMoreMenuIconRowMetrics::scaledRowPadding(context);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(px(padding.left()), px(padding.top()), px(padding.right()),
                            px(padding.bottom()));
    row->setSpacing(px(WebViewMoreMenuIconRowMetrics::scaledCompactIconGap(context)));
    QColor disabled = theme.scheme.onSurface;
    disabled.setAlphaF(float(kDisabledOpacity));
    const int iconSize = px(metrics.iconSize);
    for (int i = 0; i < m_actions.size(); ++i) {
        const WebViewMoreMenuIconAction& action = m_actions[i];
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setToolTip(action.tooltip);
        button->setFixedSize(px(metrics.buttonSize), px(metrics.buttonSize));
        button->setIconSize(QSize(iconSize, iconSize));
        // The dimmed colour is painted into the icon itself, so the disabled look does not depend
        // on the widget style.
        button->setIcon(AppIcons::icon(
            action.icon, action.enabled ? theme.scheme.onSurface : disabled, iconSize));
        button->setEnabled(action.enabled);
        // A disabled button shows no hover tint.
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0;"
                                             " background: transparent; border-radius: %2px; }"
                                             "QToolButton:hover:enabled { background: %1; }")
                                  .arg(AppStyle::cssColor(theme.scheme.onSurface, kHoverOpacity))
                                  .arg(px(metrics.buttonSize / 2)));
        // The index stays valid because m_actions is not changed after construction.
        connect(button, &QToolButton::clicked, this, [this, i] { press(i); });
        row->addWidget(button);
        m_buttons << button;
    }
    row->addStretch(1);
}

void WebViewMoreMenuIconRow::press(int index)
{
    // This is a copy so that the callback survives if closing the menu destroys the row. An index
    // out of range yields a default action, which is enabled but has no callback, so the menu
    // would close and nothing else would happen.
    const WebViewMoreMenuIconAction action = m_actions.value(index);
    if (!action.enabled)
        return;
    if (m_menu)
        m_menu->closeMenu();
    if (action.onPressed)
        action.onPressed();
}

} // namespace mirt::ui_kit
