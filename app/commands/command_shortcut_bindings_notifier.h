#pragma once

#include "commands/command_chord_map.h"
#include "commands/command_shortcut_bindings.h"
#include "commands/user_command_shortcuts_repository.h"
#include "platform/async_value.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"

#include <QString>
#include <functional>
#include <optional>

namespace mirt::commands {

using CommandShortcutBindingsValue = platform::AsyncValue<CommandShortcutBindings>;

// The current key bindings: loaded on first read, rebuilt after every change of the user's
// chords. A reload passes through loading with the previous bindings kept as its value.
class CommandShortcutBindingsNotifier final
    : public platform::Notifier<CommandShortcutBindingsValue> {
public:
    using LoadDefaults = std::function<CommandChordMap()>;

    CommandShortcutBindingsNotifier(LoadDefaults loadDefaults,
                                    UserCommandShortcutsRepository& repository);

    // The current bindings, the previous ones during a reload, or empty bindings.
    [[nodiscard]] const CommandShortcutBindings& bindingsOrEmpty() const;

    void reload();
    // Saves the chord as the command's own unless another command holds it, whose id is then
    // returned and nothing is written. A failed write is logged and thrown; the bindings stay.
    std::optional<QString> setUserChord(const QString& chord, const QString& commandId);
    // Removes the command's user chord so that its default applies again; throws like above.
    void clearUserOverride(const QString& commandId);

private:
    LoadDefaults m_loadDefaults;
    UserCommandShortcutsRepository& m_repository;
};

inline const platform::Provider<CommandShortcutBindingsNotifier> commandShortcutBindingsProvider{
    "commandShortcutBindingsProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<CommandShortcutBindingsNotifier>(
            nullptr, container.read(userCommandShortcutsRepositoryProvider));
    }};

} // namespace mirt::commands
