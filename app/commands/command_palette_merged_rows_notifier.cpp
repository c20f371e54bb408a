/*
 * Combines three inputs, the registry's snapshot, the shortcut bindings and the active
 * localization, into the palette's row list. A change signal from one of them runs the same full
 * rebuild, which reads all three afresh and publishes the result with setState.
 */
#include "commands/command_palette_merged_rows_notifier.h"

#include "commands/command_palette_merged_rows.h"
#include "platform/localized_text.h"

namespace mirt::commands {

CommandPaletteMergedRowsNotifier::CommandPaletteMergedRowsNotifier(
    CommandPaletteRegistryNotifier& registry, CommandShortcutBindingsNotifier& bindings)
    : m_registry(registry), m_bindings(bindings)
{
    connect(&m_registry, &platform::NotifierBase::changed, this,
            &CommandPaletteMergedRowsNotifier::rebuild);
    connect(&m_bindings, &platform::NotifierBase::changed, this,
            &CommandPaletteMergedRowsNotifier::rebuild);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, &CommandPaletteMergedRowsNotifier::rebuild);
    // The connections above report only later changes, so this call fills the rows from what the
    // inputs hold now.
    rebuild();
}

void CommandPaletteMergedRowsNotifier::rebuild()
{
    const CommandShortcutBindingsValue& bindings = m_bindings.state();
    // A state that is loading again counts as unsettled even if it still has a value.
    const bool settled = !bindings.isLoading() && !bindings.hasError() && bindings.hasValue();
    const CommandChordMap labels =
        settled ? bindings.value().displayLabels() : CommandChordMap{};
    setState(buildMergedDisplayRows(platform::ActiveLocalization::instance().kind(), labels,
                                    m_registry.state()));
}

} // namespace mirt::commands
