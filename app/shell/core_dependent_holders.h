#pragma once

namespace mirt::platform {
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::shell {

// Makes the holders that read the core load again once the core has come up after a Retry:
// any of them created while the core was not ready holds an empty list. The space list and
// the note list register their reload here when they land in the application.
void reloadCoreDependentHolders(platform::ProviderContainer& container);

} // namespace mirt::shell
