#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/view/code_floating_cursor_state.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QVariant>
#include <optional>

class QEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace mirt::engine {

class CodeField;
class CodeFieldEventHandler;
class CodeFloatingCursorController;

// The code field's input side: hands keys, input-method, pointer and touch events to the
// editor's handler, paints at once when keys outrun the frames, and keeps what touch editing
// shows on the field: the floating caret's state and the leaders of the selection handles.
class CodeFieldInputHandler final {
public:
    explicit CodeFieldInputHandler(CodeField& field) : m_field(field) {}
    CodeFieldInputHandler(const CodeFieldInputHandler&) = delete;
    CodeFieldInputHandler& operator=(const CodeFieldInputHandler&) = delete;

    void setEventHandler(CodeFieldEventHandler* handler) { m_eventHandler = handler; }
    [[nodiscard]] CodeFieldEventHandler* eventHandler() const { return m_eventHandler; }

    // Each returns whether the editor took the event.
    bool shortcutOverride(QKeyEvent* event);
    bool keyPress(QKeyEvent* event);
    bool inputMethod(QInputMethodEvent* event);
    bool touch(QEvent* event);
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    void focusChanged(bool focused);
    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    // A painted frame shows every key handled so far.
    void framePainted() { m_unpaintedSince.invalidate(); }
    // Whether `event` is the field's own request to draw the keys handled so far; draws them.
    bool paintRequested(QEvent* event);

    // The floating caret follows this controller's state; null shows none.
    void setFloatingCursorController(CodeFloatingCursorController* controller);
    // With it the floating caret scrolls at the field's border, else at the padded text area.
    void setFloatingCursorUseVisualBoundsForEdgeScroll(bool visual)
    {
        m_floatingCursorUseVisualBounds = visual;
    }
    [[nodiscard]] bool floatingCursorUseVisualBoundsForEdgeScroll() const
    {
        return m_floatingCursorUseVisualBounds;
    }
    [[nodiscard]] const CodeFloatingCursorState& floatingCursorState() const
    {
        return m_floatingState;
    }

    // Where the selection handles hang, in the field widget's coordinates: the bottom of the
    // caret row of each selection end, kept inside the viewport; none when that end's line is
    // not laid out. The flags tell whether each end itself lies inside the viewport.
    [[nodiscard]] const std::optional<QPointF>& startHandleLeader() const { return m_startLeader; }
    [[nodiscard]] const std::optional<QPointF>& endHandleLeader() const { return m_endLeader; }
    [[nodiscard]] bool startHandleVisible() const { return m_startHandleVisible; }
    [[nodiscard]] bool endHandleVisible() const { return m_endHandleVisible; }
    // Told when a leader or a flag changes.
    void addHandleListener(const Listener& listener) { m_handleNotifier.addListener(listener); }
    void removeHandleListener(const Listener& listener)
    {
        m_handleNotifier.removeListener(listener);
    }
    // Places the leaders on the current layout; tells the listeners when anything moved.
    void updateHandleLeaders();

private:
    // Paints at once when keys have been handled for a while with no frame between.
    void paintIfFrameOverdue();
    void onFloatingCursorChanged();

    CodeField& m_field;
    CodeFieldEventHandler* m_eventHandler = nullptr;
    // Since the first key or input that no painted frame shows yet; invalid when painted.
    QElapsedTimer m_unpaintedSince;
    // A paint request for the keys is queued.
    bool m_paintQueued = false;
    CodeFloatingCursorController* m_floatingController = nullptr;
    Listener m_floatingListener;
    CodeFloatingCursorState m_floatingState;
    bool m_floatingCursorUseVisualBounds = false;
    std::optional<QPointF> m_startLeader;
    std::optional<QPointF> m_endLeader;
    bool m_startHandleVisible = true;
    bool m_endHandleVisible = true;
    ChangeNotifier m_handleNotifier;
};

} // namespace mirt::engine
