/*
 * Draws a text label that acts as a link for both mouse and keyboard. The underline shows while
 * the pointer is over it or it has the focus: entering or focusing sets it, and leaving or losing
 * focus keeps it if the other condition still holds. A left-button release inside the label, or
 * Return, Enter or Space, runs the callback.
 */
#include "settings/settings_footer_link.h"

#include "ui_kit/app_theme_notifier.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

namespace mirt::settings {

SettingsFooterLink::SettingsFooterLink(const QString& text, std::function<void()> onPressed,
                                       QWidget* parent)
    : QLabel(text, parent), m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("SettingsFooterLink"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    QFont small = theme.font(ui_kit::AppTextRole::bodySmall);
    small.setWeight(QFont::Normal);
    setFont(small);
    QColor color = theme.scheme.onSurfaceVariant;
    color.setAlphaF(0.55f);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
    const QMarginsF pad = theme.tokens().settingsFooterLinkPadding;
    // The padding is fractional but contents margins are whole pixels, so each side is rounded:
    // 4.5 becomes 5.
    setContentsMargins(int(std::lround(pad.left())), int(std::lround(pad.top())),
                       int(std::lround(pad.right())), int(std::lround(pad.bottom())));
    setCursor(Qt::PointingHandCursor);
    // Read as its text, which follows the language; a name copied once would not.
    setFocusPolicy(Qt::TabFocus);
}

void SettingsFooterLink::setUnderlined(bool underlined)
{
    QFont f = font();
    f.setUnderline(underlined);
    setFont(f);
}

void SettingsFooterLink::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    m_hovered = true;
    setUnderlined(true);
}

void SettingsFooterLink::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    m_hovered = false;
    setUnderlined(hasFocus());
}

void SettingsFooterLink::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    setUnderlined(true);
}

void SettingsFooterLink::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    setUnderlined(m_hovered);
}

void SettingsFooterLink::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the label and released outside does not run the callback.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onPressed) {
        event->accept();
        // The callback may destroy this link; the local copy keeps the callable alive while it
        // runs, and no member is touched after it.
        auto onPressed = m_onPressed;
        onPressed();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void SettingsFooterLink::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        m_onPressed) {
        // Called through a copy for the same reason as in mouseReleaseEvent().
        auto onPressed = m_onPressed;
        onPressed();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace mirt::settings
