/*
 * Merges the default chords with the user's overrides into one set of key bindings and publishes
 * it as the notifier's state. A change of a user chord is written to the repository first, then
 * reload() reads both sources again and rebuilds, so the published bindings follow what the
 * repository returns and are never patched in place.
 */
#include "commands/command_shortcut_bindings_notifier.h"

#include "commands/command_shortcut_bindings_builder.h"
#include "commands/default_command_shortcuts_loader.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcBindings, "mirt.commands.CommandShortcutBindingsNotifier")

namespace mirt::commands {

CommandShortcutBindingsNotifier::CommandShortcutBindingsNotifier(
    LoadDefaults loadDefaults, UserCommandShortcutsRepository& repository)
    : m_loadDefaults(loadDefaults ? std::move(loadDefaults)
                                  : [] { return DefaultCommandShortcutsLoader::load(); }),
      m_repository(repository)
{
    // The files are small and local: the first reader gets the bindings at once, so no key
    // press ever meets an unbound layer.
    reload();
}

const CommandShortcutBindings& CommandShortcutBindingsNotifier::bindingsOrEmpty() const
{
    // Static because a reference is returned: the fallback has to outlive the call. A reference to
    // loaded bindings points into the current state, so do not hold it across a reload().
    static const CommandShortcutBindings empty;
    const CommandShortcutBindings* value = state().valueOrNull();
    return value ? *value : empty;
}

void CommandShortcutBindingsNotifier::reload()
{
    setState(CommandShortcutBindingsValue::loading().withPrevious(state()));
    const CommandChordMap defaults = m_loadDefaults();
    const CommandChordMap user = m_repository.loadOverrides();
    setState(
        CommandShortcutBindingsValue::data(CommandShortcutBindingsBuilder::build(defaults, user)));
}

std::optional<QString> CommandShortcutBindingsNotifier::setUserChord(const QString& chord,
                                                                     const QString& commandId)
{
    if (const auto conflict = CommandShortcutBindingsBuilder::findConflictCommandId(
            bindingsOrEmpty(), chord, commandId))
        return conflict;
    try {
        m_repository.setOverride(commandId, chord);
    } catch (...) {
        platform::Logging::logFailure(lcBindings(), QStringLiteral("Saving shortcuts failed:"),
                                      std::current_exception());
        // Rethrown before reload() is reached, so the caller learns that the write failed and can
        // keep its dialog open.
        throw;
    }
    // Has to follow the write, since it rebuilds from what the repository now returns.
    reload();
    return std::nullopt;
}

void CommandShortcutBindingsNotifier::clearUserOverride(const QString& commandId)
{
    try {
        m_repository.removeOverride(commandId);
    } catch (...) {
        platform::Logging::logFailure(lcBindings(),
                                      QStringLiteral("Restoring default shortcuts failed:"),
                                      std::current_exception());
        throw;
    }
    reload();
}

} // namespace mirt::commands
