#pragma once

#include "platform/provider.h"
#include "platform/settings_preferences_store.h"

namespace mirt::platform {

// The application's preference store; tests override it with an InMemoryPreferencesStore.
inline const Provider<PreferencesStore> preferencesStoreProvider{
    "preferencesStoreProvider",
    [](ProviderContainer&) { return std::make_unique<SettingsPreferencesStore>(); }};

} // namespace mirt::platform
