#pragma once

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// Hands publishing what it needs of the frame: the documents root the core reported at
// start-up, the remote JSON fetch for the theme catalogue, and the deploy modal's way to the
// deploy settings.
class PublishEnvironmentWiring final {
public:
    static void install(platform::ProviderContainer& container);
};

} // namespace mirt::shell
