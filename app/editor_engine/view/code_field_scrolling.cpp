// The code field's scroll requests, drag auto-scrolling and first-visible-line queries.
#include "editor_engine/view/code_field.h"

#include <QtMath>
#include <cmath>

namespace mirt::engine {

// Scrolls only as far as needed to show the caret row. While the position has no offset the jump
// is an estimate from the cached heights, and the retry after a frame corrects it; when the tries
// run out, the last estimate stands.
void CodeField::makePositionVisible(const CodeLinePosition& position, int tryCount)
{
    const auto o = calculateTextPositionViewportOffset(position);
    const double h = m_preferredLineHeight;
    const double H = viewport()->height();
    if (!o) {
        if (!m_displayParagraphs.isEmpty()) {
            const double top = m_padding.top() + m_lineHeightCache.offsetOf(position.index);
            if (position.index < m_displayParagraphs.first().index) {
                jumpVertical(qMax(0.0, top));
            } else if (position.index > m_displayParagraphs.last().index) {
                // Brings the line's last row into view with half a row to spare: a top of 1005,
                // one row of 20 and a height of 300 give 1005 + 20 - 300 + 10 = 735, so the view
                // ends at 1035, ten pixels past the line.
                jumpVertical(qMax(0.0, top + m_lineHeightCache.countOf(position.index) * h - H +
                                           0.5 * h));
            }
        }
        if (tryCount < kMaxTries)
            later([this, position, tryCount] { makePositionVisible(position, tryCount + 1); });
        return;
    }
    const bool inWindow = !m_displayParagraphs.isEmpty() &&
                          position.index >= m_displayParagraphs.first().index &&
                          position.index <= m_displayParagraphs.last().index;
    // A caret row above the edge on a line partly scrolled out is left to a later layout.
    if (o->y() < 0 && inWindow && tryCount < kMaxTries) {
        later([this, position, tryCount] { makePositionVisible(position, tryCount + 1); });
        return;
    }
    // The offset is relative to the viewport, so adding it to the current scroll value gives a
    // content coordinate. With a height of 300 and rows of 20 the limit is 270; a row at 285 moves
    // the view by 15.
    const double pixels = verticalPixels();
    if (o->y() >= 0 && o->y() > H - 1.5 * h)
        jumpVertical(pixels + o->y() - (H - 1.5 * h));
    else if (o->y() < 0)
        jumpVertical(pixels + o->y());
    // The row height doubles as the right margin: in a view 500 wide with rows of 20, a caret at
    // 495 scrolls by 15 and lands at 480. A caret left of the view lands exactly on its left edge.
    if (!m_wordWrap) {
        const double W = viewport()->width();
        const double x = horizontalPixels();
        if (o->x() >= 0 && o->x() > W - h)
            jumpHorizontal(x + o->x() - (W - h));
        else if (o->x() < 0)
            jumpHorizontal(x + o->x());
    }
}

// Unlike makePositionVisible this scrolls even when the row is already in view, since the row has
// to end up at the top.
void CodeField::makePositionTop(const CodeLinePosition& position, int tryCount)
{
    const auto o = calculateTextPositionViewportOffset(position);
    const double h = m_preferredLineHeight;
    const double maxVertical = m_maxVertical.value_or(0);
    if (!o) {
        if (!m_displayParagraphs.isEmpty() && (position.index < m_displayParagraphs.first().index ||
                                               position.index > m_displayParagraphs.last().index)) {
            jumpVertical(qBound(0.0, m_lineHeightCache.offsetOf(position.index), maxVertical));
        }
        if (tryCount < kMaxTries)
            later([this, position, tryCount] { makePositionTop(position, tryCount + 1); });
        return;
    }
    // The bounds win over the wish: near the end of the text the extent stops the view, and the
    // row stays below the top.
    jumpVertical(qBound(0.0, verticalPixels() + o->y() - m_padding.top(), maxVertical));
    if (!m_wordWrap) {
        const double W = viewport()->width();
        const double x = horizontalPixels();
        if (o->x() >= 0 && o->x() > W - h)
            jumpHorizontal(qMin(m_maxHorizontal.value_or(0), x + o->x() - (W - h)));
        else if (o->x() < 0)
            jumpHorizontal(qMax(0.0, x + o->x()));
    }
}

void CodeField::makePositionCenterIfInvisible(const CodeLinePosition& position, int tryCount)
{
    const auto o = calculateTextPositionViewportOffset(position);
    const double h = m_preferredLineHeight;
    const double H = viewport()->height();
    const double W = viewport()->width();
    const double maxVertical = m_maxVertical.value_or(0);
    if (!o) {
        if (!m_displayParagraphs.isEmpty()) {
            // Aims the line's top at mid-height straight away, since a later try makes no further
            // move once it finds the row inside the view.
            const double t =
                m_padding.top() + m_lineHeightCache.offsetOf(position.index) - H / 2;
            if (position.index < m_displayParagraphs.first().index)
                jumpVertical(qMax(0.0, t));
            else if (position.index > m_displayParagraphs.last().index)
                jumpVertical(qMin(maxVertical, qMax(0.0, t)));
        }
        if (tryCount < kMaxTries)
            later([this, position, tryCount] {
                makePositionCenterIfInvisible(position, tryCount + 1);
            });
        return;
    }
    // A row that lies wholly between the paddings matches neither case, so the view stays still.
    // With a height of 300, rows of 20 and a bottom padding of 5, rows down to 275 count as
    // visible.
    const double pixels = verticalPixels();
    if (o->y() < m_padding.top())
        jumpVertical(qMax(0.0, pixels + o->y() - H / 2));
    else if (o->y() > H - h - m_padding.bottom())
        jumpVertical(qMin(maxVertical, pixels + o->y() + h - H / 2));
    if (!m_wordWrap) {
        const double x = horizontalPixels();
        if (o->x() < 0)
            jumpHorizontal(qMax(0.0, x + o->x() - W / 2));
        else if (o->x() > W - h)
            jumpHorizontal(qMin(m_maxHorizontal.value_or(0), x + o->x() + h - W / 2));
    }
}

void CodeField::alignTopEdge(double target)
{
    const double h = m_preferredLineHeight;
    if (target >= m_padding.top()) {
        // Rows start below the padding, hence the added term: with rows of 18 and a padding of 4,
        // a target of 100 becomes 5 * 18 + 4 = 94. The view moves only if that lies above the
        // current offset.
        const double snapped = std::trunc(target / h) * h + m_padding.top();
        if (verticalPixels() > snapped)
            jumpVertical(snapped);
    } else {
        jumpVertical(qMax(0.0, target));
    }
}

void CodeField::alignBottomEdge(double target)
{
    if (!m_maxVertical)
        return;
    const double M = *m_maxVertical;
    const double h = m_preferredLineHeight;
    const double H = viewport()->height();
    // Takes over near the end, where the bottom padding follows the last row and there is no
    // further row to snap to.
    if (target > M - m_padding.bottom()) {
        jumpVertical(qMin(target, M));
        return;
    }
    // The first part is what the height lacks to a whole number of rows. With a height of 100,
    // rows of 18 and a padding of 4 it is 108 - 100 = 8; a target of 100 then gives 8 + 90 + 4 =
    // 102, and the view ends at 202, eleven rows plus the padding.
    const double snapped =
        std::ceil(H / h) * h - H + std::trunc(target / h) * h + m_padding.top();
    if (verticalPixels() < snapped)
        jumpVertical(qMin(snapped, M));
}

void CodeField::autoScrollWhenDragging(QPointF global)
{
    // The extents tested below come from the layout, so it must be current before they are read. A
    // direction without an extent is not scrolled.
    ensureLayout();
    const QPointF local = viewport()->mapFromGlobal(global);
    const double h = m_preferredLineHeight;
    const double H = viewport()->height();
    const double W = viewport()->width();
    if (m_maxVertical) {
        if (local.y() < h)
            alignTopEdge(verticalPixels() - h);
        else if (local.y() > H - h)
            alignBottomEdge(verticalPixels() + h);
    }
    if (!m_wordWrap && m_maxHorizontal) {
        const double x = horizontalPixels();
        if (local.x() < h)
            jumpHorizontal(qMax(0.0, x - h));
        else if (local.x() > W - h)
            jumpHorizontal(qMin(x + h, *m_maxHorizontal));
    }
}

void CodeField::autoScrollWhenDraggingFloatingCursor(QPointF local)
{
    ensureLayout();
    const double h = m_preferredLineHeight;
    const double H = viewport()->height();
    const double W = viewport()->width();
    // Visual bounds let the caret travel over the paddings up to the viewport's own edges, so the
    // edges that trigger a step move outwards with it.
    const double top = m_floatingCursorUseVisualBounds ? 0.0 : double(m_padding.top());
    const double bottom = m_floatingCursorUseVisualBounds ? H : H - m_padding.bottom();
    // The input controller keeps the caret inside these edges, so an edge is met exactly.
    if (m_maxVertical) {
        if (local.y() == top)
            alignTopEdge(verticalPixels() - h);
        else if (local.y() == bottom - floatingCursorHeight())
            alignBottomEdge(verticalPixels() + h);
    }
    if (!m_wordWrap && m_maxHorizontal) {
        const double x = horizontalPixels();
        if (local.x() < h)
            jumpHorizontal(qMax(0.0, x - h));
        else if (local.x() > W - h)
            jumpHorizontal(qMin(x + h, *m_maxHorizontal));
    }
}

int CodeField::firstVisibleLineIndex()
{
    ensureLayout();
    return lineHeightStartIndex(verticalPixels());
}

double CodeField::firstVisibleLinePixelOffset()
{
    // The line comes first, because finding it refreshes the layout that the offsets are read
    // from. A view still inside the top padding would give a negative offset, which is returned as
    // 0.
    const int line = firstVisibleLineIndex();
    const double offset =
        verticalPixels() - m_padding.top() - m_lineHeightCache.offsetOf(line);
    return offset > 0 ? offset : 0;
}

double CodeField::pixelOffsetForLine(int line, double residual)
{
    ensureLayout();
    if (m_codes.isEmpty())
        return 0;
    line = qBound(0, line, m_codes.length() - 1);
    if (residual <= 0)
        residual = 0;
    // One pixel less than the line's full height, so the result cannot slip into the next line:
    // three rows of 20 allow a residual of up to 59.
    const double cap = m_lineHeightCache.countOf(line) * m_preferredLineHeight - 1;
    residual = cap <= 0 ? 0 : qMin(residual, cap);
    double result = m_padding.top() + m_lineHeightCache.offsetOf(line) + residual;
    if (result < 0)
        result = 0;
    // An extent of zero is not used as a limit, so the line's own offset is then returned
    // uncapped.
    if (m_maxVertical && *m_maxVertical > 0)
        result = qMin(result, *m_maxVertical);
    return result;
}

} // namespace mirt::engine
