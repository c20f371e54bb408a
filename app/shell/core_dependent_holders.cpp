#include "shell/core_dependent_holders.h"

#include "platform/provider_container.h"

namespace mirt::shell {

void reloadCoreDependentHolders(platform::ProviderContainer& container)
{
    // No holder of this application reads the core yet: the space list and the note list are
    // to be reloaded here when they exist.
    (void)container;
}

} // namespace mirt::shell
