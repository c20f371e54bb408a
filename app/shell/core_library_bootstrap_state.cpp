#include "shell/core_library_bootstrap_state.h"

#include "platform/logging.h"

#include <optional>

namespace mirt::shell {

namespace {
std::optional<CoreLibraryBootstrapState>& seededState()
{
    static std::optional<CoreLibraryBootstrapState> state;
    return state;
}
} // namespace

QString CoreLibraryBootstrapState::errorText() const
{
    return error ? platform::Logging::describe(error) : QString();
}

void seedCoreLibraryBootstrap(CoreLibraryBootstrapState state)
{
    seededState() = std::move(state);
}

CoreLibraryBootstrapNotifier::CoreLibraryBootstrapNotifier()
    : platform::Notifier<CoreLibraryBootstrapState>(
          seededState().value_or(CoreLibraryBootstrapState{}))
{}

} // namespace mirt::shell
