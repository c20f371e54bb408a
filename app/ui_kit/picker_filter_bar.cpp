/*
 * Lays out a picker's filter row from left to right: optional close button, stretching text field,
 * optional trailing widget. Everything is built in the constructor from the options and the theme
 * at that moment; afterwards the bar just forwards clicks and Enter to the given callbacks.
 */
#include "ui_kit/picker_filter_bar.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

namespace mirt::ui_kit {

PickerFilterBar::PickerFilterBar(Options options, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PickerFilterBar"));
    setFixedHeight(kHeight);
    const AppTheme theme = AppThemeNotifier::of(parent != nullptr ? parent : this);
    const DesktopCompactContext metrics(theme, 0);
    // An inset that is given wins even when it is 0; the toolbar's value replaces an absent one.
    // Rounding is to the nearest pixel, so 12.5 becomes 13.
    const int leading =
        int(std::lround(options.leadingInset.value_or(metrics.workspaceToolbarLeadingInset())));
    const int trailing =
        int(std::lround(options.trailingInset.value_or(metrics.workspaceToolbarTrailingInset())));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(leading, 0, trailing, 0);
    row->setSpacing(0);
    // Without this option m_close stays null, and so does closeButton().
    if (options.showCloseButton) {
        m_close = new QToolButton(this);
        const int iconSize = int(std::lround(theme.controls.iconButtonIconSize));
        m_close->setIcon(AppIcons::icon(AppIcon::close, theme.scheme.onSurfaceVariant, iconSize));
        m_close->setIconSize(QSize(iconSize, iconSize));
        const QString tooltip = platform::localized("Close", "关闭");
        m_close->setToolTip(tooltip);
        m_close->setAccessibleName(tooltip);
        m_close->setAutoRaise(true);
        // Reachable by Tab, but a mouse click does not pull the focus out of the filter field.
        m_close->setFocusPolicy(Qt::TabFocus);
        // The callback is copied into the lambda and tested at click time, because calling an
        // empty std::function throws.
        connect(m_close, &QToolButton::clicked, this, [onClose = options.onClose] {
            if (onClose)
                onClose();
        });
        row->addWidget(m_close);
    }

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("PickerFilterField"));
    m_field->setPlaceholderText(options.hintText);
    m_field->setFrame(false);
    m_field->setFont(theme.font(AppTextRole::titleMedium));
    // Borderless in every state; the hint in the on-surface-variant colour.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit, QLineEdit:focus, QLineEdit:hover { border: none; padding: 4px; "
                       "background: transparent; }"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, theme.scheme.onSurfaceVariant);
    m_field->setPalette(palette);
    connect(m_field, &QLineEdit::returnPressed, this, [onSubmitted = options.onSubmitted] {
        if (onSubmitted)
            onSubmitted();
    });
    // Stretch 1 gives the field the width left over by its neighbours.
    row->addWidget(m_field, 1);
    if (options.trailing)
        row->addWidget(options.trailing);
}

} // namespace mirt::ui_kit
