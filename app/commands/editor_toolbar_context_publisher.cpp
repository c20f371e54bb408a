/*
 * Debounces toolbar signatures: a new call replaces the pending one-shot timer, and its callback
 * writes the last signature to the notifier.
 */
#include "commands/editor_toolbar_context_publisher.h"

namespace mirt::commands {

EditorToolbarContextPublisher::EditorToolbarContextPublisher(platform::Clock& clock)
    : m_clock(clock), m_notifier(std::make_unique<SigNotifier>())
{}

EditorToolbarContextPublisher::~EditorToolbarContextPublisher() { dispose(); }

void EditorToolbarContextPublisher::schedule(const EditorToolbarContextSig& sig)
{
    if (!m_notifier)
        return;
    // Replacing the handle cancels the previous timer: only the last call publishes.
    m_timer = m_clock.startSingleShot(kDelay, [this, sig] {
        // Compared when the timer fires, so a signature that changes and changes back within the
        // delay publishes nothing.
        if (m_notifier && m_notifier->state() != sig)
            m_notifier->setState(sig);
    });
}

void EditorToolbarContextPublisher::dispose()
{
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    m_notifier.reset();
}

} // namespace mirt::commands
