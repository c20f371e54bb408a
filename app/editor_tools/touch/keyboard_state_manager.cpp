/*
 * Runs a four-state machine fed by inset heights and visibility notices, with a single-shot timer
 * deciding when movement is over. Either input can start a move, and each real change of height
 * restarts the timer. When it fires, the height and the presence flag choose between shown and
 * hidden. State and heights are stored before the callbacks run, so a rebuild can read them back
 * through buildEvent().
 */
#include "editor_tools/touch/keyboard_state_manager.h"

#include "platform/clock.h"

#include <cmath>

namespace mirt::editor_tools {

KeyboardStateManager::KeyboardStateManager(platform::Clock& clock, Callbacks callbacks)
    : m_clock(clock), m_callbacks(std::move(callbacks))
{}

KeyboardStateManager::~KeyboardStateManager()
{
    *m_alive = false;
    m_timer.reset();
}

void KeyboardStateManager::setBottomInset(double height)
{
    const double old = m_height;
    const bool bothZero = old == 0 && height == 0;
    const bool bothNonZero = old != 0 && height != 0;
    // Jitter of a pixel is no movement.
    if (bothZero || (bothNonZero && std::abs(height - old) <= 1)) {
        // The small change is still stored, so 300 to 301 updates the height without a callback or
        // a timer restart. A change from or to exactly zero is never treated as jitter.
        m_height = height;
        return;
    }
    m_height = height;
    // An inset may rise before any visibility notice, or without one, so it can start the showing
    // state itself.
    if (m_state == KeyboardState::hidden && height > 0 && old == 0) {
        m_present = true;
        moveTo(KeyboardState::showing);
    }
    if (m_callbacks.onChange)
        m_callbacks.onChange({m_state, m_height, std::nullopt});
    restartTimer();
}

void KeyboardStateManager::setKeyboardVisible(bool visible)
{
    m_present = visible;
    moveTo(visible ? KeyboardState::showing : KeyboardState::hiding);
}

KeyboardStateEvent KeyboardStateManager::buildEvent() const
{
    return {m_state, m_height, isSettled(m_state) ? m_settledHeight : std::nullopt};
}

void KeyboardStateManager::moveTo(KeyboardState next)
{
    if (next == m_state)
        return;
    const KeyboardState old = m_state;
    m_state = next;
    if (next == KeyboardState::hiding)
        m_hidingStartHeight = m_height;
    else
        m_hidingStartHeight.reset();
    const bool settled = isSettled(next);
    // The final height depends on m_present, so callers must update that flag before moving to a
    // settled state.
    const KeyboardStateEvent event{next, m_height,
                                   settled ? std::optional<double>(m_present ? m_height : 0.0)
                                           : std::nullopt};
    if (isSettled(old) && !settled && m_callbacks.onStart)
        m_callbacks.onStart(event);
    if (settled && m_callbacks.onEnd)
        m_callbacks.onEnd(event);
    if (settled)
        m_timer.reset();
    else
        restartTimer();
    rebuild();
}

void KeyboardStateManager::restartTimer()
{
    // The weak pointer expires with the manager, so a late timer call does nothing.
    const std::weak_ptr<bool> alive = m_alive;
    m_timer = m_clock.startSingleShot(kSettleDelay, [this, alive] {
        if (alive.lock())
            onStable();
    });
}

// If hiding began at 300, a height of 200 restarts the timer, while 298 is within 3 pixels of the
// start and settles as shown again.
void KeyboardStateManager::onStable()
{
    // Still going down: wait for it to stop.
    if (m_state == KeyboardState::hiding && m_height > 0.5 && m_hidingStartHeight &&
        m_height < *m_hidingStartHeight - 3) {
        restartTimer();
        return;
    }
    // A keyboard announced as visible counts as present even if it adds no inset; it then settles
    // as shown with height 0.
    m_present = m_height > 0.5 || (m_present && m_state == KeyboardState::showing);
    const KeyboardState target = m_present ? KeyboardState::shown : KeyboardState::hidden;
    if (target != m_state) {
        m_settledHeight = m_present ? m_height : 0.0;
        moveTo(target);
    } else if (m_state == KeyboardState::shown && m_present) {
        // Settled again at another height.
        m_settledHeight = m_height;
        if (m_callbacks.onEnd)
            m_callbacks.onEnd({KeyboardState::shown, m_height, m_settledHeight});
        rebuild();
    }
}

void KeyboardStateManager::rebuild() const
{
    if (m_callbacks.onRebuild)
        m_callbacks.onRebuild();
}

} // namespace mirt::editor_tools
