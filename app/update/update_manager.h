#pragma once

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::update {

// The launch sequence's entry into the self-update.
class UpdateManager final {
public:
    // Starts the cold-start check of the container's controller once the privacy consent is
    // given (never when it is refused) and returns at once.
    static void scheduleColdStartCheck(platform::ProviderContainer& container);
};

} // namespace mirt::update
