/*
 * Lays out the part of a code text that the viewport shows and answers position questions about
 * it. Requests only raise a flag; ensureLayout later runs performLayout, which picks a start line
 * from the cached row counts, builds paragraphs downwards until the viewport is filled, sets the
 * scroll bar ranges and tries again if the start line no longer fits. Hit tests and caret moves
 * lay out first, then search those paragraphs, adding the paint offset to turn viewport
 * coordinates into content ones. A flag held during the pass keeps scroll bar changes made by it
 * from starting another.
 */
#include "editor_engine/view/code_field_layout.h"

#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_highlighter.h"
#include "platform/frame_scheduler.h"

#include <QMetaObject>
#include <QRegion>
#include <QScrollBar>
#include <QtMath>
#include <cmath>
#include <limits>

namespace mirt::engine {

// The cache is carried over only if it was counted for this row height and for as many lines as
// the old text has. performLayout compares the line count but not the text, so an edit that keeps
// the number of lines goes unnoticed there; this call is what tells the cache about it.
void CodeFieldLayout::reconcile(const CodeLines& before, const CodeLines& after)
{
    const bool cacheValid = m_lineHeightCache.unitHeight() > 0 &&
                            m_lineHeightCache.unitHeight() == m_preferredLineHeight;
    if (cacheValid && m_lineHeightCache.length() == before.length())
        m_lineHeightCache.reconcile(before, after);
}

// Raises no layout flag: the new height takes effect at the next layout, which has to be asked for
// separately.
void CodeFieldLayout::setPreferredLineHeight(double height)
{
    m_preferredLineHeight = height;
    m_lineHeightCache.invalidate();
}

void CodeFieldLayout::markNeedsLayout()
{
    // Setting a scroll bar inside performLayout can emit its signals. A request that comes back
    // that way is dropped, because the loop there reads the scroll position again itself.
    if (m_inLayout)
        return;
    m_needsLayout = true;
    m_field.m_renderer.invalidate();
    m_field.scheduler().scheduleFrame();
}

void CodeFieldLayout::markTextChanged()
{
    if (m_inLayout)
        return;
    // Raised even when a call is already queued: an ensureLayout made since then may have cleared
    // the flag, and the queued call would then find nothing to do.
    m_needsLayout = true;
    if (m_layoutQueued)
        return;
    // The viewport is the context object of the queued call, so Qt drops the call if the viewport
    // is destroyed first.
    m_layoutQueued = true;
    // Keys handled together lay out once, before the frame asked for after the first of them.
    QMetaObject::invokeMethod(
        m_field.viewport(),
        [this] {
            // Cleared before the layout, so that a change marked by the paragraphs callback at its
            // end can queue a new call.
            m_layoutQueued = false;
            ensureLayout();
        },
        Qt::QueuedConnection);
}

void CodeFieldLayout::ensureLayout()
{
    // A query made in the middle of a layout returns here and reads the paragraphs as they stand
    // at that moment.
    if (m_inLayout)
        return;
    if (m_needsLayout)
        performLayout();
    // The caret asked into view since: scrolling to it may need the lines at the new place.
    if (m_field.m_scroller.hasPendingVisible()) {
        m_field.m_scroller.resolvePendingVisible();
        if (m_needsLayout && !m_inLayout)
            performLayout();
    }
}

double CodeFieldLayout::wrapWidth() const
{
    // Without wrapping the width is infinite. Infinity equals itself, so the wrap width comparison
    // in performLayout still accepts the cache.
    if (!m_field.wordWrap())
        return std::numeric_limits<double>::infinity();
    const QMargins& padding = m_field.padding();
    return qMax(0, m_field.viewport()->width() - padding.left() - padding.right());
}

int CodeFieldLayout::lineHeightStartIndex(double pixels) const
{
    const CodeLines& codes = m_field.codes();
    if (codes.isEmpty())
        return 0;
    // The cache measures from the top of the first line, without padding: at scroll 110 with a top
    // padding of 10 it is asked for offset 100. Offsets past the text are held to the last line.
    const double y = pixels - m_field.padding().top();
    if (y <= 0)
        return 0;
    return qMin(m_lineHeightCache.indexAtOffset(y), codes.length() - 1);
}

// Builds from the start line down and stops at the first paragraph whose bottom reaches the
// viewport's. With y at 100, a top padding of 10 and that bottom at 150, a line of two 20 pixel
// rows moves y to 140, and 10 + 140 ends the loop. Returns false when there is no highlighter or
// no line to build, leaving the list empty.
bool CodeFieldLayout::buildDisplayParagraphs(int start)
{
    m_displayParagraphs.clear();
    CodeHighlighter* highlighter = m_field.m_highlighter;
    if (!highlighter)
        return false;
    const CodeLines& codes = m_field.codes();
    const QMargins& padding = m_field.padding();
    const CodeTextStyle& style = m_field.textStyle();
    const double width = wrapWidth();
    const double bottom = m_field.m_scroller.verticalPixels() + m_field.viewport()->height();
    // Rests on the counts held for the lines above, which are not measured again here.
    double y = m_lineHeightCache.offsetOf(start);
    const int count = codes.length();
    auto it = codes.iteratorAt(start);
    for (int i = start; i < count; ++i, ++it) {
        const CodeLine& line = *it;
        auto paragraph = highlighter->build(i, line, style, width);
        // Stores the row count just measured, so the total and the start line that performLayout
        // reads next take it into account.
        m_lineHeightCache.setCount(i, paragraph->lineCount());
        m_displayParagraphs.append(
            {i, paragraph, QPointF(padding.left(), padding.top() + y), line.hasChunks()});
        y += paragraph->lineCount() * paragraph->preferredLineHeight();
        if (padding.top() + y >= bottom)
            break;
    }
    return !m_displayParagraphs.isEmpty();
}

void CodeFieldLayout::performLayout()
{
    // Set for the whole loop below. It must be cleared on each way out of the loop, or later
    // requests would be ignored for good.
    m_inLayout = true;
    m_needsLayout = false;
    ++m_layoutCount;
    // Kept so that updateChangedRows can compare the rows on screen so far with the new ones.
    const QList<CodeLineRenderParagraph> before = m_displayParagraphs;
    const QMargins& padding = m_field.padding();
    const double height = m_field.viewport()->height();
    const double width = m_field.viewport()->width();
    const double wrap = wrapWidth();
    const int count = m_field.codes().length();
    // A different wrap width can change the row count of any line, so it drops the cache just as a
    // new row height or line count does.
    const bool cacheValid = m_lineHeightCache.unitHeight() > 0 &&
                            m_lineHeightCache.unitHeight() == m_preferredLineHeight &&
                            m_lineHeightCache.wrapWidth() == wrap &&
                            m_lineHeightCache.length() == count;
    if (!cacheValid)
        m_lineHeightCache.resetAll(count, m_preferredLineHeight, wrap);

    bool laidOut = false;
    // Measuring rows changes the offsets the start line was picked from, so a pass can prove its
    // own start wrong. The last attempt is accepted as it is, which bounds the loop at nine
    // passes.
    for (int attempt = 0; attempt <= kMaxLayoutAttempts; ++attempt) {
        const int start = lineHeightStartIndex(m_field.m_scroller.verticalPixels());
        bool built = buildDisplayParagraphs(start);
        if (!built && count > 0 && attempt < kMaxLayoutAttempts)
            built = buildDisplayParagraphs(0);
        if (!built)
            break;
        laidOut = true;

        // With paddings of 10, 50 rows of 20 and a height of 300 this gives 10 + 1000 + 10 - 300 =
        // 720. Text that fits still gets an extent of 1.
        const double maxVertical = qMax(
            1.0, padding.top() + m_lineHeightCache.totalUnits() * m_lineHeightCache.unitHeight() +
                     padding.bottom() - height);
        m_maxVertical = maxVertical;
        QScrollBar* vertical = m_field.verticalScrollBar();
        vertical->setRange(0, qCeil(maxVertical));
        vertical->setPageStep(qMax(1, int(height)));
        // The range is rounded up and this value down: for an extent of 720.4 the bar reaches 721,
        // and a value of 721 is brought back to 720.
        if (vertical->value() > maxVertical)
            vertical->setValue(qFloor(maxVertical));

        // The widest line is sought among the displayed ones, so the horizontal range can change
        // while scrolling vertically. With wrapping on, the extent and the bar keep their earlier
        // values.
        if (!m_field.wordWrap()) {
            double widest = 0;
            for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs)
                widest = qMax(widest, paragraph.width());
            const double maxHorizontal =
                qMax(0.0, widest + padding.left() + padding.right() - width);
            m_maxHorizontal = maxHorizontal;
            QScrollBar* horizontal = m_field.horizontalScrollBar();
            horizontal->setRange(0, qCeil(maxHorizontal));
            horizontal->setPageStep(qMax(1, int(width)));
        }

        // The start line may differ now because row counts were corrected or because the scroll
        // value was lowered above.
        const bool moved = lineHeightStartIndex(m_field.m_scroller.verticalPixels()) != start;
        // True when the first paragraph starts too low, leaving blank space over it: a top of 130
        // against scroll 100 and padding 10.
        const bool gap =
            m_displayParagraphs.first().top() > m_field.m_scroller.verticalPixels() + padding.top();
        if (attempt < kMaxLayoutAttempts && (moved || gap))
            continue;
        break;
    }
    // Cleared before the calls below, so that layout requests they cause are accepted.
    m_inLayout = false;
    // Runs even when nothing was laid out, since rows shown before have to be erased.
    updateChangedRows(before);
    m_field.m_input.updateHandleLeaders();
    if (!laidOut)
        return;
    // The reported copies are in viewport coordinates: a paragraph at y 130 is reported at 30 when
    // scrolled by 100.
    if (m_onRenderParagraphsChanged) {
        QList<CodeLineRenderParagraph> report;
        report.reserve(m_displayParagraphs.size());
        const QPointF offset = m_field.m_scroller.paintOffset();
        for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs)
            report.append(paragraph.copyWith(paragraph.offset - offset));
        m_onRenderParagraphsChanged(report);
    }
}

void CodeFieldLayout::updateChangedRows(const QList<CodeLineRenderParagraph>& before)
{
    QWidget* viewport = m_field.viewport();
    const QPointF scroll = m_field.m_scroller.paintOffset();
    const CodeLineSelection& selection = m_field.selection();
    // Tracked because the hint shows or hides with it, and the hint belongs to no paragraph's row.
    const bool empty = m_field.codes().isEmpty() ||
                       (m_field.codes().length() == 1 && m_field.codes().at(0).text().isEmpty());
    const bool sameFrame = scroll == m_laidOutScroll && viewport->size() == m_laidOutViewport &&
                           empty == m_laidOutEmpty;
    const CodeLineSelection previousSelection = m_laidOutSelection;
    // Stored before the early return, so the next layout compares with this one even after a full
    // repaint.
    m_laidOutScroll = scroll;
    m_laidOutViewport = viewport->size();
    m_laidOutSelection = selection;
    m_laidOutEmpty = empty;
    if (!sameFrame) {
        viewport->update();
        return;
    }
    // A row spans the viewport's width: selections run past the text and fold marks follow it.
    const auto row = [&](const CodeLineRenderParagraph& paragraph) {
        return QRectF(0, paragraph.top() - scroll.y(), viewport->width(), paragraph.height())
            .toAlignedRect();
    };
    // Rows of the selection's lines, before and after, and the caret's two lines.
    const bool selected = !previousSelection.isCollapsed() || !selection.isCollapsed();
    const int firstSelected =
        selected ? std::min(previousSelection.start().index, selection.start().index) : 0;
    const int lastSelected =
        selected ? std::max(previousSelection.end().index, selection.end().index) : -1;
    const auto touched = [&](int index) {
        return (index >= firstSelected && index <= lastSelected) ||
               index == previousSelection.extentIndex || index == selection.extentIndex;
    };
    QRegion dirty;
    qsizetype at = 0;
    for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs) {
        while (at < before.size() && before[at].index < paragraph.index)
            dirty += row(before[at++]);
        const bool same = at < before.size() && before[at] == paragraph;
        if (at < before.size() && before[at].index == paragraph.index) {
            // The old rectangle is needed as well as the new one: a line shrinking from two rows
            // to one leaves its second row to be cleared.
            if (!same)
                dirty += row(before[at]);
            ++at;
        }
        if (!same || touched(paragraph.index))
            dirty += row(paragraph);
    }
    while (at < before.size())
        dirty += row(before[at++]);
    if (!dirty.isEmpty())
        viewport->update(dirty);
}

std::optional<CodeLineRenderParagraph>
CodeFieldLayout::findDisplayParagraphByLineIndex(int line) const
{
    for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs) {
        if (paragraph.index == line)
            return paragraph;
    }
    return std::nullopt;
}

// The bottom edge is exclusive, so a point on the border of two lines belongs to the lower one.
// With clamp, points above or below the displayed lines go to the first or last of them.
std::optional<CodeLineRenderParagraph> CodeFieldLayout::findDisplayParagraph(QPointF content,
                                                                             bool clamp) const
{
    for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs) {
        if (paragraph.top() <= content.y() && content.y() < paragraph.bottom())
            return paragraph;
    }
    if (clamp && !m_displayParagraphs.isEmpty()) {
        if (content.y() <= m_displayParagraphs.first().bottom())
            return m_displayParagraphs.first();
        if (content.y() >= m_displayParagraphs.last().top())
            return m_displayParagraphs.last();
    }
    return std::nullopt;
}

std::optional<QPointF>
CodeFieldLayout::laidOutViewportOffset(const CodeLinePosition& position) const
{
    const auto paragraph = findDisplayParagraphByLineIndex(position.index);
    if (!paragraph)
        return std::nullopt;
    const auto offset = paragraph->getOffset(position.textPosition());
    if (!offset)
        return std::nullopt;
    // From paragraph to content to viewport: (40, 20) in a paragraph at (8, 130), scrolled by (0,
    // 100), gives (48, 50).
    return *offset + paragraph->offset - m_field.m_scroller.paintOffset();
}

std::optional<QPointF>
CodeFieldLayout::calculateTextPositionViewportOffset(const CodeLinePosition& position)
{
    ensureLayout();
    return laidOutViewportOffset(position);
}

std::optional<CodeLinePosition> CodeFieldLayout::calculateTextPosition(QPointF local)
{
    ensureLayout();
    const QPointF content = local + m_field.m_scroller.paintOffset();
    const auto paragraph = findDisplayParagraph(content, true);
    if (!paragraph)
        return std::nullopt;
    // Under the last line of the text is past its end, whatever the column.
    const CodeLines& codes = m_field.codes();
    const int last = codes.length() - 1;
    if (paragraph->index == last && content.y() >= paragraph->bottom())
        return CodeLinePosition{last, int(codes[last].text().size()), TextAffinity::downstream};
    return paragraph->getPosition(content - paragraph->offset);
}

// The strip at the right is always left to the scroll bar, the one at the bottom only while there
// is a horizontal extent. An extent that is unset counts as none, NaN as one.
bool CodeFieldLayout::isValidPointer(QPointF local) const
{
    constexpr int kBand = CodeField::kScrollbarBand;
    const bool horizontalBand =
        m_maxHorizontal && (std::isnan(*m_maxHorizontal) || *m_maxHorizontal > 0);
    const double band = horizontalBand ? kBand : 0;
    const QWidget* viewport = m_field.viewport();
    return local.x() > 0 && local.x() < viewport->width() - kBand && local.y() > 0 &&
           local.y() < viewport->height() - band;
}

std::optional<CodeLineSelection> CodeFieldLayout::setPositionAt(QPointF global)
{
    const QPointF local = m_field.viewport()->mapFromGlobal(global);
    if (!isValidPointer(local))
        return std::nullopt;
    const auto position = calculateTextPosition(local);
    if (!position)
        return std::nullopt;
    return CodeLineSelection::fromPosition(*position);
}

std::optional<CodeLineRange> CodeFieldLayout::selectWord(QPointF global)
{
    const QPointF local = m_field.viewport()->mapFromGlobal(global);
    if (!isValidPointer(local))
        return std::nullopt;
    ensureLayout();
    const QPointF content = local + m_field.m_scroller.paintOffset();
    // No clamping here, unlike in calculateTextPosition: a point below the last line selects no
    // word.
    const auto paragraph = findDisplayParagraph(content, false);
    if (!paragraph)
        return std::nullopt;
    const CodeLineRange range = paragraph->getWord(content - paragraph->offset);
    if (range.start >= range.end)
        return std::nullopt;
    return range;
}

std::optional<CodeLineSelection>
CodeFieldLayout::extendPositionTo(bool dragging, const std::optional<CodeLineSelection>& anchor,
                                  const CodeLineSelection& current, QPointF global)
{
    const QWidget* viewport = m_field.viewport();
    QPointF local = viewport->mapFromGlobal(global);
    // A drag may leave the viewport and still extend the selection; any other extension must start
    // on the text area.
    if (!dragging && !isValidPointer(local))
        return std::nullopt;
    const double half = m_preferredLineHeight / 2;
    local.setX(qBound(0.0, local.x(), double(viewport->width())));
    // Keeps the point half a row inside: for rows of 20 and a height of 300, y stays within 10 to
    // 290. The qMax keeps the upper bound from falling below the lower one in a viewport shorter
    // than a row.
    local.setY(qBound(half, local.y(), qMax(half, viewport->height() - half)));
    const auto position = calculateTextPosition(local);
    if (!position)
        return std::nullopt;
    if (!anchor)
        return current.withExtent(*position);
    // The anchor stays selected whichever way the pointer goes. For an anchor over columns 5 to 9,
    // column 2 selects from 9 back to 2, column 7 gives the anchor itself and column 14 selects
    // from 5 to 14.
    const CodeLinePosition start = anchor->start();
    const CodeLinePosition end = anchor->end();
    const bool beforeStart = position->index < start.index ||
                             (position->index == start.index && position->offset < start.offset);
    if (beforeStart)
        return CodeLineSelection::fromPositions(end, *position);
    const bool notAfterEnd = end.index > position->index ||
                             (end.index == position->index && end.offset >= position->offset);
    if (notAfterEnd)
        return *anchor;
    return CodeLineSelection::fromPositions(start, *position);
}

// Lets the caret step onto a line just outside the viewport by building its paragraph on demand.
// That paragraph is not added to the displayed ones, nor is its row count cached.
std::shared_ptr<const CodeParagraph> CodeFieldLayout::paragraphForLine(int line)
{
    if (const auto displayed = findDisplayParagraphByLineIndex(line))
        return displayed->paragraph;
    CodeHighlighter* highlighter = m_field.m_highlighter;
    const CodeLines& codes = m_field.codes();
    if (!highlighter || line < 0 || line >= codes.length())
        return nullptr;
    return highlighter->build(line, codes.at(line), m_field.textStyle(), wrapWidth());
}

std::optional<CodeLinePosition> CodeFieldLayout::getDownPosition(const CodeLinePosition& position)
{
    ensureLayout();
    const auto paragraph = findDisplayParagraphByLineIndex(position.index);
    if (!paragraph)
        return std::nullopt;
    const auto offset = paragraph->getOffset(position.textPosition());
    if (!offset)
        return std::nullopt;
    const double h = paragraph->preferredLineHeight();
    // On the last row the caret goes to the first row of the next line at the same x. With three
    // rows of 20, that is from y 40 on.
    if (offset->y() >= (paragraph->lineCount() - 1) * h) {
        const int next = position.index + 1;
        if (next >= m_field.codes().length())
            return std::nullopt;
        const auto below = paragraphForLine(next);
        if (!below)
            return std::nullopt;
        const TextPosition found = below->getPosition(QPointF(offset->x(), 0));
        return CodeLinePosition{next, found.offset, found.affinity};
    }
    return paragraph->getPosition(*offset + QPointF(0, h));
}

std::optional<CodeLinePosition> CodeFieldLayout::getUpPosition(const CodeLinePosition& position)
{
    ensureLayout();
    const auto paragraph = findDisplayParagraphByLineIndex(position.index);
    if (!paragraph)
        return std::nullopt;
    const auto offset = paragraph->getOffset(position.textPosition());
    if (!offset)
        return std::nullopt;
    const double h = paragraph->preferredLineHeight();
    if (offset->y() > 0)
        return paragraph->getPosition(*offset - QPointF(0, h));
    const int previous = position.index - 1;
    if (previous < 0)
        return std::nullopt;
    const auto above = paragraphForLine(previous);
    if (!above)
        return std::nullopt;
    // Enters the line above on its last row: y is 40 if it has three rows of 20.
    const TextPosition found =
        above->getPosition(QPointF(offset->x(), (above->lineCount() - 1) * h));
    return CodeLinePosition{previous, found.offset, found.affinity};
}

} // namespace mirt::engine
