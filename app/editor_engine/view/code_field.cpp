#include "editor_engine/view/code_field.h"

#include "editor_engine/model/code_editor_key.h"
#include "editor_engine/view/code_floating_cursor_controller.h"
#include "editor_engine/view/code_highlighter.h"
#include "platform/frame_scheduler.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QtMath>
#include <cmath>
#include <limits>

namespace mirt::engine {

CodeField::CodeField(CodeHighlighter* highlighter, QWidget* parent)
    : QAbstractScrollArea(parent), m_highlighter(highlighter),
      m_scheduler(new mirt::platform::FrameScheduler(viewport(), this))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // Touch screens get the touch gestures; accepting the events keeps Qt from also
    // synthesising mouse events from them.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, true);
    // The vertical extent is never below one pixel, so the bar is always there.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextStyle(CodeTextStyle{font(), 0, palette().color(QPalette::Text)});
}

CodeField::~CodeField()
{
    setFloatingCursorController(nullptr);
    if (m_editorKey && m_editorKey->field() == this)
        m_editorKey->setField(nullptr);
}

void CodeField::setEditorKey(std::shared_ptr<CodeEditorKey> key)
{
    if (m_editorKey && m_editorKey->field() == this)
        m_editorKey->setField(nullptr);
    m_editorKey = std::move(key);
    if (m_editorKey)
        m_editorKey->setField(this);
}

void CodeField::setHighlighter(CodeHighlighter* highlighter)
{
    if (m_highlighter == highlighter)
        return;
    m_highlighter = highlighter;
    markNeedsLayout();
}

void CodeField::setCodes(const CodeLines& codes)
{
    if (codes == m_codes)
        return;
    const bool cacheValid = m_lineHeightCache.unitHeight() > 0 &&
                            m_lineHeightCache.unitHeight() == m_preferredLineHeight;
    if (cacheValid && m_lineHeightCache.length() == m_codes.length())
        m_lineHeightCache.reconcile(m_codes, codes);
    m_codes = codes;
    markNeedsLayout();
}

void CodeField::setSelection(const CodeLineSelection& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    markNeedsLayout();
}

void CodeField::setHighlightSelections(const QList<CodeLineSelection>& selections)
{
    if (selections == m_highlightSelections)
        return;
    m_highlightSelections = selections;
    viewport()->update();
}

void CodeField::setTextStyle(const CodeTextStyle& style)
{
    if (style == m_textStyle && m_preferredLineHeight > 0)
        return;
    const bool paintOnly = m_preferredLineHeight > 0 && style.layoutEquals(m_textStyle);
    m_textStyle = style;
    if (paintOnly) {
        repaint();
        return;
    }
    m_preferredLineHeight = CodeParagraphProvider::measureLineHeight(style);
    m_lineHeightCache.invalidate();
    verticalScrollBar()->setSingleStep(int(m_preferredLineHeight));
    horizontalScrollBar()->setSingleStep(int(m_preferredLineHeight));
    markNeedsLayout();
}

void CodeField::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    repaint();
}

void CodeField::setWordWrap(bool wordWrap)
{
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    setHorizontalScrollBarPolicy(wordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (wordWrap) {
        horizontalScrollBar()->setValue(0);
        m_maxHorizontal.reset();
    }
    markNeedsLayout();
}

void CodeField::setPadding(const QMargins& padding)
{
    if (padding == m_padding)
        return;
    const int pixels = verticalPixels();
    if (pixels > 0)
        jumpVertical(qMax(0, pixels + padding.top() - m_padding.top()));
    m_padding = padding;
    markNeedsLayout();
}

void CodeField::setColors(const QColor& selection, const QColor& highlight, const QColor& cursor)
{
    if (selection == m_selectionColor && highlight == m_highlightColor && cursor == m_cursorColor)
        return;
    m_selectionColor = selection;
    m_highlightColor = highlight;
    m_cursorColor = cursor;
    viewport()->update();
}

void CodeField::setBackgroundColor(const std::optional<QColor>& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    viewport()->update();
}

void CodeField::setCursorVisible(bool visible)
{
    if (visible == m_cursorVisible)
        return;
    m_cursorVisible = visible;
    // Only the caret's own rectangle is drawn again; the text stays as it is.
    if (const auto paragraph = findDisplayParagraphByLineIndex(m_selection.extentIndex)) {
        if (const auto offset = paragraph->getOffset(m_selection.extent().textPosition())) {
            const QPointF local = *offset + paragraph->offset - paintOffset();
            viewport()->update(QRectF(local.x() - kCursorWidth, local.y(), kCursorWidth * 2,
                                      m_preferredLineHeight)
                                   .toAlignedRect());
        }
    }
}

void CodeField::setCaretOnlyWhenCollapsed(bool onlyCollapsed)
{
    if (onlyCollapsed == m_caretOnlyWhenCollapsed)
        return;
    m_caretOnlyWhenCollapsed = onlyCollapsed;
    viewport()->update();
}

void CodeField::setFloatingCursorController(CodeFloatingCursorController* controller)
{
    if (controller == m_floatingController)
        return;
    if (m_floatingController && m_floatingListener)
        m_floatingController->removeListener(m_floatingListener);
    m_floatingController = controller;
    m_floatingListener.reset();
    if (m_floatingController) {
        m_floatingListener = makeListener([this] { onFloatingCursorChanged(); });
        m_floatingController->addListener(m_floatingListener);
    }
    onFloatingCursorChanged();
}

void CodeField::onFloatingCursorChanged()
{
    const CodeFloatingCursorState state =
        m_floatingController ? m_floatingController->value() : CodeFloatingCursorState{};
    if (state == m_floatingState)
        return;
    // Only the old and the new caret rectangles are drawn again; the text stays as it is.
    const QRectF dirty = floatingCursorDirtyRect(m_floatingState) | floatingCursorDirtyRect(state);
    m_floatingState = state;
    if (!dirty.isEmpty())
        viewport()->update(dirty.toAlignedRect());
}

void CodeField::updateHandleLeaders()
{
    const double W = viewport()->width();
    const double H = viewport()->height();
    const double h = m_preferredLineHeight;
    const QPointF origin = viewport()->pos();
    const auto localOffset = [this](const CodeLinePosition& position) -> std::optional<QPointF> {
        const auto paragraph = findDisplayParagraphByLineIndex(position.index);
        if (!paragraph)
            return std::nullopt;
        const auto offset = paragraph->getOffset(position.textPosition());
        if (!offset)
            return std::nullopt;
        return *offset + paragraph->offset - paintOffset();
    };
    const auto leader = [&](const std::optional<QPointF>& offset) -> std::optional<QPointF> {
        if (!offset)
            return std::nullopt;
        return QPointF(qBound(0.0, offset->x(), W), qBound(0.0, offset->y(), H) + h) + origin;
    };
    const auto start = localOffset(m_selection.start());
    const auto end = localOffset(m_selection.end());
    const QRectF bounds = QRectF(0, 0, W, H).adjusted(-0.5, -0.5, 0.5, 0.5);
    const bool startVisible = start && bounds.contains(*start);
    const bool endVisible =
        end && bounds.contains(end->y() >= 0 ? *end + QPointF(0, h) : *end);
    const auto startLeader = leader(start);
    const auto endLeader = leader(end);
    if (startLeader == m_startLeader && endLeader == m_endLeader &&
        startVisible == m_startHandleVisible && endVisible == m_endHandleVisible)
        return;
    m_startLeader = startLeader;
    m_endLeader = endLeader;
    m_startHandleVisible = startVisible;
    m_endHandleVisible = endVisible;
    m_handleNotifier.notifyListeners();
}

QRectF CodeField::floatingCursorDirtyRect(const CodeFloatingCursorState& state) const
{
    // The shadow reaches a few pixels beyond the caret.
    constexpr double kShadow = 8;
    QRectF dirty;
    for (const auto& offset : {state.floatingCursorOffset, state.previewCursorOffset}) {
        if (!offset)
            continue;
        dirty |= QRectF(offset->x() - 1, offset->y(), kCursorWidth, m_preferredLineHeight)
                     .adjusted(-kShadow, -kShadow, kShadow, kShadow);
    }
    return dirty;
}

void CodeField::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    viewport()->update();
}

void CodeField::setOnRenderParagraphsChanged(ParagraphsCallback callback)
{
    m_onRenderParagraphsChanged = std::move(callback);
}

void CodeField::setGutter(QWidget* gutter, int separatorWidth)
{
    m_gutter = gutter;
    m_separatorWidth = separatorWidth;
    if (m_gutter)
        m_gutter->setParent(this);
    updateGutterGeometry();
}

void CodeField::updateGutterGeometry()
{
    const int gutterWidth = m_gutter ? m_gutter->sizeHint().width() : 0;
    setViewportMargins(gutterWidth + (m_gutter ? m_separatorWidth : 0), 0, 0, 0);
    if (m_gutter) {
        const QRect area = viewport()->geometry();
        m_gutter->setGeometry(area.left() - gutterWidth - m_separatorWidth, area.top(),
                              gutterWidth, area.height());
        m_gutter->show();
    }
}

void CodeField::repaint()
{
    m_chunkIndicators.clear();
    viewport()->update();
}

void CodeField::markNeedsLayout()
{
    if (m_inLayout)
        return;
    m_needsLayout = true;
    repaint();
    m_scheduler->scheduleFrame();
}

void CodeField::ensureLayout()
{
    if (m_needsLayout && !m_inLayout)
        performLayout();
}

void CodeField::flushFrame()
{
    ensureLayout();
    m_scheduler->flush();
}

double CodeField::wrapWidth() const
{
    if (!m_wordWrap)
        return std::numeric_limits<double>::infinity();
    return qMax(0, viewport()->width() - m_padding.left() - m_padding.right());
}

QPointF CodeField::paintOffset() const
{
    return {m_wordWrap ? 0.0 : double(horizontalPixels()), double(verticalPixels())};
}

int CodeField::verticalPixels() const
{
    return verticalScrollBar()->value();
}

int CodeField::horizontalPixels() const
{
    return horizontalScrollBar()->value();
}

void CodeField::jumpVertical(double pixels)
{
    QScrollBar* bar = verticalScrollBar();
    const int target = qRound(pixels);
    // A jump beyond the known range widens it; the next layout corrects it.
    if (target > bar->maximum())
        bar->setMaximum(target);
    bar->setValue(target);
}

void CodeField::jumpHorizontal(double pixels)
{
    if (m_wordWrap)
        return;
    QScrollBar* bar = horizontalScrollBar();
    const int target = qRound(pixels);
    if (target > bar->maximum())
        bar->setMaximum(target);
    bar->setValue(target);
}

int CodeField::lineHeightStartIndex(double pixels) const
{
    if (m_codes.isEmpty())
        return 0;
    const double y = pixels - m_padding.top();
    if (y <= 0)
        return 0;
    return qMin(m_lineHeightCache.indexAtOffset(y), m_codes.length() - 1);
}

bool CodeField::buildDisplayParagraphs(int start)
{
    m_displayParagraphs.clear();
    if (!m_highlighter)
        return false;
    const double width = wrapWidth();
    const double bottom = verticalPixels() + viewport()->height();
    double y = m_lineHeightCache.offsetOf(start);
    const int count = m_codes.length();
    auto it = m_codes.iteratorAt(start);
    for (int i = start; i < count; ++i, ++it) {
        const CodeLine& line = *it;
        auto paragraph = m_highlighter->build(i, line, m_textStyle, width);
        m_lineHeightCache.setCount(i, paragraph->lineCount());
        m_displayParagraphs.append(
            {i, paragraph, QPointF(m_padding.left(), m_padding.top() + y), line.hasChunks()});
        y += paragraph->lineCount() * paragraph->preferredLineHeight();
        if (m_padding.top() + y >= bottom)
            break;
    }
    return !m_displayParagraphs.isEmpty();
}

void CodeField::performLayout()
{
    m_inLayout = true;
    m_needsLayout = false;
    ++m_layoutCount;
    const double height = viewport()->height();
    const double width = viewport()->width();
    const double wrap = wrapWidth();
    const int count = m_codes.length();
    const bool cacheValid = m_lineHeightCache.unitHeight() > 0 &&
                            m_lineHeightCache.unitHeight() == m_preferredLineHeight &&
                            m_lineHeightCache.wrapWidth() == wrap &&
                            m_lineHeightCache.length() == count;
    if (!cacheValid)
        m_lineHeightCache.resetAll(count, m_preferredLineHeight, wrap);

    bool laidOut = false;
    for (int attempt = 0; attempt <= kMaxLayoutAttempts; ++attempt) {
        const int start = lineHeightStartIndex(verticalPixels());
        bool built = buildDisplayParagraphs(start);
        if (!built && count > 0 && attempt < kMaxLayoutAttempts)
            built = buildDisplayParagraphs(0);
        if (!built)
            break;
        laidOut = true;

        const double maxVertical =
            qMax(1.0, m_padding.top() + m_lineHeightCache.totalUnits() *
                                            m_lineHeightCache.unitHeight() +
                          m_padding.bottom() - height);
        m_maxVertical = maxVertical;
        QScrollBar* vertical = verticalScrollBar();
        vertical->setRange(0, qCeil(maxVertical));
        vertical->setPageStep(qMax(1, int(height)));
        if (vertical->value() > maxVertical)
            vertical->setValue(qFloor(maxVertical));

        if (!m_wordWrap) {
            double widest = 0;
            for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs)
                widest = qMax(widest, paragraph.width());
            const double maxHorizontal =
                qMax(0.0, widest + m_padding.left() + m_padding.right() - width);
            m_maxHorizontal = maxHorizontal;
            QScrollBar* horizontal = horizontalScrollBar();
            horizontal->setRange(0, qCeil(maxHorizontal));
            horizontal->setPageStep(qMax(1, int(width)));
        }

        const bool moved = lineHeightStartIndex(verticalPixels()) != start;
        const bool gap = m_displayParagraphs.first().top() > verticalPixels() + m_padding.top();
        if (attempt < kMaxLayoutAttempts && (moved || gap))
            continue;
        break;
    }
    m_inLayout = false;
    updateHandleLeaders();
    if (!laidOut)
        return;
    if (m_onRenderParagraphsChanged) {
        QList<CodeLineRenderParagraph> report;
        report.reserve(m_displayParagraphs.size());
        const QPointF offset = paintOffset();
        for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs)
            report.append(paragraph.copyWith(paragraph.offset - offset));
        m_onRenderParagraphsChanged(report);
    }
}

std::optional<CodeLineRenderParagraph> CodeField::findDisplayParagraphByLineIndex(int line) const
{
    for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs) {
        if (paragraph.index == line)
            return paragraph;
    }
    return std::nullopt;
}

std::optional<CodeLineRenderParagraph> CodeField::findDisplayParagraph(QPointF content,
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
CodeField::calculateTextPositionViewportOffset(const CodeLinePosition& position)
{
    ensureLayout();
    const auto paragraph = findDisplayParagraphByLineIndex(position.index);
    if (!paragraph)
        return std::nullopt;
    const auto offset = paragraph->getOffset(position.textPosition());
    if (!offset)
        return std::nullopt;
    return *offset + paragraph->offset - paintOffset();
}

std::optional<QPointF> CodeField::calculateTextPositionScreenOffset(const CodeLinePosition& position,
                                                                   bool bottom)
{
    auto local = calculateTextPositionViewportOffset(position);
    if (!local)
        return std::nullopt;
    if (bottom)
        local->ry() += m_preferredLineHeight;
    return viewport()->mapToGlobal(*local);
}

std::optional<QRectF> CodeField::caretRect(const CodeLinePosition& position)
{
    const auto local = calculateTextPositionViewportOffset(position);
    if (!local)
        return std::nullopt;
    return QRectF(*local + viewport()->pos(), QSizeF(kCursorWidth, m_preferredLineHeight));
}

std::optional<CodeLinePosition> CodeField::calculateTextPosition(QPointF local)
{
    ensureLayout();
    const QPointF content = local + paintOffset();
    const auto paragraph = findDisplayParagraph(content, true);
    if (!paragraph)
        return std::nullopt;
    // Under the last line of the text is past its end, whatever the column.
    const int last = m_codes.length() - 1;
    if (paragraph->index == last && content.y() >= paragraph->bottom())
        return CodeLinePosition{last, int(m_codes[last].text().size()), TextAffinity::downstream};
    return paragraph->getPosition(content - paragraph->offset);
}

bool CodeField::isValidPointer(QPointF local) const
{
    const bool horizontalBand =
        m_maxHorizontal && (std::isnan(*m_maxHorizontal) || *m_maxHorizontal > 0);
    const double band = horizontalBand ? kScrollbarBand : 0;
    return local.x() > 0 && local.x() < viewport()->width() - kScrollbarBand && local.y() > 0 &&
           local.y() < viewport()->height() - band;
}

bool CodeField::isValidPointer2(QPointF global) const
{
    return isValidPointer(viewport()->mapFromGlobal(global));
}

std::optional<CodeLineSelection> CodeField::setPositionAt(QPointF global)
{
    const QPointF local = viewport()->mapFromGlobal(global);
    if (!isValidPointer(local))
        return std::nullopt;
    const auto position = calculateTextPosition(local);
    if (!position)
        return std::nullopt;
    return CodeLineSelection::fromPosition(*position);
}

std::optional<CodeLineRange> CodeField::selectWord(QPointF global)
{
    const QPointF local = viewport()->mapFromGlobal(global);
    if (!isValidPointer(local))
        return std::nullopt;
    ensureLayout();
    const QPointF content = local + paintOffset();
    const auto paragraph = findDisplayParagraph(content, false);
    if (!paragraph)
        return std::nullopt;
    const CodeLineRange range = paragraph->getWord(content - paragraph->offset);
    if (range.start >= range.end)
        return std::nullopt;
    return range;
}

int CodeField::chunkIndicatorHitIndex(QPointF global)
{
    const QPointF local = viewport()->mapFromGlobal(global);
    if (!isValidPointer(local))
        return -1;
    for (const ChunkIndicator& indicator : m_chunkIndicators) {
        if (indicator.folded && indicator.rect.contains(local))
            return indicator.index;
    }
    return -1;
}

std::optional<CodeLineSelection>
CodeField::extendPositionTo(bool dragging, const std::optional<CodeLineSelection>& anchor,
                            const CodeLineSelection& current, QPointF global)
{
    QPointF local = viewport()->mapFromGlobal(global);
    if (!dragging && !isValidPointer(local))
        return std::nullopt;
    const double half = m_preferredLineHeight / 2;
    local.setX(qBound(0.0, local.x(), double(viewport()->width())));
    local.setY(qBound(half, local.y(), qMax(half, viewport()->height() - half)));
    const auto position = calculateTextPosition(local);
    if (!position)
        return std::nullopt;
    if (!anchor)
        return current.withExtent(*position);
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

std::shared_ptr<const CodeParagraph> CodeField::paragraphForLine(int line)
{
    if (const auto displayed = findDisplayParagraphByLineIndex(line))
        return displayed->paragraph;
    if (!m_highlighter || line < 0 || line >= m_codes.length())
        return nullptr;
    return m_highlighter->build(line, m_codes.at(line), m_textStyle, wrapWidth());
}

std::optional<CodeLinePosition> CodeField::getDownPosition(const CodeLinePosition& position)
{
    ensureLayout();
    const auto paragraph = findDisplayParagraphByLineIndex(position.index);
    if (!paragraph)
        return std::nullopt;
    const auto offset = paragraph->getOffset(position.textPosition());
    if (!offset)
        return std::nullopt;
    const double h = paragraph->preferredLineHeight();
    if (offset->y() >= (paragraph->lineCount() - 1) * h) {
        const int next = position.index + 1;
        if (next >= m_codes.length())
            return std::nullopt;
        const auto below = paragraphForLine(next);
        if (!below)
            return std::nullopt;
        const TextPosition found = below->getPosition(QPointF(offset->x(), 0));
        return CodeLinePosition{next, found.offset, found.affinity};
    }
    return paragraph->getPosition(*offset + QPointF(0, h));
}

std::optional<CodeLinePosition> CodeField::getUpPosition(const CodeLinePosition& position)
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
    const TextPosition found =
        above->getPosition(QPointF(offset->x(), (above->lineCount() - 1) * h));
    return CodeLinePosition{previous, found.offset, found.affinity};
}

bool CodeField::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && m_eventHandler) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_eventHandler->shortcutOverride(key)) {
            key->accept();
            return true;
        }
    }
    const bool handled = QAbstractScrollArea::event(event);
    // The gutter asks for a new width when the digit count of the line count changes.
    if (event->type() == QEvent::LayoutRequest)
        updateGutterGeometry();
    return handled;
}

bool CodeField::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_eventHandler) {
            m_eventHandler->touch(static_cast<QTouchEvent*>(event));
            event->accept();
            return true;
        }
        break;
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool CodeField::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab belong to the editor's own bindings when it has them.
    if (m_eventHandler)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void CodeField::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateGutterGeometry();
    markNeedsLayout();
}

void CodeField::scrollContentsBy(int, int dy)
{
    if (m_inLayout)
        return;
    // A vertical scroll builds a new window of lines; a horizontal one only moves them.
    if (dy != 0) {
        markNeedsLayout();
    } else {
        repaint();
        updateHandleLeaders();
    }
}

void CodeField::keyPressEvent(QKeyEvent* event)
{
    if (m_eventHandler) {
        m_eventHandler->keyPress(event);
        paintIfFrameOverdue();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CodeField::inputMethodEvent(QInputMethodEvent* event)
{
    if (m_eventHandler && !m_readOnly) {
        m_eventHandler->inputMethod(event);
        event->accept();
        paintIfFrameOverdue();
        return;
    }
    QAbstractScrollArea::inputMethodEvent(event);
}

namespace {

// Two frames at 60 Hz: well under the 100 ms a burst of keys may leave the field without a new
// frame, with room for the key that runs over it, the frame itself and a loaded machine.
constexpr int kFrameOwedAfterMs = 32;

} // namespace

void CodeField::paintIfFrameOverdue()
{
    // Queued keys are all handled before the frame that was asked for after the first one, so
    // a long burst would show nothing until its end: paint in between once a frame is owed.
    if (!m_unpaintedSince.isValid())
        m_unpaintedSince.start();
    else if (m_unpaintedSince.elapsed() >= kFrameOwedAfterMs && isVisible())
        viewport()->repaint();
}

QVariant CodeField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (m_eventHandler) {
        const QVariant answer = m_eventHandler->inputMethodQuery(query);
        if (answer.isValid())
            return answer;
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

void CodeField::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_eventHandler)
        m_eventHandler->focusChanged(true);
    repaint();
}

void CodeField::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (m_eventHandler)
        m_eventHandler->focusChanged(false);
    repaint();
}

void CodeField::mousePressEvent(QMouseEvent* event)
{
    if (m_eventHandler)
        m_eventHandler->mousePress(event);
    event->accept();
}

void CodeField::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The gestures measure double clicks themselves; the second press is a press.
    mousePressEvent(event);
}

void CodeField::mouseMoveEvent(QMouseEvent* event)
{
    updateMouseCursor(event->position());
    if (m_eventHandler)
        m_eventHandler->mouseMove(event);
    event->accept();
}

void CodeField::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_eventHandler)
        m_eventHandler->mouseRelease(event);
    event->accept();
}

void CodeField::updateMouseCursor(QPointF local)
{
    bool overFold = false;
    for (const ChunkIndicator& indicator : m_chunkIndicators) {
        if (indicator.folded && indicator.rect.contains(local)) {
            overFold = true;
            break;
        }
    }
    viewport()->setCursor(overFold ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void CodeField::later(std::function<void()> step)
{
    QPointer<CodeField> guard(this);
    m_scheduler->addPostFrameCallback([guard, step = std::move(step)] {
        if (guard)
            step();
    });
}

void CodeField::paintEvent(QPaintEvent*)
{
    m_unpaintedSince.invalidate();
    ensureLayout();
    QPainter painter(viewport());
    if (m_backgroundColor)
        painter.fillRect(viewport()->rect(), *m_backgroundColor);
    paintSelections(painter, {m_selection}, m_selectionColor);
    paintSelections(painter, m_highlightSelections, m_highlightColor);
    paintText(painter);
    paintHint(painter);
    paintCaret(painter);
    paintFloatingCursor(painter);
}

void CodeField::paintSelections(QPainter& painter, const QList<CodeLineSelection>& selections,
                                const QColor& color) const
{
    if (!color.isValid() || color.alpha() == 0 || m_displayParagraphs.isEmpty())
        return;
    const QPointF scroll = paintOffset();
    for (const CodeLineSelection& selection : selections) {
        if (selection.isCollapsed())
            continue;
        const CodeLinePosition start = selection.start();
        const CodeLinePosition end = selection.end();
        for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs) {
            if (paragraph.index < start.index || paragraph.index > end.index)
                continue;
            const int from = paragraph.index == start.index ? start.offset : 0;
            const int to = paragraph.index == end.index ? end.offset : paragraph.length();
            QList<QRectF> rects;
            if (from == to) {
                if (const auto offset = paragraph.getOffset({from, TextAffinity::downstream}))
                    rects.append(QRectF(*offset, QSizeF(0, paragraph.preferredLineHeight())));
            } else {
                rects = paragraph.getRangeRects(from, to);
            }
            for (int i = 0; i < rects.size(); ++i) {
                QRectF rect = rects[i];
                if (i == rects.size() - 1 && paragraph.index < end.index)
                    rect.setRight(rect.right() + 5);
                else if (rect.left() >= rect.right() || rect.top() >= rect.bottom())
                    continue;
                painter.fillRect(rect.translated(paragraph.offset - scroll), color);
            }
        }
    }
}

void CodeField::paintText(QPainter& painter)
{
    m_chunkIndicators.clear();
    if (m_displayParagraphs.isEmpty())
        return;
    painter.save();
    painter.setClipRect(viewport()->rect());
    painter.setPen(m_textStyle.color.value_or(palette().color(QPalette::Text)));
    const QPointF scroll = paintOffset();
    const double h = m_preferredLineHeight;
    for (const CodeLineRenderParagraph& paragraph : m_displayParagraphs) {
        const QPointF at = paragraph.offset - scroll;
        paragraph.paragraph->draw(&painter, at);
        if (!paragraph.folded || !m_textStyle.color)
            continue;
        QColor dots = *m_textStyle.color;
        dots.setAlpha(128);
        if (dots == QColor(Qt::transparent))
            continue;
        const auto end = paragraph.getOffset({paragraph.length(), TextAffinity::downstream});
        if (!end)
            continue;
        const QPointF e = at + *end;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dots);
        for (const double dx : {3.0, 6.0, 9.0})
            painter.drawEllipse(e + QPointF(dx, h / 2 + 1), 1.0, 1.0);
        painter.restore();
        m_chunkIndicators.append({QRectF(e.x() + 2, e.y(), 10, h), paragraph.index, true});
    }
    painter.restore();
}

void CodeField::paintCaret(QPainter& painter) const
{
    if (!m_cursorVisible || !m_cursorColor.isValid() || m_cursorColor.alpha() == 0)
        return;
    if (m_caretOnlyWhenCollapsed && !m_selection.isCollapsed())
        return;
    const CodeLinePosition position = m_selection.extent();
    const auto paragraph = findDisplayParagraphByLineIndex(position.index);
    if (!paragraph)
        return;
    const auto offset = paragraph->getOffset(position.textPosition());
    if (!offset)
        return;
    const QPointF p = *offset + paragraph->offset - paintOffset();
    const double height = m_preferredLineHeight;
    if (p.x() + kCursorWidth < 0 || p.x() >= viewport()->width() || p.y() + height < 0 ||
        p.y() >= viewport()->height())
        return;
    QPainterPath caret;
    caret.addRoundedRect(QRectF(p.x() - 1, p.y(), kCursorWidth, height), 1, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(caret, m_cursorColor);
    painter.restore();
}

void CodeField::paintFloatingCursor(QPainter& painter) const
{
    const auto& floating = m_floatingState.floatingCursorOffset;
    if (!floating || !m_cursorColor.isValid() || m_cursorColor.alpha() == 0)
        return;
    const double height = m_preferredLineHeight;
    const auto shape = [height](QPointF at) {
        QPainterPath path;
        path.addRoundedRect(QRectF(at.x() - 1, at.y(), kCursorWidth, height), 1, 1);
        return path;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft shadow of elevation 4: rings widening and fading, shifted down a little.
    const QPainterPath caret = shape(*floating);
    for (int ring = 4; ring >= 1; --ring) {
        QPainterPath halo;
        halo.addRoundedRect(caret.boundingRect()
                                .translated(0, 2)
                                .adjusted(-ring, -ring * 0.5, ring, ring),
                            1 + ring, 1 + ring);
        painter.fillPath(halo, QColor(0, 0, 0, 18));
    }
    painter.fillPath(caret, m_cursorColor);
    if (const auto& preview = m_floatingState.previewCursorOffset) {
        QColor faded = m_cursorColor;
        faded.setAlpha(150);
        painter.fillPath(shape(*preview), faded);
    }
    painter.restore();
}

void CodeField::paintHint(QPainter& painter) const
{
    if (m_hint.isEmpty() || m_codes.length() != 1 || !m_codes.first().text().isEmpty() ||
        m_codes.first().hasChunks())
        return;
    painter.save();
    painter.setFont(m_textStyle.font);
    painter.setPen(m_textStyle.color.value_or(palette().color(QPalette::Text)));
    const QRectF area = QRectF(viewport()->rect()).marginsRemoved(QMarginsF(m_padding));
    painter.drawText(QRectF(area.topLeft(), QSizeF(area.width(), m_preferredLineHeight)),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_hint);
    painter.restore();
}

} // namespace mirt::engine
