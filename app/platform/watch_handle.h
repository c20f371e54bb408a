#pragma once

#include <QPointer>
#include <utility>

namespace mirt::platform {

class ProviderContainer;

namespace detail {
void releaseWatch(ProviderContainer* container, const void* key);
} // namespace detail

// Keeps a holder of the state container watched for as long as the handle lives; the last
// handle to go lets a release-when-unwatched holder be released.
template <typename T> class WatchHandle final {
public:
    WatchHandle() = default;
    ~WatchHandle() { reset(); }

    WatchHandle(WatchHandle&& other) noexcept
        : m_container(std::move(other.m_container)), m_key(std::exchange(other.m_key, nullptr)),
          m_holder(std::exchange(other.m_holder, nullptr))
    {}
    WatchHandle& operator=(WatchHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_container = std::move(other.m_container);
            m_key = std::exchange(other.m_key, nullptr);
            m_holder = std::exchange(other.m_holder, nullptr);
        }
        return *this;
    }
    WatchHandle(const WatchHandle&) = delete;
    WatchHandle& operator=(const WatchHandle&) = delete;

    // Null once reset, moved from, or when the container has gone.
    [[nodiscard]] T* get() const noexcept { return m_container ? m_holder : nullptr; }
    T& operator*() const noexcept { return *get(); }
    T* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }

    void reset()
    {
        if (m_key != nullptr && m_container) {
            detail::releaseWatch(m_container.data(), m_key);
        }
        m_container.clear();
        m_key = nullptr;
        m_holder = nullptr;
    }

private:
    friend class ProviderContainer;
    WatchHandle(ProviderContainer* container, const void* key, T* holder)
        : m_container(container), m_key(key), m_holder(holder)
    {}

    QPointer<ProviderContainer> m_container;
    const void* m_key = nullptr;
    T* m_holder = nullptr;
};

} // namespace mirt::platform
