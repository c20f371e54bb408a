/*
 * Calls listeners synchronously while letting them change the list, or destroy the notifier, from
 * inside a callback. Removal during a notification only blanks the slot; the outermost
 * notification erases the blanks when it ends.
 */
#include "editor_engine/model/change_notifier.h"

#include <algorithm>

namespace mirt::engine {

Listener makeListener(std::function<void()> callback)
{
    return std::make_shared<const std::function<void()>>(std::move(callback));
}

void ChangeNotifier::addListener(const Listener& listener)
{
    if (m_disposed || !listener)
        return;
    m_listeners.push_back(listener);
}

void ChangeNotifier::removeListener(const Listener& listener)
{
    // Finds the first match only, so a listener registered twice needs two removals.
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    if (m_notifyDepth > 0) {
        // Keep indexes stable for the running notification; compact when it ends.
        it->reset();
        m_needsCompaction = true;
    } else {
        m_listeners.erase(it);
    }
}

void ChangeNotifier::notifyListeners()
{
    if (m_disposed)
        return;
    // Fixed up front so that listeners added during the run wait for the next one. Indexes, unlike
    // iterators, survive the vector growing.
    const std::size_t count = m_listeners.size();
    const std::weak_ptr<bool> alive = m_alive;
    ++m_notifyDepth;
    for (std::size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        // Copied so that the callback survives its own removal while it runs.
        const Listener listener = m_listeners[i];
        if (listener)
            (*listener)();
        // The notifier is gone, so not even the depth may be touched.
        if (alive.expired())
            return;
        // Leaves the loop without returning, so the depth is still restored.
        if (m_disposed)
            break;
    }
    --m_notifyDepth;
    // A nested notification must not compact, since the outer loop still relies on its indexes.
    if (m_notifyDepth == 0 && m_needsCompaction) {
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr),
                          m_listeners.end());
        m_needsCompaction = false;
    }
}

void ChangeNotifier::dispose()
{
    m_disposed = true;
    m_listeners.clear();
    m_needsCompaction = false;
}

// Slots blanked during a notification do not count.
bool ChangeNotifier::hasListeners() const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [](const Listener& listener) { return listener != nullptr; });
}

} // namespace mirt::engine
