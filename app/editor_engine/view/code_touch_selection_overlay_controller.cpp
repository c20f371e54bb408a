/*
 * Keeps touch handles on the ends of a selection, turns finger drags into new selections and works
 * out where the host's toolbar should point. Two listeners feed it: the controller's decides
 * whether the handles need rebuilding, the field input's moves the existing ones. Gestures travel
 * the other way, from a handle widget's callbacks into the drag methods and on to the controller's
 * selection. Each handle has its own drag state, whose timer repeats the last update while the
 * finger is down. Handles appear only after showHandle, and dispose ends both subscriptions.
 */
#include "editor_engine/view/code_touch_selection_overlay_controller.h"

#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_selection_handle.h"

#include <QLineF>
#include <cmath>

namespace mirt::engine {

namespace {

bool atOrAfter(const CodeLinePosition& a, const CodeLinePosition& b)
{
    return a.index > b.index || (a.index == b.index && a.offset >= b.offset);
}

} // namespace

// The controller must not be null here, because the listener is added to it at once; the other
// methods do check for null.
CodeTouchSelectionOverlayController::CodeTouchSelectionOverlayController(
    CodeLineEditingController* controller, CodeField* field, ToolbarShow show,
    std::function<void()> hide)
    : m_controller(controller), m_field(field), m_show(std::move(show)), m_hide(std::move(hide))
{
    for (const Handle handle : {Handle::start, Handle::end}) {
        QTimer& timer = drag(handle).timer;
        timer.setInterval(kAutoScrollMs);
        timer.callOnTimeout([this, handle] { dragAutoScrollTick(handle); });
    }
    // Text and selection changes both arrive here, but buildHandles returns early unless the
    // selection switched between caret and range.
    m_controllerListener = makeListener([this] {
        if (m_shown && m_field && m_field->hasFocus())
            buildHandles();
    });
    m_controller->addListener(m_controllerListener);
}

CodeTouchSelectionOverlayController::~CodeTouchSelectionOverlayController()
{
    dispose();
}

void CodeTouchSelectionOverlayController::setController(CodeLineEditingController* controller)
{
    if (controller == m_controller)
        return;
    // After dispose the listener is empty, so a later swap only stores the pointer.
    if (m_controller && m_controllerListener)
        m_controller->removeListener(m_controllerListener);
    m_controller = controller;
    if (m_controller && m_controllerListener)
        m_controller->addListener(m_controllerListener);
}

void CodeTouchSelectionOverlayController::subscribe()
{
    // Repeated showHandle calls must not register the listener twice.
    if (m_subscribed || !m_field)
        return;
    m_subscribed = true;
    m_fieldListener = makeListener([this] { placeHandles(); });
    m_field->input().addHandleListener(m_fieldListener);
}

void CodeTouchSelectionOverlayController::unsubscribe()
{
    // The field may already be destroyed, which empties the QPointer; the flag is cleared either
    // way.
    if (m_subscribed && m_field)
        m_field->input().removeHandleListener(m_fieldListener);
    m_subscribed = false;
}

void CodeTouchSelectionOverlayController::showHandle()
{
    // Set before placing, since placeHandles keeps every handle invisible while this is false.
    m_shown = true;
    if (m_field)
        m_field->renderer().setCaretOnlyWhenCollapsed(true);
    subscribe();
    buildHandles();
    // Not redundant: buildHandles places handles only when it creates new ones.
    placeHandles();
}

void CodeTouchSelectionOverlayController::hideHandle()
{
    m_shown = false;
    if (m_field)
        m_field->renderer().setCaretOnlyWhenCollapsed(false);
    // Forgets the built shape; otherwise the next showHandle with the same kind of selection would
    // return early and create no widgets. The field listener stays registered and finds no handles
    // to place.
    m_builtCollapsed.reset();
    removeHandles();
}

void CodeTouchSelectionOverlayController::removeHandles()
{
    delete m_startHandle.data();
    delete m_endHandle.data();
    m_startHandle = nullptr;
    m_endHandle = nullptr;
}

void CodeTouchSelectionOverlayController::buildHandles()
{
    if (!m_field || !m_controller)
        return;
    const bool collapsed = m_controller->selection().isCollapsed();
    // An empty optional equals neither true nor false, so the first build after hiding always goes
    // ahead.
    if (m_builtCollapsed == collapsed)
        return;
    removeHandles();
    m_builtCollapsed = collapsed;
    const auto callbacks = [this](Handle handle) {
        return CodeSelectionHandle::Callbacks{
            [this, handle] { handleTap(handle); },
            [this, handle](QPointF p) { handleDragStart(handle, p); },
            [this, handle](QPointF p) { handleDragUpdate(handle, p); },
            [this, handle](QPointF p) { handleDragEnd(handle, p); },
            [this, handle] { handleDragCancel(handle); }};
    };
    const QColor color = m_field->renderer().cursorColor();
    m_startHandle = new CodeSelectionHandle(collapsed ? CodeSelectionHandle::Type::collapsed
                                                      : CodeSelectionHandle::Type::left,
                                            callbacks(Handle::start), m_field);
    m_startHandle->setColor(color);
    // A caret has one handle.
    if (!collapsed) {
        m_endHandle = new CodeSelectionHandle(CodeSelectionHandle::Type::right,
                                              callbacks(Handle::end), m_field);
        m_endHandle->setColor(color);
    }
    placeHandles();
}

void CodeTouchSelectionOverlayController::placeHandles()
{
    if (!m_field)
        return;
    const auto place = [this](CodeSelectionHandle* handle, const std::optional<QPointF>& leader,
                              bool visible) {
        if (!handle)
            return;
        // Without a leader the handle keeps its last position and is only turned invisible.
        if (leader)
            handle->setLeader(*leader);
        handle->setVisibleAnimated(m_shown && visible && leader.has_value());
        handle->show();
        handle->raise();
    };
    place(m_startHandle, m_field->input().startHandleLeader(),
          m_field->input().startHandleVisible());
    place(m_endHandle, m_field->input().endHandleLeader(), m_field->input().endHandleVisible());
}

// Takes a global position and limits it to the field. With a field from y 100 to 500 and rows of
// 20, a range whose ends lie at 110 and 490 gets that single point as anchor. If the start is at
// 200 instead, the end becomes the secondary anchor, and the start is primary only when it is
// nearer to the position.
void CodeTouchSelectionOverlayController::showToolbar(QPointF position)
{
    if (!m_field || !m_controller || !m_show)
        return;
    const QRectF r(m_field->mapToGlobal(QPointF(0, 0)), QSizeF(m_field->size()));
    const QPointF clamped(qBound(r.left(), position.x(), r.right()),
                          qBound(r.top(), position.y(), r.bottom()));
    const CodeLineSelection selection = m_controller->selection();
    const double h = m_field->layout().preferredLineHeight();
    CodeToolbarAnchors anchors{clamped, std::nullopt};
    if (selection.isCollapsed()) {
        anchors.primaryAnchor =
            m_field->calculateTextPositionScreenOffset(selection.extent(), false).value_or(clamped);
    } else {
        QPointF s = m_field->calculateTextPositionScreenOffset(selection.start(), false)
                        .value_or(r.topLeft());
        QPointF e = m_field->calculateTextPositionScreenOffset(selection.end(), false)
                        .value_or(r.bottomRight());
        // Ends scrolled out of view are pulled back to the field's top or bottom edge, so they
        // count as lying at that edge in the next test.
        s.setY(qMax(s.y(), r.top()));
        e.setY(qMin(e.y(), r.bottom()));
        if (s.y() > r.top() + h || e.y() < r.bottom() - h) {
            anchors.secondaryAnchor = e;
            const bool nearerStart = QLineF(clamped, s).length() < QLineF(clamped, e).length();
            anchors.primaryAnchor = nearerStart ? s : kOffScreen;
        }
    }
    m_show(anchors, r);
}

void CodeTouchSelectionOverlayController::hideToolbar()
{
    if (m_hide)
        m_hide();
}

void CodeTouchSelectionOverlayController::handleTap(Handle handle)
{
    if (!m_field || !m_controller)
        return;
    const CodeLineSelection selection = m_controller->selection();
    const CodeLinePosition at = handle == Handle::start ? selection.start() : selection.end();
    if (const auto offset = m_field->calculateTextPositionScreenOffset(at, false))
        showToolbar(*offset);
}

void CodeTouchSelectionOverlayController::handleDragStart(Handle handle, QPointF finger)
{
    if (!m_field || !m_controller)
        return;
    DragState& state = drag(handle);
    state.dragging = true;
    state.lastFinger = finger;
    state.handleY = finger.y();
    const CodeLineSelection selection = m_controller->selection();
    const CodeLinePosition at = handle == Handle::start ? selection.start() : selection.end();
    const double h = m_field->layout().preferredLineHeight();
    const auto caret = m_field->calculateTextPositionScreenOffset(at, false);
    // Distance from the finger to the middle of the caret's row, kept for the whole drag. A caret
    // at y 200 with rows of 20 and a finger at 225 gives -15, so lookups start at 210.
    state.toLineMiddle = caret ? caret->y() + h / 2 - finger.y() : -h / 2;
    state.timer.start();
}

void CodeTouchSelectionOverlayController::handleDragUpdate(Handle handle, QPointF finger)
{
    if (!m_field || !m_controller)
        return;
    DragState& state = drag(handle);
    state.lastFinger = finger;
    const double h = m_field->layout().preferredLineHeight();
    if (h <= 0)
        return;
    // The handle follows the finger row by row, so small wobbles do not change lines.
    const double steps = std::trunc((finger.y() - state.handleY) / h);
    // Only whole rows are added and the remainder stays pending. From 225 with rows of 20, a
    // finger at 243 gives no step; at 267 it gives two, moving handleY to 265.
    state.handleY += steps * h;
    const QPointF global(finger.x(), state.handleY + state.toLineMiddle);
    const auto position =
        m_field->layout().calculateTextPosition(m_field->viewport()->mapFromGlobal(global));
    if (!position)
        return;
    const CodeLineSelection selection = m_controller->selection();
    // A caret has no second end to respect, so it simply moves to the position found.
    if (selection.isCollapsed()) {
        const CodeLineSelection caret = CodeLineSelection::fromPosition(*position);
        if (caret != selection)
            m_controller->setSelection(caret);
        return;
    }
    const CodeLinePosition start = selection.start();
    const CodeLinePosition end = selection.end();
    CodeLineSelection next;
    if (handle == Handle::start) {
        // The ends never cross: a start at or past the end is ignored.
        if (atOrAfter(*position, end))
            return;
        next = CodeLineSelection::fromPositions(*position, end);
    } else {
        // Equality is refused too, so a dragged range never shrinks to a caret, which would make
        // buildHandles replace the handle under the finger.
        if (atOrAfter(start, *position))
            return;
        next = CodeLineSelection::fromPositions(start, *position);
    }
    if (next != selection)
        m_controller->setSelection(next);
}

void CodeTouchSelectionOverlayController::handleDragEnd(Handle handle, QPointF finger)
{
    DragState& state = drag(handle);
    state.dragging = false;
    state.timer.stop();
    state.lastFinger = finger;
    showToolbar(finger);
}

// The selection stays as far as the drag had brought it, and no toolbar is shown.
void CodeTouchSelectionOverlayController::handleDragCancel(Handle handle)
{
    DragState& state = drag(handle);
    state.dragging = false;
    state.timer.stop();
}

void CodeTouchSelectionOverlayController::dragAutoScrollTick(Handle handle)
{
    DragState& state = drag(handle);
    if (!state.dragging || !m_field) {
        state.timer.stop();
        return;
    }
    // Scrolling comes first: the finger may be still, but different text now lies under it, and
    // the update then extends the selection to that text.
    m_field->scroller().autoScrollWhenDragging(state.lastFinger);
    handleDragUpdate(handle, state.lastFinger);
}

// May run more than once, as the destructor calls it again. The controller is a raw pointer, so it
// must still exist at this point or have been replaced through setController.
void CodeTouchSelectionOverlayController::dispose()
{
    m_startDrag.dragging = false;
    m_endDrag.dragging = false;
    m_startDrag.timer.stop();
    m_endDrag.timer.stop();
    hideHandle();
    if (m_controller && m_controllerListener)
        m_controller->removeListener(m_controllerListener);
    m_controllerListener.reset();
    unsubscribe();
}

} // namespace mirt::engine
