#pragma once

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// Hands publishing what it needs of the frame: the documents root the core reported at
// start-up and the remote JSON fetch for the theme catalogue.
class PublishEnvironmentWiring final {
public:
    static void install(platform::ProviderContainer& container);
};

} // namespace mirt::shell
