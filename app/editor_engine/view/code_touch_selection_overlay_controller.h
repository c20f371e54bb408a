#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_line_selection.h"
#include "editor_engine/view/code_selection_handle.h"
#include "editor_engine/view/code_selection_overlay_controller.h"
#include "editor_engine/view/code_toolbar_anchors.h"

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <functional>
#include <optional>

namespace mirt::engine {

class CodeField;
class CodeLineEditingController;

// The touch-screen variant: two handle widgets over the field at the selection ends (one
// under a caret), rebuilt only when the selection turns from a caret into a range or back.
// Dragging a handle moves its end by whole rows under the finger, scrolling every 100 ms
// near an edge, and never lets the ends cross; a tap or the end of a drag asks the host's
// toolbar to show, with anchors that keep it clear of a long selection.
class CodeTouchSelectionOverlayController final : public CodeSelectionOverlayController {
public:
    enum class Handle { start, end };

    static constexpr int kAutoScrollMs = 100;
    static constexpr QPointF kOffScreen{-10000, -10000};

    using ToolbarShow =
        std::function<void(const CodeToolbarAnchors&, const std::optional<QRectF>&)>;

    CodeTouchSelectionOverlayController(CodeLineEditingController* controller, CodeField* field,
                                        ToolbarShow show, std::function<void()> hide);
    ~CodeTouchSelectionOverlayController() override;

    void setController(CodeLineEditingController* controller);

    void showHandle() override;
    void hideHandle() override;
    void showToolbar(QPointF position) override;
    void hideToolbar() override;
    void dispose() override;

    [[nodiscard]] bool handlesShown() const { return m_shown; }
    [[nodiscard]] CodeSelectionHandle* startHandle() const { return m_startHandle; }
    [[nodiscard]] CodeSelectionHandle* endHandle() const { return m_endHandle; }

    // The handle gestures, in global coordinates; the handle widgets call them.
    void handleTap(Handle handle);
    void handleDragStart(Handle handle, QPointF finger);
    void handleDragUpdate(Handle handle, QPointF finger);
    void handleDragEnd(Handle handle, QPointF finger);
    void handleDragCancel(Handle handle);
    // One step of a drag's edge auto-scroll; the timer calls it, tests step it.
    void dragAutoScrollTick(Handle handle);
    [[nodiscard]] bool isDragging(Handle handle) const { return drag(handle).dragging; }

private:
    struct DragState {
        bool dragging = false;
        QPointF lastFinger;
        double handleY = 0;
        double toLineMiddle = 0;
        QTimer timer;
    };

    [[nodiscard]] DragState& drag(Handle handle)
    {
        return handle == Handle::start ? m_startDrag : m_endDrag;
    }
    [[nodiscard]] const DragState& drag(Handle handle) const
    {
        return handle == Handle::start ? m_startDrag : m_endDrag;
    }
    void buildHandles();
    void removeHandles();
    void placeHandles();
    void subscribe();
    void unsubscribe();

    CodeLineEditingController* m_controller;
    QPointer<CodeField> m_field;
    ToolbarShow m_show;
    std::function<void()> m_hide;
    bool m_shown = false;
    std::optional<bool> m_builtCollapsed;
    QPointer<CodeSelectionHandle> m_startHandle;
    QPointer<CodeSelectionHandle> m_endHandle;
    DragState m_startDrag;
    DragState m_endDrag;
    Listener m_controllerListener;
    Listener m_fieldListener;
    bool m_subscribed = false;
};

} // namespace mirt::engine
