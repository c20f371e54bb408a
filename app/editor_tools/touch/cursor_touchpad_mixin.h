#pragma once

#include <QPointF>
#include <functional>
#include <optional>

namespace mirt::editor_tools {

class NoteEditorCursorTouchpadAdapter;

// Turns drags on the cursor pad's knob into floating-cursor points for the editor: the caret
// travels two and a half times the finger's distance; in selection mode (read when the drag
// begins) the drag extends the selection from where the caret was.
class CursorTouchpadMixin final {
public:
    static constexpr double kSpeed = 2.5;

    // `onTrackingEnd`: the drag has ended, committed or not.
    CursorTouchpadMixin(NoteEditorCursorTouchpadAdapter* adapter, std::function<void()> onTrackingEnd);

    void setSelectionMode(bool on) { m_selectionMode = on; }
    [[nodiscard]] bool selectionMode() const { return m_selectionMode; }
    [[nodiscard]] bool isTracking() const { return m_tracking; }

    void startTouchpadTracking(QPointF globalPosition);
    void updateTouchpadTracking(QPointF globalPosition);
    // Commit: the caret stays where the floating cursor left it. Without commit (the panel
    // went away) nothing reaches the editor.
    void stopTouchpadTracking(bool commit);

private:
    NoteEditorCursorTouchpadAdapter* m_adapter;
    std::function<void()> m_onTrackingEnd;
    bool m_tracking = false;
    std::optional<QPointF> m_start;
    std::optional<QPointF> m_current;
    std::optional<int> m_anchor;
    bool m_selectionMode = false;
    bool m_selectionModeAtStart = false;
};

} // namespace mirt::editor_tools
