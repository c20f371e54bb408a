#include "platform/provider_container.h"

#include <QTimer>
#include <algorithm>

namespace mirt::platform {

namespace detail {
void releaseWatch(ProviderContainer* container, const void* key)
{
    container->removeWatcher(key);
}
} // namespace detail

ProviderContainer::ProviderContainer(QObject* parent) : QObject(parent) {}

ProviderContainer::~ProviderContainer()
{
    m_destroying = true;
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it) {
        // Destroyed outside the map so that a holder's destructor may still look at the
        // container without finding itself half gone.
        std::shared_ptr<void> holder = std::move(m_entries[*it].holder);
        m_entries.erase(*it);
        holder.reset();
    }
}

void* ProviderContainer::obtain(const void* key, const char* name, ProviderLifetime lifetime,
                                const std::function<std::shared_ptr<void>()>& make)
{
    if (const auto it = m_entries.find(key); it != m_entries.end()) {
        return it->second.holder.get();
    }
    // A holder that reads itself while being built is a programming error.
    Q_ASSERT_X(std::find(m_creating.begin(), m_creating.end(), key) == m_creating.end(),
               "ProviderContainer::read", name);
    m_creating.push_back(key);
    std::shared_ptr<void> holder = make();
    m_creating.pop_back();
    Q_ASSERT_X(holder, "ProviderContainer::read", name);

    void* raw = holder.get();
    m_entries[key] = Entry{std::move(holder), name, lifetime, 0};
    m_creationOrder.push_back(key);
    return raw;
}

void ProviderContainer::addWatcher(const void* key)
{
    ++m_entries.at(key).watchers;
}

void ProviderContainer::removeWatcher(const void* key)
{
    const auto it = m_entries.find(key);
    if (m_destroying || it == m_entries.end()) {
        return;
    }
    Q_ASSERT(it->second.watchers > 0);
    if (--it->second.watchers > 0 ||
        it->second.lifetime != ProviderLifetime::ReleaseWhenUnwatched) {
        return;
    }
    // The last watcher may go while the holder is still on the stack (a slot of its own
    // signal), so the release waits for the next turn and is cancelled by a new watcher.
    QTimer::singleShot(0, this, [this, key] { releaseIfUnwatched(key); });
}

void ProviderContainer::releaseIfUnwatched(const void* key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.watchers > 0) {
        return;
    }
    std::shared_ptr<void> holder = std::move(it->second.holder);
    m_entries.erase(it);
    m_creationOrder.erase(std::remove(m_creationOrder.begin(), m_creationOrder.end(), key),
                          m_creationOrder.end());
    holder.reset();
}

} // namespace mirt::platform
