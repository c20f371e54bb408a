/*
 * Lays out a form label as one row: wrapped text, then an optional required mark and an optional
 * help button. The constructor does all the work, reading fonts and colours from the parent's
 * theme once. The mark and the button are created only when asked for, so their getters return
 * null otherwise.
 */
#include "ui_kit/settings/settings_field_label.h"

#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace mirt::ui_kit {

SettingsFieldLabel::SettingsFieldLabel(const QString& text, bool required,
                                       std::function<void()> onInfo, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsFieldLabel"));
    const AppTheme theme = AppThemeNotifier::of(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("SettingsFieldLabelText"));
    m_text->setWordWrap(true);
    // The same font goes to the text and the mark, so both have one size and weight.
    QFont font = theme.font(AppTextRole::titleSmall);
    font.setWeight(QFont::Medium);
    m_text->setFont(font);
    row->addWidget(m_text, 0, Qt::AlignVCenter);

    if (required) {
        m_mark = new QLabel(QString::fromLatin1(kRequiredMark), this);
        m_mark->setObjectName(QStringLiteral("SettingsFieldLabelMark"));
        m_mark->setFont(font);
        QPalette palette = m_mark->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.error);
        m_mark->setPalette(palette);
        m_mark->setAccessibleName(QString());
        row->addWidget(m_mark, 0, Qt::AlignVCenter);
    }
    if (onInfo) {
        m_info = new QToolButton(this);
        m_info->setObjectName(QStringLiteral("SettingsFieldLabelInfo"));
        m_info->setAutoRaise(true);
        m_info->setCursor(Qt::PointingHandCursor);
        // The button shows only an icon, so the field's text serves as its tooltip and spoken
        // name.
        m_info->setToolTip(text);
        m_info->setAccessibleName(text);
        QColor color = theme.scheme.onSurfaceVariant;
        color.setAlphaF(0.75f);
        m_info->setIcon(AppIcons::icon(AppIcon::info, color, 16));
        m_info->setIconSize(QSize(16, 16));
        // The callback is moved into the connection, so `onInfo` must not be used after this line.
        connect(m_info, &QToolButton::clicked, this, [onInfo = std::move(onInfo)] { onInfo(); });
        row->addWidget(m_info, 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, which keeps the mark and the button next to the text
    // instead of spreading them across the row.
    row->addStretch(1);
    // The suffix is English in both languages, as screen readers are told it.
    setAccessibleName(required ? text + QString::fromLatin1(kRequiredSuffix) : text);
}

} // namespace mirt::ui_kit
