/*
 * Keeps a button's icon and labels in step with its content, language, theme and enabled state.
 * The stored drawing and both labels are the source: retranslate() picks the label, and restyle()
 * renders the icon afresh with the colour fixed into it. Each change of state therefore has to
 * lead back to one of these two.
 */
#include "editor_tools/touch/touch_tool_button.h"

#include "editor_tools/toolbar/formatting_toolbar_icons.h"
#include "platform/localized_text.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>

namespace mirt::editor_tools {

TouchToolButton::TouchToolButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    platform::followLanguage(this, [this] { retranslate(); });
    setFixedSize(kSize, kSize);
}

void TouchToolButton::setContent(const QString& svg, const QString& english, const QString& chinese,
                                 bool highlighted, int iconSize)
{
    m_svg = svg;
    m_english = english;
    m_chinese = chinese;
    m_highlighted = highlighted;
    m_iconSize = iconSize;
    setIconSize(QSize(iconSize, iconSize));
    retranslate();
    restyle();
}

void TouchToolButton::setTint(std::optional<QColor> tint)
{
    m_tint = std::move(tint);
    restyle();
}

void TouchToolButton::restyle()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QColor tint;
    // An own tint is taken as it stands; the alpha for a disabled button applies only to the two
    // theme colours.
    if (m_tint) {
        tint = *m_tint;
    } else if (m_highlighted) {
        tint = theme.scheme.primary;
        if (!isEnabled())
            tint.setAlphaF(0.4f);
    } else {
        tint = theme.scheme.onSurfaceVariant;
        tint.setAlphaF(isEnabled() ? 0.8f : 0.32f);
    }
    setIcon(FormattingToolbarIcons::render(m_svg, tint, m_iconSize));
}

void TouchToolButton::retranslate()
{
    setToolTip(platform::localized(m_english, m_chinese));
    setAccessibleName(toolTip());
}

void TouchToolButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    // A palette change is answered through the event queue, so the icon is redrawn after this
    // event has been handled; Qt drops the call if the button is destroyed first.
    if (event->type() == QEvent::EnabledChange)
        restyle();
    else if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, [this] { restyle(); }, Qt::QueuedConnection);
}

} // namespace mirt::editor_tools
