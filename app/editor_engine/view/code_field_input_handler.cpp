#include "editor_engine/view/code_field_input_handler.h"

#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_floating_cursor_controller.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>

namespace mirt::engine {

namespace {

// Two frames at 60 Hz: well under the 100 ms a burst of keys may leave the field without a new
// frame, with room for the key that runs over it, the frame itself and a loaded machine.
constexpr int kFrameOwedAfterMs = 32;

const QEvent::Type kKeysPaintEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

bool CodeFieldInputHandler::shortcutOverride(QKeyEvent* event)
{
    if (!m_eventHandler || !m_eventHandler->shortcutOverride(event))
        return false;
    event->accept();
    return true;
}

bool CodeFieldInputHandler::keyPress(QKeyEvent* event)
{
    if (!m_eventHandler)
        return false;
    m_eventHandler->keyPress(event);
    paintIfFrameOverdue();
    return true;
}

bool CodeFieldInputHandler::inputMethod(QInputMethodEvent* event)
{
    if (!m_eventHandler || m_field.readOnly())
        return false;
    m_eventHandler->inputMethod(event);
    event->accept();
    paintIfFrameOverdue();
    return true;
}

bool CodeFieldInputHandler::touch(QEvent* event)
{
    if (!m_eventHandler)
        return false;
    m_eventHandler->touch(static_cast<QTouchEvent*>(event));
    event->accept();
    return true;
}

QVariant CodeFieldInputHandler::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return m_eventHandler ? m_eventHandler->inputMethodQuery(query) : QVariant();
}

void CodeFieldInputHandler::focusChanged(bool focused)
{
    if (m_eventHandler)
        m_eventHandler->focusChanged(focused);
}

void CodeFieldInputHandler::mousePress(QMouseEvent* event)
{
    if (m_eventHandler)
        m_eventHandler->mousePress(event);
    event->accept();
}

void CodeFieldInputHandler::mouseMove(QMouseEvent* event)
{
    if (m_eventHandler)
        m_eventHandler->mouseMove(event);
    event->accept();
}

void CodeFieldInputHandler::mouseRelease(QMouseEvent* event)
{
    if (m_eventHandler)
        m_eventHandler->mouseRelease(event);
    event->accept();
}

void CodeFieldInputHandler::paintIfFrameOverdue()
{
    // Queued keys are all handled before the frame that was asked for after the first one, so
    // a long burst would show nothing until its end: paint in between once a frame is owed.
    if (m_unpaintedSince.isValid()) {
        if (m_unpaintedSince.elapsed() >= kFrameOwedAfterMs && m_field.isVisible()) {
            // The caret is scrolled into view first, not in the middle of the paint.
            m_field.m_layout.ensureLayout();
            m_field.viewport()->repaint();
        }
        return;
    }
    m_unpaintedSince.start();
    // The window's own frame request is posted at low priority: it waits behind every job
    // queued before it, such as a save's answer and the note list it updates, and a key
    // handled then stayed off the screen until the next one. This request goes first, once
    // the keys that came together have all been handled.
    if (!m_paintQueued) {
        m_paintQueued = true;
        QCoreApplication::postEvent(&m_field, new QEvent(kKeysPaintEvent), Qt::HighEventPriority);
    }
}

bool CodeFieldInputHandler::paintRequested(QEvent* event)
{
    if (event->type() != kKeysPaintEvent)
        return false;
    m_paintQueued = false;
    if (!m_unpaintedSince.isValid() || !m_field.isVisible())
        return true;
    // Draws what the keys made dirty (and whatever else is waiting in the window), not more.
    m_field.m_layout.ensureLayout();
    QEvent sync(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_field.window(), &sync);
    return true;
}

void CodeFieldInputHandler::setFloatingCursorController(CodeFloatingCursorController* controller)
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

void CodeFieldInputHandler::onFloatingCursorChanged()
{
    const CodeFloatingCursorState state =
        m_floatingController ? m_floatingController->value() : CodeFloatingCursorState{};
    if (state == m_floatingState)
        return;
    // Only the old and the new caret rectangles are drawn again; the text stays as it is.
    const CodeFieldRenderer& renderer = m_field.m_renderer;
    const QRectF dirty =
        renderer.floatingCursorDirtyRect(m_floatingState) | renderer.floatingCursorDirtyRect(state);
    m_floatingState = state;
    if (!dirty.isEmpty())
        m_field.viewport()->update(dirty.toAlignedRect());
}

void CodeFieldInputHandler::updateHandleLeaders()
{
    const QWidget* viewport = m_field.viewport();
    const CodeFieldLayout& layout = m_field.m_layout;
    const double W = viewport->width();
    const double H = viewport->height();
    const double h = layout.preferredLineHeight();
    const QPointF origin = viewport->pos();
    const auto leader = [&](const std::optional<QPointF>& offset) -> std::optional<QPointF> {
        if (!offset)
            return std::nullopt;
        return QPointF(qBound(0.0, offset->x(), W), qBound(0.0, offset->y(), H) + h) + origin;
    };
    const CodeLineSelection& selection = m_field.selection();
    const auto start = layout.laidOutViewportOffset(selection.start());
    const auto end = layout.laidOutViewportOffset(selection.end());
    const QRectF bounds = QRectF(0, 0, W, H).adjusted(-0.5, -0.5, 0.5, 0.5);
    const bool startVisible = start && bounds.contains(*start);
    const bool endVisible = end && bounds.contains(end->y() >= 0 ? *end + QPointF(0, h) : *end);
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

} // namespace mirt::engine
