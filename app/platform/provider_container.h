#pragma once

#include "platform/provider.h"
#include "platform/watch_handle.h"

#include <QObject>
#include <memory>
#include <unordered_map>
#include <vector>

namespace mirt::platform {

// The one state container: creates each holder on first use and keeps it for its own life
// (or, for release-when-unwatched providers, while watch handles exist). Tests build their own
// container and override providers with fakes before the first read.
class ProviderContainer final : public QObject {
public:
    explicit ProviderContainer(QObject* parent = nullptr);
    // Holders are destroyed newest first, so a holder outlives those built on top of it.
    ~ProviderContainer() override;

    // The holder of the provider, created on first use. A release-when-unwatched holder read
    // without a watcher stays until a watcher has come and gone.
    template <typename T> T& read(const Provider<T>& provider)
    {
        return *static_cast<T*>(obtain(&provider, provider.name(), provider.lifetime(),
                                       [&] { return makeHolder(provider); }));
    }

    // Reads the holder and counts one more watcher until the handle goes.
    template <typename T> [[nodiscard]] WatchHandle<T> watch(const Provider<T>& provider)
    {
        T* holder = &read(provider);
        addWatcher(&provider);
        return WatchHandle<T>(this, &provider, holder);
    }

    template <typename T> [[nodiscard]] bool exists(const Provider<T>& provider) const
    {
        return m_entries.contains(&provider);
    }

    template <typename T> [[nodiscard]] int watcherCount(const Provider<T>& provider) const
    {
        const auto it = m_entries.find(&provider);
        return it == m_entries.end() ? 0 : it->second.watchers;
    }

    // Replaces how the holder is made; only before it is first read.
    template <typename T>
    void overrideWith(const Provider<T>& provider, typename Provider<T>::Factory factory)
    {
        Q_ASSERT(!exists(provider));
        m_overrides[&provider] = [factory = std::move(factory)](ProviderContainer& container) {
            return std::shared_ptr<void>(factory(container));
        };
    }

private:
    friend void detail::releaseWatch(ProviderContainer*, const void*);

    struct Entry {
        std::shared_ptr<void> holder;
        const char* name = nullptr;
        ProviderLifetime lifetime = ProviderLifetime::KeepAlive;
        int watchers = 0;
    };
    using ErasedFactory = std::function<std::shared_ptr<void>(ProviderContainer&)>;

    template <typename T> std::shared_ptr<void> makeHolder(const Provider<T>& provider)
    {
        if (const auto it = m_overrides.find(&provider); it != m_overrides.end()) {
            return it->second(*this);
        }
        return std::shared_ptr<void>(provider.factory()(*this));
    }

    void* obtain(const void* key, const char* name, ProviderLifetime lifetime,
                 const std::function<std::shared_ptr<void>()>& make);
    void addWatcher(const void* key);
    void removeWatcher(const void* key);
    void releaseIfUnwatched(const void* key);

    std::unordered_map<const void*, Entry> m_entries;
    std::vector<const void*> m_creationOrder;
    std::vector<const void*> m_creating;
    std::unordered_map<const void*, ErasedFactory> m_overrides;
    bool m_destroying = false;
};

} // namespace mirt::platform
