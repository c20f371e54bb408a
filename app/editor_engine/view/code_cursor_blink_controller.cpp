/*
 * Drives the caret's blink from a repeating timer and reports changes of phase, not repeats, to
 * one callback.
 */
#include "editor_engine/view/code_cursor_blink_controller.h"

namespace mirt::engine {

CodeCursorBlinkController::CodeCursorBlinkController(std::function<void(bool)> onChanged)
    : m_onChanged(std::move(onChanged))
{
    m_timer.setInterval(kBlinkIntervalMs);
    m_timer.callOnTimeout([this] {
        if (!m_disposed)
            setVisible(!m_visible);
    });
}

void CodeCursorBlinkController::startBlink()
{
    if (m_disposed)
        return;
    // Starting a running timer again restarts its interval, so the caret stays on for a full 500
    // ms after the latest call.
    m_timer.start();
    setVisible(true);
}

void CodeCursorBlinkController::stopBlink()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    setVisible(false);
}

void CodeCursorBlinkController::dispose()
{
    m_disposed = true;
    // This can still report the caret off, so whatever the callback uses must be alive here.
    stopBlink();
    m_onChanged = nullptr;
}

void CodeCursorBlinkController::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (m_onChanged)
        m_onChanged(visible);
}

} // namespace mirt::engine
