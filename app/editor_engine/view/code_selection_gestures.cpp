/*
 * Turns mouse and touch events into caret moves, selections and scrolling of a CodeField. A mouse
 * press goes to tapDown, moves past a small slop extend the selection, and the release goes to
 * tapUp; a finger becomes a tap, a pan or a long press depending on whether it lifts, moves or
 * rests first. Both paths share the last tap for spotting double taps, and m_dragPosition, whose
 * presence keeps the auto-scroll steps running. New selections reach the controller through
 * applySelection. Points passed between the handlers are global; the viewport checks in mousePress
 * use the event's local position.
 */
#include "editor_engine/view/code_selection_gestures.h"

#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_selection_overlay_controller.h"

#include <QGuiApplication>
#include <QScrollBar>
#include <QStyleHints>
#include <QTouchEvent>

#include <QLineF>
#include <QMouseEvent>
#include <QPointer>

namespace mirt::engine {

CodeSelectionGestures::CodeSelectionGestures(CodeField* field,
                                             CodeLineEditingController* controller)
    : m_field(field), m_controller(controller)
{
    // Armed by touchDown; a pan, a lift or a cancel stops it before it fires.
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.callOnTimeout([this] { longPressTimeout(); });
}

void CodeSelectionGestures::mousePress(const QMouseEvent& event)
{
    const QPointF global = event.globalPosition();
    if (event.button() == Qt::RightButton) {
        // The selection stays; a composition ends. The desktop shows no toolbar of its own.
        m_pendingCollapse = false;
        if (m_field->viewport()->rect().contains(event.position().toPoint())) {
            if (m_controller->isComposing())
                m_controller->clearComposing();
            if (m_desktopOverlay)
                m_desktopOverlay->showToolbar(global);
        }
        return;
    }
    if (event.button() != Qt::LeftButton)
        return;
    // The mouse took over from a finger: touch handles go.
    if (m_touchOverlay) {
        m_touchOverlay->hideHandle();
        m_touchOverlay->hideToolbar();
    }
    m_leftPressed = true;
    m_pressPosition = global;
    // Decided once at the press and kept until release, so a press on an invalid spot never turns
    // into a drag, wherever the pointer goes.
    m_pointerValid = m_field->layout().isValidPointer(event.position());
    if (m_ensureInput) {
        QPointer<CodeField> guard(m_field);
        // Runs after the current event has been handled; with m_field as context the call is
        // dropped if the field is destroyed first.
        QTimer::singleShot(0, m_field, [this, guard] {
            if (guard && m_ensureInput)
                m_ensureInput();
        });
    }
    tapDown(global, qint64(event.timestamp()), event.modifiers().testFlag(Qt::ShiftModifier));
}

void CodeSelectionGestures::mouseMove(const QMouseEvent& event)
{
    if (!m_leftPressed || !(event.buttons() & Qt::LeftButton))
        return;
    const QPointF global = event.globalPosition();
    if (!m_dragging) {
        if (QLineF(m_pressPosition, global).length() < kDragSlop || !m_pointerValid)
            return;
        // Must be set before scheduleAutoScroll, which copies it: a step scheduled without a
        // position ends the loop at once.
        m_dragPosition = m_pressPosition;
        m_dragging = true;
        scheduleAutoScroll();
    }
    if (m_pointerValid && !m_controller->isComposing()) {
        m_dragPosition = global;
        extendSelection(global, Cause::drag);
    }
}

void CodeSelectionGestures::mouseRelease(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    m_leftPressed = false;
    m_pointerValid = false;
    const bool wasDrag = m_dragging;
    // tapUp collapses a selection only when no drag position exists, so it has to run before the
    // reset below.
    tapUp(event.globalPosition());
    m_dragPosition.reset();
    m_dragging = false;
    if (!wasDrag && m_ensureInput)
        m_ensureInput();
}

void CodeSelectionGestures::touch(const QTouchEvent& event)
{
    const auto& points = event.points();
    if (event.type() == QEvent::TouchCancel) {
        touchCancel();
        return;
    }
    // One finger selects; a second one is not ours.
    const QEventPoint* point = nullptr;
    for (const QEventPoint& each : points) {
        if (!m_touchId || each.id() == *m_touchId) {
            point = &each;
            break;
        }
    }
    if (!point)
        return;
    const QPointF global = point->globalPosition();
    // A clock set by the host replaces the event's timestamp, which is used here for double-tap
    // timing.
    const qint64 time = m_touchClock ? m_touchClock() : qint64(event.timestamp());
    switch (point->state()) {
    case QEventPoint::Pressed:
        if (m_touchId)
            return;
        m_touchId = point->id();
        touchDown(global);
        break;
    case QEventPoint::Updated: touchMove(global); break;
    case QEventPoint::Released:
        // Forgetting the finger first lets the next press be tracked.
        m_touchId.reset();
        touchUp(global, time);
        break;
    default: break;
    }
}

// The gesture is still undecided here, so a focused field keeps its selection until the finger
// lifts or the hold interval passes. Only a field without focus moves its caret at once.
void CodeSelectionGestures::touchDown(QPointF point)
{
    m_touchOrigin = point;
    m_touchLast = point;
    m_touchPanning = false;
    m_longPressing = false;
    m_longPressTimer.start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    if (!m_field->hasFocus()) {
        selectPosition(point, Cause::tapDown);
        if (m_touchOverlay) {
            m_touchOverlay->hideHandle();
            m_touchOverlay->hideToolbar();
        }
    }
}

void CodeSelectionGestures::touchMove(QPointF point)
{
    if (m_longPressing) {
        longPressMove(point);
        return;
    }
    if (!m_touchPanning) {
        const double slop = QGuiApplication::styleHints()->startDragDistance();
        if (QLineF(m_touchOrigin, point).length() < slop)
            return;
        // Moved before the press-and-hold interval: the finger scrolls the view.
        m_longPressTimer.stop();
        m_touchPanning = true;
        if (m_touchOverlay)
            m_touchOverlay->hideToolbar();
    }
    // m_touchLast still holds the origin on the first panning move, so the slop distance is not
    // lost: going from y = 100 to 88 gives a delta of -12, and a scroll position of 50 becomes 62.
    // Only the lower bound of 0 is applied here.
    const QPointF delta = point - m_touchLast;
    m_touchLast = point;
    m_field->scroller().jumpVertical(qMax(0.0, m_field->scroller().verticalPixels() - delta.y()));
    m_field->scroller().jumpHorizontal(
        qMax(0.0, m_field->scroller().horizontalPixels() - delta.x()));
}

// A finished long press or pan returns early, so neither counts as a tap nor asks for input focus.
// What is left is a tap, and it is a double tap when it is close enough to the last one in both
// time and place.
void CodeSelectionGestures::touchUp(QPointF point, qint64 time)
{
    m_longPressTimer.stop();
    if (m_longPressing) {
        longPressEnd(point);
        return;
    }
    if (m_touchPanning) {
        m_touchPanning = false;
        return;
    }
    if (m_lastTapTime && time - *m_lastTapTime < kDoubleTapMs && m_lastTapPosition &&
        QLineF(*m_lastTapPosition, point).length() < kSamePositionRadius) {
        // The recorded tap is not renewed here, so a quick third tap is still measured against the
        // first.
        doubleTap(point, false);
        if (m_touchOverlay) {
            m_touchOverlay->showHandle();
            m_touchOverlay->showToolbar(point);
        }
    } else {
        m_lastTapTime = time;
        m_lastTapPosition = point;
        selectPosition(point, Cause::tapUp);
        if (m_touchOverlay) {
            m_touchOverlay->hideHandle();
            m_touchOverlay->hideToolbar();
        }
    }
    if (m_ensureInput)
        m_ensureInput();
}

// Drops the gesture but leaves the selection made so far. Clearing m_dragPosition also ends any
// auto-scroll loop at its next step.
void CodeSelectionGestures::touchCancel()
{
    m_touchId.reset();
    m_longPressTimer.stop();
    m_touchPanning = false;
    m_longPressing = false;
    m_dragPosition.reset();
    m_onSelection = false;
    m_dragging = false;
    if (m_touchOverlay) {
        m_touchOverlay->hideToolbar();
        m_touchOverlay->hideHandle();
    }
}

void CodeSelectionGestures::longPressTimeout()
{
    if (!m_touchId || m_touchPanning || m_longPressing)
        return;
    m_longPressTimer.stop();
    m_longPressing = true;
    // The finger may have drifted within the slop; the word under the original touch is the one
    // meant.
    const QPointF point = m_touchOrigin;
    m_dragPosition = point;
    if (m_ensureInput)
        m_ensureInput();
    const CodeLineSelection current = m_controller->selection();
    const auto at = m_field->layout().setPositionAt(point);
    // Holding inside an existing selection keeps it and offers the toolbar; longPressMove then
    // ignores the finger. Anywhere else the word under the finger is selected and can be extended.
    m_onSelection = at && *at != current && !current.isCollapsed() && current.contains(*at);
    if (m_onSelection) {
        if (m_touchOverlay)
            m_touchOverlay->showToolbar(point);
    } else {
        selectWordAt(point);
        scheduleAutoScroll();
    }
    // Comes last because selectWordAt hides the handles.
    if (m_touchOverlay)
        m_touchOverlay->showHandle();
}

void CodeSelectionGestures::selectWordAt(QPointF point)
{
    const auto word = m_field->layout().selectWord(point);
    if (!word)
        return;
    const CodeLineSelection selection = CodeLineSelection::fromPositions(
        {word->index, word->start, TextAffinity::downstream},
        {word->index, word->end, TextAffinity::downstream});
    applySelection(selection);
    m_wordAnchor = selection;
    if (m_touchOverlay) {
        m_touchOverlay->hideHandle();
        m_touchOverlay->hideToolbar();
    }
}

void CodeSelectionGestures::longPressMove(QPointF point)
{
    if (m_onSelection)
        return;
    // Distance is measured from the original touch, not the last move, so a finger returning close
    // to its origin leaves the selection as last extended.
    if (QLineF(m_touchOrigin, point).length() < kLongPressMoveThreshold)
        return;
    // From here on the pending auto-scroll step scrolls and extends; until then it only schedules
    // itself again.
    m_dragging = true;
    if (m_controller->isComposing())
        return;
    m_dragPosition = point;
    // Touch extends from the word's base without keeping the whole word.
    const CodeLineSelection current = m_controller->selection();
    const auto selection = m_field->layout().extendPositionTo(true, std::nullopt, current, point);
    if (selection && *selection != current)
        applySelection(*selection);
}

void CodeSelectionGestures::longPressEnd(QPointF point)
{
    // A hold on an existing selection already showed its toolbar in longPressTimeout;
    // m_onSelection is therefore read before it is reset.
    if (!m_onSelection && m_touchOverlay)
        m_touchOverlay->showToolbar(point);
    m_longPressing = false;
    m_dragPosition.reset();
    m_onSelection = false;
    m_dragging = false;
    m_wordAnchor.reset();
    if (m_touchOverlay)
        m_touchOverlay->showHandle();
}

// The checks run in order of priority: a composition swallows the press, then a double tap wins
// over a shift extension, which wins over placing the caret. A shift extension does not record the
// tap, so it cannot start a double tap.
void CodeSelectionGestures::tapDown(QPointF point, qint64 time, bool shift)
{
    if (m_controller->isComposing())
        return;
    if (m_lastTapTime && time - *m_lastTapTime < kDoubleTapMs && m_lastTapPosition &&
        QLineF(*m_lastTapPosition, point).length() < kSamePositionRadius) {
        doubleTap(point, shift);
        return;
    }
    if (m_controller->selection().baseOffset != -1 && shift) {
        extendSelection(point, Cause::tapDown);
        return;
    }
    m_lastTapTime = time;
    m_lastTapPosition = point;
    selectPosition(point, Cause::tapDown);
}

// The word anchor lasts from the double click to this release, which lets a drag in between extend
// by keeping the word. The delayed collapse happens only if no drag took place.
void CodeSelectionGestures::tapUp(QPointF point)
{
    m_wordAnchor.reset();
    if (!m_dragPosition && m_pendingCollapse) {
        m_pendingCollapse = false;
        selectPosition(point, Cause::tapUp);
    }
}

void CodeSelectionGestures::doubleTap(QPointF point, bool shift)
{
    const auto word = m_field->layout().selectWord(point);
    if (!word)
        return;
    const CodeLinePosition start{word->index, word->start, TextAffinity::downstream};
    const CodeLinePosition end{word->index, word->end, TextAffinity::downstream};
    CodeLineSelection result = CodeLineSelection::fromPositions(start, end);
    // Shift keeps the old base and reaches the far side of the word. For a word at (5, 4)-(5, 9),
    // a base at (3, 0) extends to (5, 9) and a base at (8, 2) extends back to (5, 4); a base
    // strictly inside the word selects just the word.
    if (shift) {
        const CodeLineSelection current = m_controller->selection();
        const CodeLinePosition base = current.base();
        const auto before = [](const CodeLinePosition& a, const CodeLinePosition& b) {
            return a.index < b.index || (a.index == b.index && a.offset <= b.offset);
        };
        if (before(base, start))
            result = CodeLineSelection::fromPositions(base, end);
        else if (before(end, base))
            result = CodeLineSelection::fromPositions(base, start);
    }
    applySelection(result);
    m_wordAnchor = result;
}

void CodeSelectionGestures::selectPosition(QPointF point, Cause cause)
{
    // A hit on a fold indicator asks the host to expand that chunk and leaves the caret alone.
    const int fold = m_field->chunkIndicatorHitIndex(point);
    if (fold >= 0) {
        if (m_expandChunk)
            m_expandChunk(fold);
        return;
    }
    const auto selection = m_field->layout().setPositionAt(point);
    const CodeLineSelection current = m_controller->selection();
    if (!selection || *selection == current)
        return;
    // Limited to tapDown, so the second call from tapUp passes this test and does collapse the
    // selection.
    if (cause == Cause::tapDown && !current.isCollapsed() && current.contains(*selection)) {
        // A drag may follow; a plain release collapses the caret there.
        m_pendingCollapse = true;
        return;
    }
    applySelection(*selection);
}

void CodeSelectionGestures::extendSelection(QPointF point, Cause cause)
{
    // A drag skips the fold test, so sweeping across an indicator does not expand it.
    if (cause != Cause::drag) {
        const int fold = m_field->chunkIndicatorHitIndex(point);
        if (fold >= 0) {
            if (m_expandChunk)
                m_expandChunk(fold);
            return;
        }
    }
    const CodeLineSelection current = m_controller->selection();
    // A finger extends freely; the mouse keeps the double-clicked word.
    const auto anchor = m_longPressing ? std::nullopt : m_wordAnchor;
    const auto selection =
        m_field->layout().extendPositionTo(cause == Cause::drag, anchor, current, point);
    if (!selection || *selection == current)
        return;
    applySelection(*selection);
}

// The selection and the empty range go into one value, so the controller gets a single change
// before the caret is brought into view.
void CodeSelectionGestures::applySelection(const CodeLineSelection& selection)
{
    m_controller->setValue(
        m_controller->value().copyWith(std::nullopt, selection, TextRange::empty()));
    m_controller->makeCursorVisible();
}

// Each step is a single shot that autoScrollStep arms again. The copied position only tells
// whether a drag existed at scheduling time; the step itself works with the current
// m_dragPosition.
void CodeSelectionGestures::scheduleAutoScroll()
{
    const std::optional<QPointF> scheduled = m_dragPosition;
    QPointer<CodeField> guard(m_field);
    QTimer::singleShot(kAutoScrollMs, m_field, [this, guard, scheduled] {
        if (guard)
            autoScrollStep(scheduled);
    });
}

void CodeSelectionGestures::autoScrollStep(std::optional<QPointF> scheduledPosition)
{
    if (!m_dragPosition || !scheduledPosition)
        return;
    if (m_dragging) {
        // Scrolling moves other text under a resting pointer, so the selection is extended again
        // to the same point afterwards, even when no move event arrives.
        m_field->scroller().autoScrollWhenDragging(*m_dragPosition);
        extendSelection(*m_dragPosition, Cause::drag);
    }
    scheduleAutoScroll();
}

} // namespace mirt::engine
