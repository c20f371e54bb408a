/*
 * Implements the rows of the popup menu and two builders for them. A row holds one content widget
 * that lets the mouse through, so the row itself sees hover and clicks and reports them by signal.
 * It does not highlight itself on hover: the menu answers the signal, which keeps one row lit at a
 * time. The builders take sizes and colours from a context widget and return rows without a
 * parent, to be handed to a menu.
 */
#include "ui_kit/app_popup_menu_item.h"

#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace mirt::ui_kit {

namespace {

constexpr double kHighlightOpacity = 0.08;
constexpr double kDisabledOpacity = 0.38;

// Rounds to the nearest whole pixel, halves away from zero: 7.5 becomes 8.
int px(double value)
{
    return int(std::lround(value));
}

// The icon drawn in the label's colour, centred in a square of the leading slot.
class MenuIcon final : public QWidget {
public:
    MenuIcon(AppIcon icon, QColor color, double size) : m_icon(icon), m_color(std::move(color))
    {
        setFixedSize(px(size), px(size));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        AppIcons::paint(painter, m_icon, rect(), m_color);
    }

private:
    AppIcon m_icon;
    QColor m_color;
};

} // namespace

AppPopupMenuItem::AppPopupMenuItem(QWidget* content, QVariant value, bool choosable, int height,
                                   int horizontalPadding, QWidget* parent)
    : QWidget(parent), m_content(content), m_value(std::move(value)), m_choosable(choosable),
      m_padding(horizontalPadding)
{
    setObjectName(QStringLiteral("AppPopupMenuItem"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    if (m_content) {
        m_content->setParent(this);
        // Covers the content's children too, so a click on the icon or label lands on the row.
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void AppPopupMenuItem::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize AppPopupMenuItem::sizeHint() const
{
    // The minimum size counts because buildIconTextMenuItem() stores the label's full width there.
    // A minimum of 134 with a padding of 12 asks for 158.
    const QSize content =
        m_content ? m_content->sizeHint().expandedTo(m_content->minimumSize()) : QSize();
    return QSize(std::max(content.width() + 2 * m_padding, minimumWidth()), height());
}

void AppPopupMenuItem::paintEvent(QPaintEvent*)
{
    // The flag may be set on a row that cannot be chosen; such a row simply shows no tint.
    if (!m_highlighted || !isChoosable())
        return;
    QPainter painter(this);
    QColor tint = AppThemeNotifier::of(this).scheme.onSurface;
    tint.setAlphaF(float(kHighlightOpacity));
    painter.fillRect(rect(), tint);
}

void AppPopupMenuItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the content, so it is placed by hand: in a row 200 wide with padding 12 it
    // starts at 12 and is 176 wide.
    if (m_content)
        m_content->setGeometry(rect().adjusted(m_padding, 0, -m_padding, 0));
}

void AppPopupMenuItem::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit hovered();
}

void AppPopupMenuItem::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHighlighted(false);
}

void AppPopupMenuItem::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that the press stops here and is not passed up to the parent widgets.
    event->accept();
}

void AppPopupMenuItem::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The choice is made on release, and only over the row, so dragging off before letting go
    // cancels it.
    if (event->button() == Qt::LeftButton && isChoosable() &&
        rect().contains(event->position().toPoint()))
        emit chosen(m_value);
}

// Builds the icon and label in one colour, then wraps them in a row. The context supplies only
// theme and measurements and does not become the parent.
AppPopupMenuItem* buildIconTextMenuItem(const QWidget* context, AppIcon icon, const QString& label,
                                        QVariant value, bool enabled,
                                        std::optional<QColor> iconColor)
{
    const AppTheme theme = AppThemeNotifier::of(context);
    const DesktopCompactContext compact = DesktopCompactContext::of(context);
    QColor color = iconColor.value_or(theme.scheme.onSurface);
    // Dimming multiplies the alpha already there: an opaque colour ends at 0.38, one at 0.5 at
    // 0.19.
    if (!enabled)
        color.setAlphaF(float(color.alphaF() * kDisabledOpacity));

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    const int padding = px(compact.popupMenuIconTileContentPaddingH());
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(0);
    const double iconSize = compact.popupMenuIconSize();
    row->addWidget(new MenuIcon(icon, color, iconSize));
    row->addSpacing(px(compact.popupMenuIconTextGap()));
    auto* text = new ElidedLabel(label);
    text->setFont(theme.font(AppTextRole::bodyMedium));
    text->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(AppStyle::cssColor(color)));
    row->addWidget(text, 1);
    // The label's natural width sets how wide the menu wants to be.
    content->setMinimumWidth(padding * 2 + px(iconSize) + px(compact.popupMenuIconTextGap()) +
                             text->fontMetrics().horizontalAdvance(label));

    // The row is created choosable even when disabled; setEnabled() below is what makes
    // isChoosable() false.
    auto* item =
        new AppPopupMenuItem(content, std::move(value), true, px(compact.popupMenuItemHeight()),
                             px(compact.popupMenuTextHorizontalPadding()));
    item->setEnabled(enabled);
    return item;
}

AppPopupMenuItem* appPopupMenuItem(const QWidget* context, QWidget* child)
{
    const DesktopCompactContext compact = DesktopCompactContext::of(context);
    // The invalid value is never sent, because a row that is not choosable does not emit chosen.
    return new AppPopupMenuItem(child, QVariant(), false, px(compact.popupMenuItemHeight()),
                                px(compact.popupMenuTextHorizontalPadding()));
}

} // namespace mirt::ui_kit
