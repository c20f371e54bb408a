#pragma once

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// Hands the settings what they need of the frame: the router, the interface language, the
// legal pages, the package version and the pages of higher layers.
class SettingsEnvironmentWiring final {
public:
    static void install(platform::ProviderContainer& container);
};

} // namespace mirt::shell
