/*
 * Turns wanted places in the text into scroll bar values. The position methods ask the layout
 * where a position sits in the viewport: given an answer they scroll by the exact distance,
 * otherwise they jump to an estimate from the line height cache and try again after a frame. A
 * caret request waits in a single pending slot, which the top and center requests empty before
 * they scroll. The drag steps refresh the layout and then move about one row towards the edge that
 * was met. All movement ends in the two jump methods, which alone write the bars.
 */
#include "editor_engine/view/code_field_scroller.h"

#include "editor_engine/view/code_field.h"
#include "platform/frame_scheduler.h"

#include <QPointer>
#include <QScrollBar>
#include <QtMath>
#include <cmath>

namespace mirt::engine {

int CodeFieldScroller::verticalPixels() const
{
    return m_field.verticalScrollBar()->value();
}

int CodeFieldScroller::horizontalPixels() const
{
    return m_field.horizontalScrollBar()->value();
}

// With word wrap the horizontal part is zero whatever the bar holds, in step with jumpHorizontal,
// which leaves the bar alone in that mode.
QPointF CodeFieldScroller::paintOffset() const
{
    return {m_field.wordWrap() ? 0.0 : double(horizontalPixels()), double(verticalPixels())};
}

// The bar holds whole pixels, so the target is rounded, and setValue clamps to the bar's range.
// With a maximum of 500, a jump to 620.4 first raises the maximum to 620; without that the bar
// would stop at 500.
void CodeFieldScroller::jumpVertical(double pixels)
{
    QScrollBar* bar = m_field.verticalScrollBar();
    const int target = qRound(pixels);
    // A jump beyond the known range widens it; the next layout corrects it.
    if (target > bar->maximum())
        bar->setMaximum(target);
    bar->setValue(target);
}

void CodeFieldScroller::jumpHorizontal(double pixels)
{
    if (m_field.wordWrap())
        return;
    QScrollBar* bar = m_field.horizontalScrollBar();
    const int target = qRound(pixels);
    if (target > bar->maximum())
        bar->setMaximum(target);
    bar->setValue(target);
}

// A step captures the scroller as a bare pointer while the guard watches only the field, so the
// scroller must live as long as the field does.
void CodeFieldScroller::later(std::function<void()> step)
{
    QPointer<CodeField> guard(&m_field);
    m_field.scheduler().addPostFrameCallback([guard, step = std::move(step)] {
        if (guard)
            step();
    });
}

// Callers start with a tryCount of 0 and each retry adds one, so at most ten retries follow. A
// retry holds its own copy of the position, because the caller's reference may be gone by the next
// frame.
void CodeFieldScroller::makePositionVisible(const CodeLinePosition& position, int tryCount)
{
    CodeFieldLayout& layout = m_field.m_layout;
    const QList<CodeLineRenderParagraph>& shown = m_field.m_layout.displayParagraphs();
    const LineHeightCache& heights = m_field.m_layout.lineHeightCache();
    const QMargins& padding = m_field.padding();
    const auto o = layout.calculateTextPositionViewportOffset(position);
    const double h = layout.preferredLineHeight();
    const double H = m_field.viewport()->height();
    if (!o) {
        if (!shown.isEmpty()) {
            const double top = padding.top() + heights.offsetOf(position.index);
            if (position.index < shown.first().index) {
                jumpVertical(qMax(0.0, top));
            } else if (position.index > shown.last().index) {
                // Leaves half a row free under the line's last row. With a top of 2005, two rows
                // of 20 and a height of 400 the target is 2005 + 40 - 400 + 10 = 1655: the view
                // ends at 2055, the line at 2045.
                jumpVertical(qMax(0.0, top + heights.countOf(position.index) * h - H + 0.5 * h));
            }
        }
        if (tryCount < kMaxTries)
            later([this, position, tryCount] { makePositionVisible(position, tryCount + 1); });
        return;
    }
    const bool inWindow = !shown.isEmpty() && position.index >= shown.first().index &&
                          position.index <= shown.last().index;
    // A caret row above the edge on a line partly scrolled out is left to a later layout.
    if (o->y() < 0 && inWindow && tryCount < kMaxTries) {
        // Once the tries are used up this branch is passed over, and the code below scrolls up to
        // the row at once.
        later([this, position, tryCount] { makePositionVisible(position, tryCount + 1); });
        return;
    }
    // With a height of 400 and rows of 20 the lower limit is 370, so a row at 390 scrolls the view
    // down by 20 and keeps half a row clear beneath it.
    const double pixels = verticalPixels();
    if (o->y() >= 0 && o->y() > H - 1.5 * h)
        jumpVertical(pixels + o->y() - (H - 1.5 * h));
    else if (o->y() < 0)
        jumpVertical(pixels + o->y());
    if (!m_field.wordWrap()) {
        const double W = m_field.viewport()->width();
        const double x = horizontalPixels();
        if (o->x() >= 0 && o->x() > W - h)
            jumpHorizontal(x + o->x() - (W - h));
        else if (o->x() < 0)
            jumpHorizontal(x + o->x());
    }
}

void CodeFieldScroller::requestPositionVisible(const CodeLinePosition& position)
{
    // Stored ahead of the queue check, so a call that is already queued picks up the newest
    // position.
    m_pendingVisible = position;
    if (m_visibleQueued)
        return;
    m_visibleQueued = true;
    // Runs before the window's frame request, which is posted at low priority.
    QMetaObject::invokeMethod(
        m_field.viewport(),
        [this] {
            // Cleared before the layout runs, so that a request made during it can queue a call of
            // its own.
            m_visibleQueued = false;
            m_field.m_layout.ensureLayout();
        },
        Qt::QueuedConnection);
}

void CodeFieldScroller::resolvePendingVisible()
{
    if (!m_pendingVisible)
        return;
    const CodeLinePosition position = *m_pendingVisible;
    // Emptied before the scroll: should working out the offset lead back here, the nested call
    // finds nothing pending and returns.
    m_pendingVisible.reset();
    makePositionVisible(position, 0);
}

void CodeFieldScroller::makePositionTop(const CodeLinePosition& position, int tryCount)
{
    // Settles a waiting caret request first; left pending, it would run later and could undo this
    // scroll.
    resolvePendingVisible();
    CodeFieldLayout& layout = m_field.m_layout;
    const QList<CodeLineRenderParagraph>& shown = m_field.m_layout.displayParagraphs();
    const LineHeightCache& heights = m_field.m_layout.lineHeightCache();
    const QMargins& padding = m_field.padding();
    const auto o = layout.calculateTextPositionViewportOffset(position);
    const double h = layout.preferredLineHeight();
    const double maxVertical = layout.maxVerticalScrollExtent().value_or(0);
    if (!o) {
        if (!shown.isEmpty() &&
            (position.index < shown.first().index || position.index > shown.last().index)) {
            jumpVertical(qBound(0.0, heights.offsetOf(position.index), maxVertical));
        }
        if (tryCount < kMaxTries)
            later([this, position, tryCount] { makePositionTop(position, tryCount + 1); });
        return;
    }
    // Puts the row right under the top padding: at 300 pixels, with the row at 145 and a padding
    // of 5, the target is 440. If the extent is only 400 the view stops there and the row stays at
    // 45.
    jumpVertical(qBound(0.0, verticalPixels() + o->y() - padding.top(), maxVertical));
    if (!m_field.wordWrap()) {
        const double W = m_field.viewport()->width();
        const double x = horizontalPixels();
        if (o->x() >= 0 && o->x() > W - h)
            jumpHorizontal(
                qMin(layout.maxHorizontalScrollExtent().value_or(0), x + o->x() - (W - h)));
        else if (o->x() < 0)
            jumpHorizontal(qMax(0.0, x + o->x()));
    }
}

void CodeFieldScroller::makePositionCenterIfInvisible(const CodeLinePosition& position,
                                                      int tryCount)
{
    resolvePendingVisible();
    CodeFieldLayout& layout = m_field.m_layout;
    const QList<CodeLineRenderParagraph>& shown = m_field.m_layout.displayParagraphs();
    const LineHeightCache& heights = m_field.m_layout.lineHeightCache();
    const QMargins& padding = m_field.padding();
    const auto o = layout.calculateTextPositionViewportOffset(position);
    const double h = layout.preferredLineHeight();
    const double H = m_field.viewport()->height();
    const double W = m_field.viewport()->width();
    const double maxVertical = layout.maxVerticalScrollExtent().value_or(0);
    if (!o) {
        if (!shown.isEmpty()) {
            // The estimate already aims at mid-height, because a retry that finds the row visible
            // leaves the view as it is.
            const double t = padding.top() + heights.offsetOf(position.index) - H / 2;
            if (position.index < shown.first().index)
                jumpVertical(qMax(0.0, t));
            else if (position.index > shown.last().index)
                jumpVertical(qMin(maxVertical, qMax(0.0, t)));
        }
        if (tryCount < kMaxTries)
            later([this, position, tryCount] {
                makePositionCenterIfInvisible(position, tryCount + 1);
            });
        return;
    }
    // A row above goes with its top to the middle, a row below with its bottom. At 1000 pixels,
    // with a height of 400 and rows of 20, a row at -100 gives 700, and one at 395 gives 1215,
    // where it spans 180 to 200.
    const double pixels = verticalPixels();
    if (o->y() < padding.top())
        jumpVertical(qMax(0.0, pixels + o->y() - H / 2));
    else if (o->y() > H - h - padding.bottom())
        jumpVertical(qMin(maxVertical, pixels + o->y() + h - H / 2));
    if (!m_field.wordWrap()) {
        const double x = horizontalPixels();
        if (o->x() < 0)
            jumpHorizontal(qMax(0.0, x + o->x() - W / 2));
        else if (o->x() > W - h)
            jumpHorizontal(
                qMin(layout.maxHorizontalScrollExtent().value_or(0), x + o->x() + h - W / 2));
    }
}

// Snaps the view's top to a row boundary. With rows of 20 and a padding of 5, a step up from 100
// asks for 80 and lands on 4 * 20 + 5 = 85. A padding taller than a row can lift the snapped value
// above the current offset; the check then keeps an upward step from moving down.
void CodeFieldScroller::alignTopEdge(double target)
{
    CodeFieldLayout& layout = m_field.m_layout;
    const QMargins& padding = m_field.padding();
    const double h = layout.preferredLineHeight();
    if (target >= padding.top()) {
        const double snapped = std::trunc(target / h) * h + padding.top();
        if (verticalPixels() > snapped)
            jumpVertical(snapped);
    } else {
        jumpVertical(qMax(0.0, target));
    }
}

void CodeFieldScroller::alignBottomEdge(double target)
{
    CodeFieldLayout& layout = m_field.m_layout;
    const QMargins& padding = m_field.padding();
    if (!layout.maxVerticalScrollExtent())
        return;
    const double M = *layout.maxVerticalScrollExtent();
    const double h = layout.preferredLineHeight();
    const double H = m_field.viewport()->height();
    // Within the bottom padding the target is taken unsnapped, so the steps can reach the very end
    // of the extent.
    if (target > M - padding.bottom()) {
        jumpVertical(qMin(target, M));
        return;
    }
    // Snaps the view's bottom, not its top, to a row boundary. With a height of 110, rows of 20, a
    // padding of 5 and a target of 120 this is 10 + 120 + 5 = 135, and the view ends at 245, which
    // is twelve rows plus the padding.
    const double snapped = std::ceil(H / h) * h - H + std::trunc(target / h) * h + padding.top();
    if (verticalPixels() < snapped)
        jumpVertical(qMin(snapped, M));
}

// Makes one step per call, so a pointer resting at an edge scrolls on only if the caller repeats
// the call. The edge bands are one row height deep on all four sides.
void CodeFieldScroller::autoScrollWhenDragging(QPointF global)
{
    CodeFieldLayout& layout = m_field.m_layout;
    layout.ensureLayout();
    const QPointF local = m_field.viewport()->mapFromGlobal(global);
    const double h = layout.preferredLineHeight();
    const double H = m_field.viewport()->height();
    const double W = m_field.viewport()->width();
    if (layout.maxVerticalScrollExtent()) {
        if (local.y() < h)
            alignTopEdge(verticalPixels() - h);
        else if (local.y() > H - h)
            alignBottomEdge(verticalPixels() + h);
    }
    if (!m_field.wordWrap() && layout.maxHorizontalScrollExtent()) {
        const double x = horizontalPixels();
        if (local.x() < h)
            jumpHorizontal(qMax(0.0, x - h));
        else if (local.x() > W - h)
            jumpHorizontal(qMin(x + h, *layout.maxHorizontalScrollExtent()));
    }
}

void CodeFieldScroller::autoScrollWhenDraggingFloatingCursor(QPointF local)
{
    CodeFieldLayout& layout = m_field.m_layout;
    const QMargins& padding = m_field.padding();
    layout.ensureLayout();
    const double h = layout.preferredLineHeight();
    const double H = m_field.viewport()->height();
    const double W = m_field.viewport()->width();
    // With a height of 400, rows of 20 and a padding of 5 above and below, the caret's top is
    // compared with 5 and 375; with visual bounds it is compared with 0 and 380.
    const double top =
        m_field.m_input.floatingCursorUseVisualBoundsForEdgeScroll() ? 0.0 : double(padding.top());
    const double bottom =
        m_field.m_input.floatingCursorUseVisualBoundsForEdgeScroll() ? H : H - padding.bottom();
    // The input controller keeps the caret inside these edges, so an edge is met exactly.
    if (layout.maxVerticalScrollExtent()) {
        if (local.y() == top)
            alignTopEdge(verticalPixels() - h);
        else if (local.y() == bottom - m_field.m_layout.preferredLineHeight())
            alignBottomEdge(verticalPixels() + h);
    }
    if (!m_field.wordWrap() && layout.maxHorizontalScrollExtent()) {
        const double x = horizontalPixels();
        if (local.x() < h)
            jumpHorizontal(qMax(0.0, x - h));
        else if (local.x() > W - h)
            jumpHorizontal(qMin(x + h, *layout.maxHorizontalScrollExtent()));
    }
}

int CodeFieldScroller::firstVisibleLineIndex()
{
    CodeFieldLayout& layout = m_field.m_layout;
    layout.ensureLayout();
    return layout.lineHeightStartIndex(verticalPixels());
}

double CodeFieldScroller::firstVisibleLinePixelOffset()
{
    const LineHeightCache& heights = m_field.m_layout.lineHeightCache();
    const QMargins& padding = m_field.padding();
    // Found before the bar is read, because this refreshes the layout, which can settle a pending
    // request and move the view.
    const int line = firstVisibleLineIndex();
    const double offset = verticalPixels() - padding.top() - heights.offsetOf(line);
    return offset > 0 ? offset : 0;
}

// Reverses the two queries above: a padding of 5, a line starting at 200 and a residual of 7 give
// 212, and at 212 the residual reads 7 again. A line out of range becomes the nearest one, and an
// empty text gives 0.
double CodeFieldScroller::pixelOffsetForLine(int line, double residual)
{
    CodeFieldLayout& layout = m_field.m_layout;
    const LineHeightCache& heights = m_field.m_layout.lineHeightCache();
    const QMargins& padding = m_field.padding();
    layout.ensureLayout();
    if (m_field.codes().isEmpty())
        return 0;
    line = qBound(0, line, m_field.codes().length() - 1);
    if (residual <= 0)
        residual = 0;
    // Keeps the result inside the line: one row of 20 caps the residual at 19, so 50 becomes 19. A
    // line counted with no rows gets a negative cap and a residual of 0.
    const double cap = heights.countOf(line) * layout.preferredLineHeight() - 1;
    residual = cap <= 0 ? 0 : qMin(residual, cap);
    double result = padding.top() + heights.offsetOf(line) + residual;
    if (result < 0)
        result = 0;
    if (layout.maxVerticalScrollExtent() && *layout.maxVerticalScrollExtent() > 0)
        result = qMin(result, *layout.maxVerticalScrollExtent());
    return result;
}

} // namespace mirt::engine
