/*
 * Turns one edit session into a row of five icon buttons. Each button copies its action and is
 * enabled or disabled once, at construction, so a changed session needs a new toolbar.
 * toolbarButton does the set-up that the buttons share and calls toolbarIcon to paint an icon
 * whose opacity shows whether there is an action.
 */
#include "properties/json_form_keyboard_toolbar.h"

#include "platform/localized_text.h"
#include "properties/json_editor_theme.h"
#include "ui_kit/app_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace mirt::properties {

namespace {

// The icon drawn in `color` at `opacity`; `mirrored` turns a right chevron into a left one.
QIcon toolbarIcon(ui_kit::AppIcon icon, QColor color, double opacity, bool mirrored = false)
{
    const int size = JsonFormKeyboardToolbar::kIconSize;
    // Twice the pixels at a device pixel ratio of 2: the pixmap is 40 by 40, but the painter still
    // works in 20 by 20 units, which keeps the icon sharp on dense screens.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mirrored) {
        // Together the two steps map x to 20 - x, so a point at 5 lands at 15. Without the shift,
        // the flipped icon would fall outside the pixmap on the left.
        painter.translate(size, 0);
        painter.scale(-1, 1);
    }
    // Multiplied, so that a colour already translucent keeps its share: alpha 0.5 at opacity 0.38
    // gives 0.19.
    color.setAlphaF(color.alphaF() * opacity);
    ui_kit::AppIcons::paint(painter, icon, QRectF(0, 0, size, size), color);
    return QIcon(pixmap);
}

QToolButton* toolbarButton(QWidget* parent, const QString& name, const QString& tooltip, ui_kit::AppIcon icon,
                           const QColor& color, const std::function<void()>& action, bool mirrored = false)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(JsonFormKeyboardToolbar::kButtonSize, JsonFormKeyboardToolbar::kButtonSize);
    button->setIconSize(QSize(JsonFormKeyboardToolbar::kIconSize, JsonFormKeyboardToolbar::kIconSize));
    button->setToolTip(tooltip);
    // A click must leave the focus in the edited field; JsonFormKeyboardAccessory removes the bar
    // when that field loses it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    // An empty std::function converts to false; calling one would throw, so such a button is never
    // connected.
    const bool enabled = static_cast<bool>(action);
    button->setEnabled(enabled);
    button->setIcon(toolbarIcon(icon, color, enabled ? 0.92 : 0.38, mirrored));
    if (enabled) {
        // The action is captured by value because the session it comes from is a constructor
        // parameter and ends with the constructor.
        QObject::connect(button, &QToolButton::clicked, button, [action] { action(); });
    }
    return button;
}

} // namespace

JsonFormKeyboardToolbar::JsonFormKeyboardToolbar(JsonFormEditSession session, QWidget* parent) : QWidget(parent)
{
    const JsonEditorTheme theme(this);
    const QColor secondary = theme.secondaryTextColor();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    m_next = toolbarButton(this, QStringLiteral("json_toolbar_next"), QStringLiteral("Tab"),
                           ui_kit::AppIcon::chevronRight, secondary, session.onNext);
    // Uses the same right chevron as next, mirrored to point left.
    m_previous = toolbarButton(this, QStringLiteral("json_toolbar_previous"), QStringLiteral("Shift+Tab"),
                               ui_kit::AppIcon::chevronRight, secondary, session.onPrevious, true);
    // When deleting is not allowed, an empty function is passed in, which disables the button even
    // if the session has a delete action.
    m_delete = toolbarButton(this, QStringLiteral("json_toolbar_delete"), platform::localized("Delete", "删除"),
                             ui_kit::AppIcon::deleteOutline, secondary,
                             session.canDelete ? session.onDelete : std::function<void()>());
    m_cancel = toolbarButton(this, QStringLiteral("json_toolbar_cancel"), platform::localized("Cancel", "取消"),
                             ui_kit::AppIcon::close, secondary, session.onCancel);
    m_done = toolbarButton(this, QStringLiteral("json_toolbar_done"), platform::localized("OK", "确定"),
                           ui_kit::AppIcon::check, theme.scheme().primary, session.onDone);
    row->addWidget(m_next);
    row->addWidget(m_previous);
    row->addWidget(m_delete);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_done);
}

} // namespace mirt::properties
