#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

#include <functional>
#include <memory>

namespace mirt::commands {

// The palette toggle of the editor screen shown now, or none. Operations compare by identity:
// a screen that goes away after a newer one attached must not clear the newer toggle.
class CommandPaletteHostNotifier final
    : public platform::Notifier<std::shared_ptr<const std::function<void()>>> {
public:
    using Toggle = std::shared_ptr<const std::function<void()>>;

    CommandPaletteHostNotifier() = default;

    void attach(Toggle toggle) { setState(std::move(toggle)); }
    // Clears the state only when it is that very operation.
    void detachIfMatches(const Toggle& toggle);
};

inline const platform::Provider<CommandPaletteHostNotifier> commandPaletteHostProvider{
    "commandPaletteHostProvider"};

} // namespace mirt::commands
