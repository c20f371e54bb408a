/*
 * Translates a drag into start, update and end points for the editor's floating cursor, and on
 * commit can turn the caret's travel into a selection. Each drag must begin with a start call;
 * updates and stops outside a drag are ignored. With a null adapter the drag is still tracked, but
 * nothing is sent.
 */
#include "editor_tools/touch/cursor_touchpad_mixin.h"

#include "editor_engine/view/code_floating_cursor_point.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "editor_tools/touch/note_editor_cursor_touchpad_adapter.h"

#include <algorithm>

namespace mirt::editor_tools {

CursorTouchpadMixin::CursorTouchpadMixin(NoteEditorCursorTouchpadAdapter* adapter,
                                             std::function<void()> onTrackingEnd)
    : m_adapter(adapter), m_onTrackingEnd(std::move(onTrackingEnd))
{}

void CursorTouchpadMixin::startTouchpadTracking(QPointF globalPosition)
{
    if (m_adapter != nullptr)
        m_adapter->scrollController().updateFloatingCursorFromTouchpad(engine::CodeFloatingCursorPoint::start());
    // The mode is copied here, so switching it in mid-drag affects only the next drag.
    m_selectionModeAtStart = m_selectionMode;
    m_anchor = m_adapter != nullptr ? std::optional<int>(m_adapter->selection().baseOffset) : std::nullopt;
    m_start = globalPosition;
    m_current = globalPosition;
    m_tracking = true;
}

void CursorTouchpadMixin::updateTouchpadTracking(QPointF globalPosition)
{
    if (!m_tracking)
        return;
    m_current = globalPosition;
    // The offset is measured from the start point and not from the last update: a finger 10 pixels
    // to the right of it gives 25.
    if (m_adapter != nullptr)
        m_adapter->scrollController().updateFloatingCursorFromTouchpad(
            engine::CodeFloatingCursorPoint::update((*m_current - *m_start) * kSpeed));
}

void CursorTouchpadMixin::stopTouchpadTracking(bool commit)
{
    if (!m_tracking)
        return;
    if (commit && m_adapter != nullptr) {
        // The end point must go first, because the selection read below is taken as the caret's
        // final place. With an anchor of 12 and a caret at 20 the result is 12 to 20.
        m_adapter->scrollController().updateFloatingCursorFromTouchpad(engine::CodeFloatingCursorPoint::end());
        if (m_selectionModeAtStart && m_anchor) {
            // The text may have shrunk during the drag.
            const int base = std::clamp(*m_anchor, 0, m_adapter->textLength());
            const engine::TextSelection now = m_adapter->selection();
            m_adapter->setSelection({base, now.extentOffset});
        }
    }
    m_tracking = false;
    m_start.reset();
    m_current.reset();
    m_anchor.reset();
    if (m_onTrackingEnd)
        m_onTrackingEnd();
}

} // namespace mirt::editor_tools
