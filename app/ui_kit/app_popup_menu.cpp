/*
 * Runs a popup menu as the surface of a ModalOverlay inside the window. Rows report hover and
 * choice back to the menu, and popup() places it on a new overlay and takes the focus. Hover and
 * arrow keys both go through highlight(); a click or Enter ends in choose(), which emits triggered
 * and then closes. exec() wraps the same signals in a coroutine. A set m_overlay marks the menu as
 * open and guards against opening or closing it twice.
 */
#include "ui_kit/app_popup_menu.h"

#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_overlay.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mirt::ui_kit {

namespace {
constexpr int kVerticalPadding = 6;
constexpr int kMinWidth = 160;
constexpr int kEdgeMargin = 4;
constexpr int kShadowBlur = 18;
constexpr int kShadowOffset = 3;
constexpr int kShadowAlpha = 60;
} // namespace

AppPopupMenu::AppPopupMenu(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppPopupMenu"));
    setFocusPolicy(Qt::StrongFocus);
    // The corners outside the rounded outline are not painted, so what lies beneath shows through
    // there.
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    // The rows stay inside the outline.
    column->setContentsMargins(1, kVerticalPadding, 1, kVerticalPadding);
    column->setSpacing(0);
    setMinimumWidth(kMinWidth);
    // Raised above the page like any menu.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(kShadowBlur);
    shadow->setOffset(0, kShadowOffset);
    shadow->setColor(QColor(0, 0, 0, kShadowAlpha));
    setGraphicsEffect(shadow);
}

void AppPopupMenu::addItem(AppPopupMenuItem* item)
{
    m_items << item;
    layout()->addWidget(item);
    connect(item, &AppPopupMenuItem::chosen, this, &AppPopupMenu::choose);
    // The index is looked up when the pointer arrives, and counts only the rows in m_items, not
    // widgets added by addEntry().
    connect(item, &AppPopupMenuItem::hovered, this,
            [this, item] { highlight(int(m_items.indexOf(item))); });
}

// The widget joins the layout but not m_items, so the arrow keys pass over it and nothing here
// closes the menu when it is used.
void AppPopupMenu::addEntry(QWidget* entry)
{
    layout()->addWidget(entry);
}

void AppPopupMenu::popup(QWidget* context, QPoint globalPos)
{
    if (m_overlay)
        return;
    // A menu opened from inside a dialog or sheet stays inside it when it fits there.
    QPointer<QWidget> holder = enclosingModalSurface(context);
    auto* overlay = new ModalOverlay(context);
    m_overlay = overlay;
    adjustSize();
    const QPoint local = overlay->mapFromGlobal(globalPos);
    overlay->setSurface(this, [local, holder, overlay](const QRect& area, const QWidget& surface) {
        // The layout's size hint does not know the menu's own minimum width, so expandedTo() is
        // what keeps a menu of short rows at kMinWidth.
        const QSize size = surface.sizeHint().expandedTo(surface.minimumSize());
        QRect r(local, size);
        QRect inner = area.adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, -kEdgeMargin);
        // The holder is a guarded pointer because the dialog may be gone by the time the placement
        // is computed; the window's area then applies alone.
        if (holder) {
            const QRect bounds(overlay->mapFromGlobal(holder->mapToGlobal(QPoint(0, 0))),
                               holder->size());
            const QRect within = bounds.adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin,
                                                 -kEdgeMargin) &
                                 inner;
            if (within.width() >= size.width() && within.height() >= size.height())
                inner = within;
        }
        // In an area 800 wide, inner.right() is 795, so a menu 160 wide asked for at x 700 moves
        // to x 636. Left and top are corrected last, so a menu larger than the area keeps its
        // top-left corner visible.
        if (r.right() > inner.right())
            r.moveRight(inner.right());
        if (r.bottom() > inner.bottom())
            r.moveBottom(inner.bottom());
        if (r.left() < inner.left())
            r.moveLeft(inner.left());
        if (r.top() < inner.top())
            r.moveTop(inner.top());
        return r;
    });
    connect(overlay, &ModalOverlay::barrierPressed, this, &AppPopupMenu::closeMenu);
    connect(overlay, &ModalOverlay::escapePressed, this, &AppPopupMenu::closeMenu);
    overlay->open();
    show();
    // Without the focus the arrow keys and Enter would not reach keyPressEvent().
    setFocus(Qt::PopupFocusReason);
}

QWidget* AppPopupMenu::enclosingModalSurface(QWidget* context)
{
    // Climbs from the context itself and stops at the innermost match. Being a child of an overlay
    // is not enough: the widget must also be that overlay's surface.
    for (QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        const auto* layer = qobject_cast<const ModalOverlay*>(w->parentWidget());
        if (layer != nullptr && layer->surface() == w)
            return w;
    }
    return nullptr;
}

void AppPopupMenu::closeMenu()
{
    if (!m_overlay)
        return;
    ModalOverlay* overlay = m_overlay;
    // Cleared before the overlay closes, so a nested call returns at the guard above and isOpen()
    // is already false for the handlers of closed.
    m_overlay = nullptr;
    // The layer owns the menu: both go once the close has been reported.
    overlay->close();
    emit closed();
}

void AppPopupMenu::choose(const QVariant& value)
{
    // Must come before closeMenu(): exec() has to receive the value before closed finishes it
    // without one. A handler that closes the menu itself does no harm, since the second close
    // returns early.
    emit triggered(value);
    closeMenu();
}

QCoro::Task<QVariant> AppPopupMenu::exec(QWidget* context, QPoint globalPos)
{
    auto* completion = new ModalCompletion(this);
    // Connected before popup() so that no choice or close can be missed.
    connect(this, &AppPopupMenu::triggered, completion,
            [completion](const QVariant& value) { completion->finish(value); });
    connect(this, &AppPopupMenu::closed, completion, [completion] { completion->finish(); });
    popup(context, globalPos);
    co_return co_await completion->wait();
}

void AppPopupMenu::highlight(int index)
{
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setHighlighted(i == index);
    m_highlighted = index;
}

void AppPopupMenu::moveHighlight(int step)
{
    // Tries each row once in the given direction, wrapping round and skipping rows that cannot be
    // chosen. With three rows and no highlight, Down starts from -1 and tries row 0, Up starts
    // from 3 and tries row 2. The extra "+ n" keeps the index from going negative: Up from row 0
    // gives -1, then 2. If no row is choosable, or there are none, the highlight stays as it was.
    const int n = int(m_items.size());
    for (int k = 1; k <= n; ++k) {
        const int start = m_highlighted >= 0 ? m_highlighted : (step > 0 ? -1 : n);
        const int i = ((start + step * k) % n + n) % n;
        if (m_items[i]->isChoosable()) {
            highlight(i);
            return;
        }
    }
}

void AppPopupMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        moveHighlight(+1);
        return;
    case Qt::Key_Up:
        moveHighlight(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Hovering can highlight a heading or a disabled row, so the key has to check again.
        if (m_highlighted >= 0 && m_items[m_highlighted]->isChoosable())
            choose(m_items[m_highlighted]->value());
        return;
    case Qt::Key_Escape:
        closeMenu();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AppPopupMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme theme = AppThemeNotifier::of(this);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps its straight
    // edges sharp and inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                        kCornerRadius);
    painter.fillPath(path, theme.scheme.surface);
    QColor outline = theme.scheme.outlineVariant;
    painter.setPen(QPen(outline, 1));
    painter.drawPath(path);
}

} // namespace mirt::ui_kit
