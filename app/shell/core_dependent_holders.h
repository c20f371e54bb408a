#pragma once

#include "platform/provider.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace mirt::platform {
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::shell {

// The holders that read the core and must load again once the core has come up after a Retry:
// any of them created while the core was not ready holds an empty list. Each such feature
// (the space list, the note list) adds its reload here when its holder is created.
class CoreDependentHolders final {
public:
    using Reload = std::function<void(platform::ProviderContainer&)>;

    // `name` only labels the reload in logs and tests.
    void add(QString name, Reload reload);
    [[nodiscard]] QStringList names() const;

    // Runs every reload in the order they were added; a reload that throws is logged and the
    // next one still runs.
    void reloadAll(platform::ProviderContainer& container) const;

private:
    struct Entry {
        QString name;
        Reload reload;
    };
    std::vector<Entry> m_entries;
};

inline const platform::Provider<CoreDependentHolders> coreDependentHoldersProvider{
    "coreDependentHoldersProvider"};

// Reloads the core-dependent holders of `container` after a Retry that brought the core up.
void reloadCoreDependentHolders(platform::ProviderContainer& container);

// Lets the holders that follow the core's readiness by themselves (the space list, the note
// list) read the bootstrap state of `container`, lets the space list follow the note list, and
// registers the note list's reload. The composition root calls it once, after seeding the
// state.
void connectCoreDependentHolders(platform::ProviderContainer& container);

} // namespace mirt::shell
