/*
 * Works out the sizes and paddings of modal surfaces from the theme and window size, and builds
 * their close and back buttons. The navigation bar figures depend on each other: the slot inset
 * takes the button's own padding off a 16 pixel edge, and the row padding uses it on a side that
 * has buttons. Both kinds of button come from one factory, and the overloads without a tooltip
 * argument fill it in by language.
 */
#include "ui_kit/modal_layout.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/desktop_compact_metrics.h"

#include <QBoxLayout>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

namespace mirt::ui_kit {

namespace {

QToolButton* iconButton(AppIcon icon, std::function<void()> onPressed, const QString& tooltip,
                        const AppTheme& theme, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    const int iconSize = int(std::lround(theme.controls.iconButtonIconSize));
    button->setIcon(AppIcons::icon(icon, theme.scheme.onSurfaceVariant, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    // Tab can reach the button, but a click does not take focus away from the field being edited.
    button->setFocusPolicy(Qt::TabFocus);
    // The callback is called unchecked and must not be empty, since an empty std::function throws
    // when called.
    QObject::connect(button, &QToolButton::clicked, button,
                     [onPressed = std::move(onPressed)] { onPressed(); });
    return button;
}

} // namespace

bool ModalLayout::isAdaptiveModalNarrow(const QWidget* context)
{
    // Judges by the width of the enclosing window, not of the widget itself; null counts as not
    // narrow.
    return context != nullptr && isAdaptiveModalNarrow(context->window()->width());
}

QSizeF ModalLayout::dialogMaxSize(AdaptiveModalSize size, const QSizeF& window)
{
    const double w = window.width();
    const double h = window.height();
    // In a 1000 x 800 window, large gives 850 x 600 and compact gives 400 x 632 (0.85 * 800 - 48),
    // before the margin limit below.
    QSizeF box = size == AdaptiveModalSize::large
                     ? QSizeF(std::min(0.85 * w, 920.0), std::min(0.75 * h, 640.0))
                     : QSizeF(std::min(w - 48, size == AdaptiveModalSize::compact ? 400.0 : 560.0),
                              std::min(0.85 * h - 48, 640.0));
    // Never more than the window offers inside the dialog's outer margin.
    box.setWidth(std::max(0.0, std::min(box.width(), w - 2 * kDialogMargin)));
    // The floor of 0 matters in tiny windows: a height of 50 makes a compact box 0.85 * 50 - 48 =
    // -5.5 high, which becomes 0.
    box.setHeight(std::max(0.0, std::min(box.height(), h - 2 * kDialogMargin)));
    return box;
}

QMarginsF ModalLayout::sheetPadding(const AppTheme& theme)
{
    return theme.tokens().sheetPadding;
}

QMarginsF ModalLayout::bodyPadding(const AppTheme& theme)
{
    return theme.tokens().dialogBodyPadding();
}

QMarginsF ModalLayout::formContentPadding(const AppTheme& theme)
{
    // Adds the two paddings side by side, so a form takes both the sheet's and the body's inset on
    // every edge.
    return sheetPadding(theme) + bodyPadding(theme);
}

QMarginsF ModalLayout::settingsListContentPadding(const AppTheme& theme)
{
    QMarginsF padding = sheetPadding(theme);
    padding.setTop(0);
    return padding;
}

double ModalLayout::navBarIconButtonEdgePadding(const AppTheme& theme)
{
    // A padding of 0 or less counts as not set by the theme and becomes 8.
    return theme.controls.iconButtonPadding > 0 ? theme.controls.iconButtonPadding : 8;
}

double ModalLayout::navBarIconSlotOuterInset(const AppTheme& theme)
{
    // With a button padding of 8 the slot starts 8 from the edge and the icon at 8 + 8 = 16, in
    // line with a bar that has no button there.
    return 16 - navBarIconButtonEdgePadding(theme);
}

QMarginsF ModalLayout::navBarRowPadding(const AppTheme& theme, bool hasLeading, bool hasActions)
{
    // Each side is decided by itself: a leading button without actions, at padding 8, gives 8 on
    // the left and 16 on the right.
    return QMarginsF(hasLeading ? navBarIconSlotOuterInset(theme) : 16, 0,
                     hasActions ? navBarIconSlotOuterInset(theme) : 16, 0);
}

double ModalLayout::navBarTitleGapAfterLeading(const AppTheme& theme, double windowWidth)
{
    // Wider windows take the gap from the desktop toolbar's leading inset, so the title follows
    // that metric when it changes.
    if (isAdaptiveModalNarrow(windowWidth))
        return 0;
    return DesktopCompactContext(theme, windowWidth).workspaceToolbarLeadingInset();
}

void ModalLayout::navBarTrailingActions(QBoxLayout* row, const QList<QWidget*>& actions,
                                        double spacing)
{
    addSpacedWidgets(row, actions, spacing);
}

QToolButton* ModalLayout::closeButton(std::function<void()> onPressed, const QString& tooltip,
                                      const AppTheme& theme, QWidget* parent)
{
    return iconButton(AppIcon::close, std::move(onPressed), tooltip, theme, parent);
}

QToolButton* ModalLayout::backButton(std::function<void()> onPressed, const QString& tooltip,
                                     const AppTheme& theme, QWidget* parent)
{
    return iconButton(AppIcon::arrowBack, std::move(onPressed), tooltip, theme, parent);
}

QToolButton* ModalLayout::closeButton(std::function<void()> onPressed, const AppTheme& theme,
                                      QWidget* parent)
{
    QToolButton* button = closeButton(std::move(onPressed), QString(), theme, parent);
    // The tooltip is set first because the accessible name is read back from it, which keeps the
    // two the same in each language. The button is passed along as the object that the callback
    // belongs to.
    platform::followLanguage(button, [button] {
        button->setToolTip(platform::localized("Close", "关闭"));
        button->setAccessibleName(button->toolTip());
    });
    return button;
}

QToolButton* ModalLayout::backButton(std::function<void()> onPressed, const AppTheme& theme,
                                     QWidget* parent)
{
    QToolButton* button = backButton(std::move(onPressed), QString(), theme, parent);
    // Works as for the close button: the accessible name is copied from the tooltip just set, so
    // that order must stay.
    platform::followLanguage(button, [button] {
        button->setToolTip(platform::localized("Back", "返回"));
        button->setAccessibleName(button->toolTip());
    });
    return button;
}

} // namespace mirt::ui_kit
