/*
 * Shows a row of buttons on one wide child strip and scrolls that strip sideways, page by page.
 * Touch, wheel, resizing and the settle animation all work on m_offset, which relayout() clamps,
 * turns into the strip's position and maps back to a page number. Setting new items reuses the
 * buttons already there. Page geometry comes from ToolbarPageLayout, and the resting place after a
 * drag from ToolbarPageScrollPhysics. A change of page or page count goes out later through a
 * queued signal.
 */
#include "editor_tools/touch/paged_toolbar_centre.h"

#include "editor_tools/touch/toolbar_page_scroll_physics.h"
#include "editor_tools/touch/touch_tool_button.h"

#include <QEasingCurve>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace mirt::editor_tools {

PagedToolbarCentre::PagedToolbarCentre(QWidget* parent)
    : QWidget(parent), m_strip(new QWidget(this)), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("PagedToolbarCentre"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::NoFocus);
    m_strip->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setDuration(kSettleMs);
    // Animation frames take the same way as a finger drag, so clamping and page tracking hold
    // during a snap too.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { jumpTo(value.toDouble()); });
}

void PagedToolbarCentre::setItems(const QList<PrimaryToolbarItem>& items,
                                  const std::function<QString(const PrimaryToolbarItem&)>& svgFor,
                                  std::function<void(const PrimaryToolbarItem&)> onPress)
{
    m_onPress = std::move(onPress);
    m_items = items;
    // Buttons are removed and added only at the tail, so the button at position i keeps the index
    // its click handler captured. Going from 20 items to 15 deletes the last five and refills the
    // others.
    while (m_buttons.size() > items.size())
        delete m_buttons.takeLast();
    while (m_buttons.size() < items.size()) {
        auto* button = new TouchToolButton(m_strip);
        const int index = int(m_buttons.size());
        // The handler looks the item up at click time, because a reused button may by then stand
        // for another item than the one it was created for.
        connect(button, &QToolButton::clicked, this, [this, index] {
            if (index < m_items.size() && m_onPress && m_items[index].enabled)
                m_onPress(m_items[index]);
        });
        // Qt leaves a child hidden when it is added to a parent that is already visible, so it has
        // to be shown explicitly.
        button->show();
        m_buttons << button;
    }
    for (int i = 0; i < items.size(); ++i) {
        const PrimaryToolbarItem& item = items[i];
        TouchToolButton* button = m_buttons[i];
        button->setObjectName(item.id);
        button->setEnabled(item.enabled);
        button->setContent(svgFor(item), item.english, item.chinese, item.highlighted);
    }
    relayout();
}

ToolbarPageLayout PagedToolbarCentre::pageLayout() const
{
    return ToolbarPageLayout::resolve(width(), int(m_items.size()));
}

double PagedToolbarCentre::maxOffset() const
{
    const ToolbarPageLayout layout = pageLayout();
    // This is the left edge of the last page: three pages of 300 pixels give 600, and a single
    // page gives 0, which leaves nothing to scroll.
    return (layout.pageCount - 1) * layout.pageWidth;
}

void PagedToolbarCentre::relayout()
{
    const ToolbarPageLayout layout = pageLayout();
    const int count = int(m_items.size());
    // Fewer items or a new width may have lowered the maximum since the offset was set, so it is
    // clamped before anything is placed by it.
    m_offset = std::clamp(m_offset, 0.0, maxOffset());
    // Scrolling forward moves the strip left: offset 300 puts it at x = -300. The width is rounded
    // up so that the last page is not cut short.
    m_strip->setGeometry(int(std::round(-m_offset)), 0,
                         int(std::ceil(layout.pageWidth * layout.pageCount)), height());
    for (int page = 0; page < layout.pageCount; ++page) {
        const QList<double> lefts = layout.buttonLefts(page, count);
        for (int i = 0; i < lefts.size(); ++i) {
            TouchToolButton* button = m_buttons[page * layout.perPage + i];
            // Positions are relative to the strip: with pages 300 wide, a button 8 pixels into
            // page 1 stands at 308.
            button->move(int(std::round(page * layout.pageWidth + lefts[i])),
                         (height() - TouchToolButton::kSize) / 2);
        }
    }
    const int page = layout.currentPage(m_offset);
    if (page != m_page || layout.pageCount != m_pageCount) {
        m_page = page;
        m_pageCount = layout.pageCount;
        reportMetrics();
    }
}

// Several changes within one turn of the event loop become one signal, which carries the page and
// count as they are on delivery. With this widget as the context object, Qt drops the call if the
// widget is destroyed first.
void PagedToolbarCentre::reportMetrics()
{
    // Never told during layout: the indicator hears of it once this turn is over.
    if (m_reportPending)
        return;
    m_reportPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reportPending = false;
            emit pageMetricsChanged(m_page, m_pageCount);
        },
        Qt::QueuedConnection);
}

void PagedToolbarCentre::jumpTo(double offset)
{
    m_offset = std::clamp(offset, 0.0, maxOffset());
    relayout();
}

void PagedToolbarCentre::animateTo(double target)
{
    // A snap still running would go on moving the offset, so it ends before the new one starts
    // from the position now shown.
    m_animation->stop();
    // Less than half a pixel is not worth an animation: from 299.7 to 300 the strip just jumps.
    if (std::abs(target - m_offset) < 0.5) {
        jumpTo(target);
        return;
    }
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(target);
    m_animation->start();
}

void PagedToolbarCentre::settle(double velocity)
{
    const ToolbarPageLayout layout = pageLayout();
    animateTo(ToolbarPageScrollPhysics::targetOffset(m_offset, layout.pageWidth, velocity, maxOffset()));
}

void PagedToolbarCentre::finishAnimation()
{
    if (m_animation->state() != QAbstractAnimation::Running)
        return;
    const double target = m_animation->endValue().toDouble();
    // Stopping leaves the offset at the last frame shown, so the end value is read beforehand and
    // applied by hand.
    m_animation->stop();
    jumpTo(target);
}

void PagedToolbarCentre::animateToStart()
{
    animateTo(0);
}

TouchToolButton* PagedToolbarCentre::buttonAt(QPointF local) const
{
    for (TouchToolButton* button : m_buttons) {
        // Button geometry is relative to the strip and the point to this widget, so the strip's
        // position is added: at -300, a button at 308 is hit from x = 8.
        if (button->geometry().translated(m_strip->pos()).contains(local.toPoint()))
            return button;
    }
    return nullptr;
}

bool PagedToolbarCentre::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return false;
        // A new touch catches a moving strip where it is, and the drag starts from that offset.
        m_animation->stop();
        m_touching = true;
        m_dragging = false;
        m_touchStart = touch->points().first().position();
        m_lastPoint = m_touchStart;
        m_offsetAtStart = m_offset;
        m_velocity = 0;
        m_lastMove.start();
        // Accepting the begin event makes Qt deliver the rest of this touch here.
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (!m_touching || touch->points().isEmpty())
            return true;
        const QPointF at = touch->points().first().position();
        // Once the finger has passed the slop, the touch stays a drag even if it returns to its
        // start, so it can no longer press a button.
        if (!m_dragging && std::abs(at.x() - m_touchStart.x()) > kDragSlop)
            m_dragging = true;
        if (m_dragging) {
            // The timer gives milliseconds; the minimum of 1 avoids dividing by zero. Moving 12
            // pixels left in 16 ms makes 750 pixels per second.
            const double elapsed = std::max<qint64>(m_lastMove.restart(), 1) / 1000.0;
            // Forward is towards later pages: the finger moving left.
            m_velocity = (m_lastPoint.x() - at.x()) / elapsed;
            // The offset is measured from the touch start and not added up move by move, so after
            // a clamp at either end the strip still matches the finger when it comes back.
            jumpTo(m_offsetAtStart - (at.x() - m_touchStart.x()));
        }
        m_lastPoint = at;
        return true;
    }
    case QEvent::TouchEnd: {
        if (!m_touching)
            return true;
        m_touching = false;
        if (m_dragging) {
            m_dragging = false;
            // A finger that stopped before lifting flings nothing.
            settle(m_lastMove.elapsed() > 100 ? 0 : m_velocity);
        } else if (TouchToolButton* button = buttonAt(m_touchStart); button && button->isEnabled()) {
            // The button is found by where the touch began, so a small shift within the slop
            // cannot press its neighbour.
            button->click();
        }
        return true;
    }
    // A cancelled touch presses nothing; a drag in progress still snaps to a page, by position
    // alone.
    case QEvent::TouchCancel:
        if (m_touching && m_dragging)
            settle(0);
        m_touching = false;
        m_dragging = false;
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

void PagedToolbarCentre::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The running snap aims at a pixel offset that was computed for the old page width.
    m_animation->stop();
    // Stay on the page in view.
    const ToolbarPageLayout layout = pageLayout();
    // The offset is rebuilt from the page number, since the same pixels mean another place at a
    // new width: page 2 is at 600 with 300-pixel pages and at 800 with 400-pixel ones. If fewer
    // pages remain, the last one is taken.
    m_offset = std::min(m_page, layout.pageCount - 1) * layout.pageWidth;
    relayout();
}

void PagedToolbarCentre::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (step == 0)
        return;
    const ToolbarPageLayout layout = pageLayout();
    // One wheel event moves one page however large its delta is; a negative delta goes to later
    // pages.
    const int target = std::clamp(m_page + (step < 0 ? 1 : -1), 0, layout.pageCount - 1);
    animateTo(target * layout.pageWidth);
    event->accept();
}

} // namespace mirt::editor_tools
