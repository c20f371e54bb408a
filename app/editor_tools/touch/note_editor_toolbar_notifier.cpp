/*
 * Tracks whether the soft keyboard or the command panel fills the room below the editor, and how
 * high that room is. Keyboard events and button presses update a few shared flags; changed() then
 * tells listeners to ask again, while a separate tick sends the panel to a tab. When the panel
 * gives way to the keyboard, m_switching and the locked height hold the room until a settled
 * keyboard event or the watchdog ends the switch.
 */
#include "editor_tools/touch/note_editor_toolbar_notifier.h"

#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace mirt::editor_tools {

NoteEditorToolbarNotifier::NoteEditorToolbarNotifier(platform::Clock& clock, Platform platform,
                                                     QObject* parent)
    : platform::NotifierBase(parent), m_clock(clock), m_platform(std::move(platform))
{}

NoteEditorToolbarNotifier::~NoteEditorToolbarNotifier()
{
    // Callbacks handed to the clock and to postFrame hold a weak pointer to m_alive, so one that
    // fires after destruction returns before touching a member.
    dispose();
    *m_alive = false;
}

void NoteEditorToolbarNotifier::dispose()
{
    m_disposed = true;
    m_watchdog.reset();
    m_requestFocus = nullptr;
}

// Only a fully shown keyboard can count as short; without an event, at height 0 or while it is
// still moving, the answer is false.
bool NoteEditorToolbarNotifier::isShort(const std::optional<KeyboardStateEvent>& event)
{
    if (!event || event->state != KeyboardState::shown)
        return false;
    const double h = event->height();
    return h > 0 && h <= kRealKeyboardMinHeight;
}

bool NoteEditorToolbarNotifier::isShortKeyboard() const
{
    return isShort(m_lastEvent);
}

bool NoteEditorToolbarNotifier::softKeyboardDrivesPrimary() const
{
    return m_focused && m_lastEvent &&
           (m_lastEvent->state == KeyboardState::showing || m_lastEvent->state == KeyboardState::shown) &&
           m_lastEvent->currentHeight > 0;
}

// The switch counts too: the panel is already closed then, and the keyboard may not be up yet.
bool NoteEditorToolbarNotifier::hasAnyToolbar() const
{
    return drivesPrimaryToolbar() || m_panelOpen || m_switching;
}

// Losing focus resets the panel, the switch and the press history, but keeps the locked height and
// the tab index.
void NoteEditorToolbarNotifier::setEditorFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    if (!focused) {
        m_switching = false;
        m_watchdog.reset();
        m_usesDefaultPanelHeight = false;
        m_panelOpen = false;
        m_keyboardTookOver = false;
        m_lastPanelPressAt.reset();
    }
    emit changed();
}

// Notes a keyboard rising over an open panel, so that the next press in openCommandPanel reopens
// the panel instead of closing it. m_lastEvent still holds the previous event here.
void NoteEditorToolbarNotifier::onKeyboardStateStart(const KeyboardStateEvent& event)
{
    const bool up = event.state == KeyboardState::showing || event.state == KeyboardState::shown;
    if (up && !m_keyboardVisible && m_focused && m_panelOpen && !isShort(m_lastEvent)) {
        m_keyboardTookOver = true;
        m_lastPanelPressAt.reset();
    }
}

void NoteEditorToolbarNotifier::onKeyboardStateChange(const KeyboardStateEvent& event)
{
    m_lastEvent = event;
    // Quiet during a switch, so listeners do not follow each step of the animation; the end event
    // reports the result.
    if (!m_switching)
        emit changed();
}

void NoteEditorToolbarNotifier::onKeyboardStateEnd(const KeyboardStateEvent& event)
{
    m_lastEvent = event;
    m_keyboardVisible = event.state == KeyboardState::showing || event.state == KeyboardState::shown;
    const bool settled = isSettled(event.state);
    if (m_switching && settled)
        endSwitch();
    // Comes before the height is stored, because the block below skips an open panel. A short
    // keyboard leaves the panel open.
    if (m_focused && m_panelOpen && event.state == KeyboardState::shown) {
        if (!isShort(event)) {
            m_panelOpen = false;
            m_usesDefaultPanelHeight = false;
        }
        m_keyboardTookOver = false;
    }
    // Under an open panel the lock must survive the keyboard hiding, as it gives the panel its
    // height. Changes below 1 are ignored: 300.4 leaves a lock of 300 alone.
    if (!m_panelOpen && settled) {
        const double finalHeight = event.finalHeight.value_or(0);
        if (finalHeight < kRealKeyboardMinHeight) {
            m_lockedPanelHeight.reset();
        } else if (m_focused) {
            const double next = std::max(0.0, finalHeight + m_bottomPaddingBeyondInset);
            if (!m_lockedPanelHeight || std::abs(*m_lockedPanelHeight - next) >= 1)
                m_lockedPanelHeight = next;
        }
    }
    emit changed();
}

// The first press opens tab 0. Each further press within the double-press window of the one before
// moves on to tab 1, 2 and 0 again; a later press closes the panel and brings the keyboard back.
// Presses during a switch are ignored.
void NoteEditorToolbarNotifier::openCommandPanel()
{
    if (m_switching)
        return;
    const qint64 now = m_clock.currentMSecsSinceEpoch();
    const bool doublePress = m_lastPanelPressAt && now - *m_lastPanelPressAt <= kDoublePressWindow.count();
    m_lastPanelPressAt = now;
    bool open = m_panelOpen;
    if (m_keyboardTookOver) {
        m_keyboardTookOver = false;
        open = false;
    }
    if (!open) {
        // Lets openSecondaryPanel see a closed panel, so it measures the keyboard and hides it
        // again.
        m_panelOpen = false;
        openSecondaryPanel(0);
    } else if (doublePress) {
        m_tabIndex = (m_tabIndex + 1) % 3;
        emit changed();
        tick();
    } else {
        closeSecondaryAndShowKeyboard();
    }
}

void NoteEditorToolbarNotifier::openCursorTouchpad()
{
    openSecondaryPanel(1);
}

void NoteEditorToolbarNotifier::openExtendedPanel()
{
    openSecondaryPanel(2);
}

// The height is chosen only when the panel was closed. A full keyboard lends its height: 300 plus
// 34 of extra padding locks 334. While the keyboard is hiding, its height is shrinking, so an
// earlier lock is used, or the default if there is none.
void NoteEditorToolbarNotifier::openSecondaryPanel(int tab)
{
    const bool wasOpen = m_panelOpen;
    m_panelOpen = true;
    endSwitch();
    bool hideKeyboard = false;
    if (!wasOpen) {
        if (!m_lastEvent || m_lastEvent->state != KeyboardState::hiding) {
            const double h = m_lastEvent ? m_lastEvent->height() : 0;
            if (h >= kRealKeyboardMinHeight) {
                m_usesDefaultPanelHeight = false;
                if (isSettled(m_lastEvent->state) || !m_lockedPanelHeight)
                    m_lockedPanelHeight = std::max(0.0, h + m_bottomPaddingBeyondInset);
                hideKeyboard = true;
            } else {
                m_usesDefaultPanelHeight = true;
                m_lockedPanelHeight.reset();
            }
        } else if (!m_lockedPanelHeight) {
            m_usesDefaultPanelHeight = true;
        } else {
            m_usesDefaultPanelHeight = false;
            hideKeyboard = true;
        }
    }
    // Set before tick(), because the panel reads the requested tab back when the tick arrives.
    m_tabIndex = std::clamp(tab, 0, 2);
    requestFocus();
    if (!wasOpen && hideKeyboard && m_platform.hideSoftKeyboard)
        m_platform.hideSoftKeyboard();
    emit changed();
    tick();
}

// A panel at default height replaced no full keyboard, so it just closes and returns the focus.
// Otherwise the room stays reserved while the keyboard is asked for after the next frame, or at
// once without postFrame.
void NoteEditorToolbarNotifier::closeSecondaryAndShowKeyboard()
{
    m_lastPanelPressAt.reset();
    m_panelOpen = false;
    if (m_usesDefaultPanelHeight) {
        m_usesDefaultPanelHeight = false;
        endSwitch();
        requestFocus();
    } else {
        m_switching = true;
        const std::weak_ptr<bool> alive = m_alive;
        auto afterFrame = [this, alive] {
            if (!alive.lock() || m_disposed)
                return;
            requestFocus();
            if (m_platform.showSoftKeyboard)
                m_platform.showSoftKeyboard();
            emit changed();
        };
        if (m_platform.postFrame)
            m_platform.postFrame(afterFrame);
        else
            afterFrame();
        startWatchdog();
    }
    emit changed();
}

void NoteEditorToolbarNotifier::startWatchdog()
{
    const std::weak_ptr<bool> alive = m_alive;
    m_watchdog = m_clock.startSingleShot(kSwitchWatchdog, [this, alive] {
        if (!alive.lock() || !m_switching)
            return;
        // A keyboard on its way up is left to finish the switch through its end event; otherwise
        // the reserved room is released.
        const bool up = m_lastEvent && (m_lastEvent->state == KeyboardState::showing ||
                                        m_lastEvent->state == KeyboardState::shown);
        if (up)
            return;
        m_switching = false;
        emit changed();
    });
}

// Emits nothing; callers emit changed() once their other flags are set.
void NoteEditorToolbarNotifier::endSwitch()
{
    m_switching = false;
    m_watchdog.reset();
}

void NoteEditorToolbarNotifier::closeToolbar()
{
    m_panelOpen = false;
    endSwitch();
    m_usesDefaultPanelHeight = false;
    m_keyboardTookOver = false;
    m_lastPanelPressAt.reset();
    if (m_platform.hideSoftKeyboard)
        m_platform.hideSoftKeyboard();
    emit changed();
}

void NoteEditorToolbarNotifier::showKeyboard()
{
    if (m_platform.showSoftKeyboard)
        m_platform.showSoftKeyboard();
}

// Raises no signal or tick, or the panel's own tab change would come back to it as a request.
void NoteEditorToolbarNotifier::syncSecondaryTabIndexFromUi(int index)
{
    m_tabIndex = std::clamp(index, 0, 2);
}

void NoteEditorToolbarNotifier::syncBottomMetrics(double keyboardInset, double bottomViewPadding)
{
    m_bottomPaddingBeyondInset = std::max(0.0, bottomViewPadding - keyboardInset);
}

double NoteEditorToolbarNotifier::computeSecondaryHeight(const ViewMetrics& view,
                                                         const std::optional<KeyboardStateEvent>& event) const
{
    const double h = event ? event->height() : 0;
    if (m_panelOpen || m_switching) {
        if (m_usesDefaultPanelHeight)
            return kDefaultPanelHeight;
        if (m_lockedPanelHeight) {
            const double ratio = view.devicePixelRatio > 0 ? view.devicePixelRatio : 1;
            // Removes the part of the padding that the layout does not report in bottomPadding:
            // 102 at ratio 3 is 34, so with bottomPadding 0 a lock of 334 gives 300.
            const double taken = std::max(0.0, view.bottomViewPadding / ratio - view.bottomPadding);
            const double locked = std::max(0.0, *m_lockedPanelHeight - taken);
            return std::max(locked, h);
        }
        return h > 0 ? h : 0;
    }
    if (h > 0)
        return h;
    // A keyboard that is up or rising but has no height yet gives 0, not the fallback height.
    if (event && (event->state == KeyboardState::showing || event->state == KeyboardState::shown))
        return 0;
    return std::min(view.viewHeight * kFallbackPanelFraction, kFallbackPanelMax);
}

double NoteEditorToolbarNotifier::computePureKeyboardSpacerHeight(
    const std::optional<KeyboardStateEvent>& event, double keyboardInset) const
{
    if (keyboardInset <= 0 || !event || event->state == KeyboardState::hidden)
        return 0;
    // Once shown, the inset counts only above the minimum height; while the keyboard moves, it is
    // followed as it is.
    if (event->state == KeyboardState::shown)
        return keyboardInset > kRealKeyboardMinHeight && !isShort(event) ? keyboardInset : 0;
    return isShort(event) ? 0 : keyboardInset;
}

void NoteEditorToolbarNotifier::requestFocus() const
{
    if (m_requestFocus)
        m_requestFocus();
}

// The counter grows each time, so asking for the same tab again still reaches the listeners.
void NoteEditorToolbarNotifier::tick()
{
    ++m_panelOpenTick;
    emit panelOpenTicked(m_panelOpenTick);
}

} // namespace mirt::editor_tools
