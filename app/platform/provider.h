#pragma once

#include <concepts>
#include <functional>
#include <memory>

namespace mirt::platform {

class ProviderContainer;

// Whether a holder lives as long as its container or only while somebody watches it.
enum class ProviderLifetime {
    KeepAlive,
    ReleaseWhenUnwatched,
};

// A typed key to one holder in the state container; declared once per holder as
//   inline const Provider<SpaceListNotifier> spaceListProvider{"spaceListProvider", factory};
// Keys compare by address, so a provider is never copied.
template <typename T> class Provider final {
public:
    using Factory = std::function<std::unique_ptr<T>(ProviderContainer&)>;

    Provider(const char* name, Factory factory,
             ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : m_name(name), m_factory(std::move(factory)), m_lifetime(lifetime)
    {}

    explicit Provider(const char* name,
                      ProviderLifetime lifetime =
                          ProviderLifetime::KeepAlive) requires std::default_initializable<T>
        : Provider(
              name, [](ProviderContainer&) { return std::make_unique<T>(); }, lifetime)
    {}

    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    [[nodiscard]] const char* name() const noexcept { return m_name; }
    [[nodiscard]] const Factory& factory() const noexcept { return m_factory; }
    [[nodiscard]] ProviderLifetime lifetime() const noexcept { return m_lifetime; }

private:
    const char* m_name;
    Factory m_factory;
    ProviderLifetime m_lifetime;
};

} // namespace mirt::platform
