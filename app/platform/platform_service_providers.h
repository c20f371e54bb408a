#pragma once
// The application's outside-world services in the state container; tests override each with
// its fake (FakeHttpClient, InMemorySecureStore, FakeAddressOpener, FakeInstaller, FakeClock)
// before the first read.

#include "platform/keychain_secure_store.h"
#include "platform/network_http_client.h"
#include "platform/provider.h"
#include "platform/system_address_opener.h"
#include "platform/system_clock.h"
#include "platform/system_installer.h"

namespace mirt::platform {

// For the interface thread; worker threads use the blocking forms of the same client.
inline const Provider<HttpClient> httpClientProvider{
    "httpClientProvider", [](ProviderContainer&) { return std::make_unique<NetworkHttpClient>(); }};

inline const Provider<SecureStore> secureStoreProvider{
    "secureStoreProvider",
    [](ProviderContainer&) { return std::make_unique<KeychainSecureStore>(); }};

inline const Provider<AddressOpener> addressOpenerProvider{
    "addressOpenerProvider",
    [](ProviderContainer&) { return std::make_unique<SystemAddressOpener>(); }};

inline const Provider<Installer> installerProvider{
    "installerProvider", [](ProviderContainer&) { return std::make_unique<SystemInstaller>(); }};

inline const Provider<Clock> clockProvider{
    "clockProvider", [](ProviderContainer&) { return std::make_unique<SystemClock>(); }};

} // namespace mirt::platform
