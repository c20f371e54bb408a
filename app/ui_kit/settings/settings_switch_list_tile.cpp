/*
 * Shows a title, an optional subtitle and a switch, and lets a click on either the texts or the
 * switch change the value. Both kinds of click end in flip, which updates the stored value and the
 * switch through setValue and then tells the owner. m_value is the reference that flip inverts, so
 * changes from outside must go through setValue and not straight to the switch.
 */
#include "ui_kit/settings/settings_switch_list_tile.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::ui_kit {

SettingsSwitchListTile::SettingsSwitchListTile(const QString& title,
                                               std::optional<QString> subtitle, bool value,
                                               std::function<void(bool)> onChanged,
                                               QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_value(value)
{
    setObjectName(QStringLiteral("SettingsSwitchListTile"));
    const AppTheme theme = AppThemeNotifier::of(parent);
    const DesktopUiTokens& tokens = theme.tokens();
    auto* row = new QHBoxLayout(this);
    // Only the top and bottom insets of the tokens are used; the sides stay at zero.
    row->setContentsMargins(0, int(std::lround(tokens.settingsTilePadding.top())), 0,
                            int(std::lround(tokens.settingsTilePadding.bottom())));
    row->setSpacing(0);

    m_textArea = new QWidget(this);
    m_textArea->setObjectName(QStringLiteral("SettingsSwitchListTileText"));
    m_textArea->setCursor(Qt::PointingHandCursor);
    // The text area is a plain widget without a click signal, so eventFilter watches its mouse
    // releases.
    m_textArea->installEventFilter(this);
    auto* texts = new QVBoxLayout(m_textArea);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    m_title = new QLabel(title, m_textArea);
    m_title->setWordWrap(true);
    QFont titleFont = theme.font(AppTextRole::bodyLarge);
    titleFont.setWeight(QFont::Normal);
    m_title->setFont(titleFont);
    texts->addWidget(m_title);
    // No pointer to this label is kept, so the subtitle stays as it was built.
    if (subtitle) {
        auto* sub = new QLabel(*subtitle, m_textArea);
        sub->setWordWrap(true);
        sub->setFont(theme.font(AppTextRole::bodySmall));
        QPalette palette = sub->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
        sub->setPalette(palette);
        texts->addWidget(sub);
    }
    row->addWidget(m_textArea, 1);
    row->addSpacing(int(std::lround(tokens.settingsTileTrailingGap)));

    m_switch = new SettingsSwitch(this);
    m_switch->setChecked(value);
    m_switch->setAccessibleName(title);
    // The switch shows the value it is given; a press asks for the other one.
    connect(m_switch, &SettingsSwitch::clicked, this, [this] { flip(); });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
}

// Does not call m_onChanged, so an owner can set the value from inside its own callback without a
// loop. The switch is connected by clicked, which setChecked does not emit.
void SettingsSwitchListTile::setValue(bool value)
{
    m_value = value;
    m_switch->setChecked(value);
}

void SettingsSwitchListTile::flip()
{
    // After a click on the switch the button has already toggled itself: with m_value false it is
    // now checked, and setValue(true) brings m_value in line. After a click on the texts, the same
    // call moves the switch.
    setValue(!m_value);
    if (m_onChanged)
        m_onChanged(m_value);
}

bool SettingsSwitchListTile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textArea && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is relative to the text area, so a press that is dragged off it and
        // released elsewhere changes nothing.
        if (mouse->button() == Qt::LeftButton &&
            m_textArea->rect().contains(mouse->position().toPoint())) {
            flip();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::ui_kit
