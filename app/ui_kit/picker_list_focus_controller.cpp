/*
 * Keeps a picker's highlighted row and decides whether keyboard or mouse may move it. Key handlers
 * switch to keyboard modality and suppress hover; onPointerMove() lifts that once the mouse really
 * moves, after which onPointerEnterRow() can highlight again. While the user scrolls, row changes
 * under the pointer are deferred, and onListUserScrollIdle() applies the last one. Highlight
 * changes after construction go through setFocused(), which reports whether the index differed.
 */
#include "ui_kit/picker_list_focus_controller.h"

#include <QInputDevice>
#include <QLineF>
#include <algorithm>

namespace mirt::ui_kit {

PickerInteractionProfile sheetInteractionProfile()
{
    const QList<const QInputDevice*> devices = QInputDevice::devices();
    const bool touch = std::any_of(devices.begin(), devices.end(), [](const QInputDevice* device) {
        return device->type() == QInputDevice::DeviceType::TouchScreen;
    });
    return touch ? PickerInteractionProfile::touchSheet : PickerInteractionProfile::desktopOverlay;
}

// In a list of 10 rows, 8 with delta 5 stops at 9 and 2 with delta -5 stops at 0. Without a
// current row the delta is ignored, so moving up also lands on row 0.
std::optional<int> nextListIndexByDelta(std::optional<int> current, int delta, int itemCount)
{
    if (itemCount <= 0)
        return std::nullopt;
    if (!current)
        return 0;
    return std::clamp(*current + delta, 0, itemCount - 1);
}

PickerListFocusController::PickerListFocusController(PickerInteractionProfile profile)
{
    if (profile == PickerInteractionProfile::desktopOverlay)
        m_focusedIndex = 0;
}

bool PickerListFocusController::setFocused(std::optional<int> index)
{
    if (index == m_focusedIndex)
        return false;
    m_focusedIndex = index;
    return true;
}

void PickerListFocusController::enterKeyboardModality()
{
    m_modality = PickerInputModality::keyboard;
    // Forgetting the position makes the next mouse move a mere starting point, so it cannot end
    // the suppression by itself.
    m_lastPointerPosition.reset();
    m_suppressHover = true;
}

// Unlike enterKeyboardModality(), this leaves hover enabled and also drops a running scroll with
// its deferred row.
void PickerListFocusController::resetToKeyboardModality()
{
    m_modality = PickerInputModality::keyboard;
    m_lastPointerPosition.reset();
    m_suppressHover = false;
    m_userScrollActive = false;
    m_hasDeferred = false;
    m_deferredIndex.reset();
}

bool PickerListFocusController::onKeyboardNavigateDelta(int delta, int itemCount)
{
    enterKeyboardModality();
    const std::optional<int> next = nextListIndexByDelta(m_focusedIndex, delta, itemCount);
    if (!next)
        return false;
    return setFocused(next);
}

bool PickerListFocusController::onKeyboardNavigateToStart(int itemCount)
{
    if (itemCount <= 0)
        return false;
    enterKeyboardModality();
    return setFocused(0);
}

bool PickerListFocusController::onKeyboardNavigateToEnd(int itemCount)
{
    if (itemCount <= 0)
        return false;
    enterKeyboardModality();
    return setFocused(itemCount - 1);
}

bool PickerListFocusController::clampToLength(int itemCount)
{
    if (itemCount <= 0)
        return setFocused(std::nullopt);
    // An absent highlight stays absent; with 5 rows left, index 7 becomes 4.
    if (m_focusedIndex && *m_focusedIndex >= itemCount)
        return setFocused(itemCount - 1);
    return false;
}

bool PickerListFocusController::alignInitialFocus(int index, int itemCount)
{
    if (itemCount <= 0)
        return setFocused(std::nullopt);
    resetToKeyboardModality();
    return setFocused(std::clamp(index, 0, itemCount - 1));
}

bool PickerListFocusController::onFilterChanged(int itemCount, bool resetToFirst)
{
    resetToKeyboardModality();
    if (itemCount <= 0)
        return setFocused(std::nullopt);
    if (resetToFirst)
        return setFocused(0);
    // The kept index may lie past the end of a shortened list until clampToLength() runs.
    return false;
}

bool PickerListFocusController::onPointerMove(const QPointF& position)
{
    if (m_modality == PickerInputModality::pointer) {
        m_lastPointerPosition = position;
        return false;
    }
    const std::optional<QPointF> earlier = m_lastPointerPosition;
    m_lastPointerPosition = position;
    // Distance is measured from the previous reported position: from (10,10) to (11,10) is 1 and
    // changes nothing, then to (13,10) is 2 and hands control to the mouse.
    if (!earlier || QLineF(*earlier, position).length() < kPointerMoveThreshold)
        return false;
    m_modality = PickerInputModality::pointer;
    m_suppressHover = false;
    // True means the mouse took over, not that the highlight moved; that still takes an
    // onPointerEnterRow() call.
    return true;
}

bool PickerListFocusController::onPointerEnterRow(int index, int itemCount)
{
    if (itemCount <= 0 || m_suppressHover)
        return false;
    index = std::clamp(index, 0, itemCount - 1);
    if (m_userScrollActive) {
        m_hasDeferred = true;
        m_deferredIndex = index;
        return false;
    }
    m_modality = PickerInputModality::pointer;
    m_hasDeferred = false;
    m_deferredIndex.reset();
    return setFocused(index);
}

bool PickerListFocusController::onListPointerExit()
{
    if (m_modality != PickerInputModality::pointer)
        return false;
    if (m_userScrollActive) {
        m_hasDeferred = true;
        // A deferral with no index stands for leaving the list, so m_hasDeferred is needed to tell
        // it from having nothing deferred.
        m_deferredIndex.reset();
        return false;
    }
    return setFocused(std::nullopt);
}

void PickerListFocusController::onListUserScrollActivity()
{
    m_userScrollActive = true;
    // Every scroll step discards what was deferred before it, so just the last enter or exit after
    // the final step counts.
    m_hasDeferred = false;
    m_deferredIndex.reset();
}

bool PickerListFocusController::onListUserScrollIdle(int itemCount)
{
    if (!m_userScrollActive)
        return false;
    m_userScrollActive = false;
    const bool hadDeferred = m_hasDeferred;
    const std::optional<int> deferred = m_deferredIndex;
    m_hasDeferred = false;
    m_deferredIndex.reset();
    // A key pressed during the scroll has set keyboard modality, and its highlight is kept over
    // the deferred row.
    if (m_modality != PickerInputModality::pointer || !hadDeferred)
        return false;
    if (itemCount <= 0 || !deferred)
        return setFocused(std::nullopt);
    return setFocused(std::clamp(*deferred, 0, itemCount - 1));
}

} // namespace mirt::ui_kit
