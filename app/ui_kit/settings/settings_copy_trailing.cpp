/*
 * Puts a fixed text on the system clipboard at the press of an icon button and confirms it with a
 * toast. The button is built first and handed to the trailing slot as its child; its click runs
 * copy, which owners may also call directly, so both ways give the same toast.
 */
#include "ui_kit/settings/settings_copy_trailing.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace mirt::ui_kit {

namespace {

QToolButton* makeCopyButton(const QWidget* context)
{
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("SettingsCopyButton"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The accessible name is read back from the tooltip, so the tooltip has to be set first.
    platform::followLanguage(button, [button] {
        button->setToolTip(platform::localized("Copy (system clipboard)", "复制（系统剪贴板）"));
        button->setAccessibleName(button->toolTip());
    });
    const AppTheme theme = AppThemeNotifier::of(context);
    const QColor color = theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant
                                                                 : theme.scheme.onSurface;
    button->setIcon(AppIcons::icon(AppIcon::copy, color, 18));
    button->setIconSize(QSize(18, 18));
    // Centred in the 48 pixel slot, the button keeps 6 pixels free on each side.
    button->setFixedSize(36, 36);
    return button;
}

} // namespace

SettingsCopyTrailing::SettingsCopyTrailing(QString text, QString confirmation, QWidget* parent)
    : SettingsListTileTrailingSlot(makeCopyButton(parent), parent), m_text(std::move(text)),
      m_confirmation(std::move(confirmation))
{
    setObjectName(QStringLiteral("SettingsCopyTrailing"));
    connect(button(), &QToolButton::clicked, this, &SettingsCopyTrailing::copy);
}

// The constructor gives the slot a QToolButton and the slot has no setter for its child, so the
// static cast holds.
QToolButton* SettingsCopyTrailing::button() const
{
    return static_cast<QToolButton*>(child());
}

void SettingsCopyTrailing::copy()
{
    QGuiApplication::clipboard()->setText(m_text, QClipboard::Clipboard);
    // The clipboard is written in this turn; the confirmation comes in the next and only while
    // the row that asked is still shown.
    QPointer<SettingsCopyTrailing> guard(this);
    // The guard turns null if the widget is destroyed before the timer fires.
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            showToast(guard, guard->m_confirmation, ToastKind::info);
    });
}

} // namespace mirt::ui_kit
