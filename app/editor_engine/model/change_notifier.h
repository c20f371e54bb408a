#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace mirt::engine {

// A registered callback. Listeners are compared by identity, so the same listener can be
// registered with one notifier and later moved to another.
using Listener = std::shared_ptr<const std::function<void()>>;

[[nodiscard]] Listener makeListener(std::function<void()> callback);

// An ordered list of listeners called synchronously in registration order.
// A listener removed while the list is being notified is not called afterwards; one added
// during a notification is first called by the next one. A listener may destroy the notifier.
class ChangeNotifier final {
public:
    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    void addListener(const Listener& listener);
    void removeListener(const Listener& listener);
    void notifyListeners();
    // Drops every listener; later notifications call nobody.
    void dispose();

    [[nodiscard]] bool hasListeners() const;
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

private:
    std::vector<Listener> m_listeners;
    int m_notifyDepth = 0;
    bool m_needsCompaction = false;
    bool m_disposed = false;
    // Lets a notification tell that a listener has destroyed this notifier's owner.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Removes its listener from the notifier when it goes out of scope.
template <typename Notifier> class ScopedListener final {
public:
    ScopedListener() = default;
    ScopedListener(Notifier* notifier, std::function<void()> callback)
        : m_notifier(notifier), m_listener(makeListener(std::move(callback)))
    {
        m_notifier->addListener(m_listener);
    }
    ScopedListener(const ScopedListener&) = delete;
    ScopedListener& operator=(const ScopedListener&) = delete;
    ScopedListener(ScopedListener&& other) noexcept { swap(other); }
    ScopedListener& operator=(ScopedListener&& other) noexcept
    {
        reset();
        swap(other);
        return *this;
    }
    ~ScopedListener() { reset(); }

    void reset()
    {
        if (m_notifier && m_listener)
            m_notifier->removeListener(m_listener);
        m_notifier = nullptr;
        m_listener.reset();
    }

private:
    void swap(ScopedListener& other) noexcept
    {
        std::swap(m_notifier, other.m_notifier);
        std::swap(m_listener, other.m_listener);
    }

    Notifier* m_notifier = nullptr;
    Listener m_listener;
};

} // namespace mirt::engine
