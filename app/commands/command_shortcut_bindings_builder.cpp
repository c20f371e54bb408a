/*
 * Merges two chord maps into one bindings value. Defaults go through applyChord first and the
 * user's chords after them, which leaves at most one entry per chord and one per command in the
 * assignment list. Labels and scopes are then derived from the effective chord texts, not from
 * that list.
 */
#include "commands/command_shortcut_bindings_builder.h"

#include "commands/chord_display.h"
#include "commands/chord_parser.h"
#include "commands/command_shortcut_default_scopes.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcBindingsBuilder, "mirt.commands.CommandShortcutBindingsBuilder")

namespace mirt::commands {

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

using Assignments = QList<CommandShortcutBindings::ActivatorEntry>;

void applyChord(Assignments& assigned, const QString& commandId, const QString& text,
                bool isDefault)
{
    const QString chord = text.trimmed();
    // An empty text leaves the command without a chord: how a user member removes a default.
    if (chord.isEmpty())
        return;
    const auto activator = ChordParser::tryParse(chord);
    // Text that does not parse returns before the list is touched.
    if (!activator)
        return;
    // The command's earlier entry goes first, so a holder found below is another command. It also
    // has to precede the search, because removing entries would invalidate the iterator.
    assigned.removeIf([&](const auto& entry) { return entry.second == commandId; });
    const auto holder = std::find_if(assigned.begin(), assigned.end(),
                                     [&](const auto& entry) { return entry.first == *activator; });
    // If two defaults share a chord, the first keeps it and the second is dropped here. If a user
    // chord then claims it, the first default's entry is erased and the user's command is appended
    // at the end.
    if (holder != assigned.end()) {
        const QString holderId = holder->second;
        if (isDefault) {
            qCInfo(lcBindingsBuilder).noquote()
                << QStringLiteral("CommandShortcutBindingsBuilder: dropping default ") +
                       quoted(commandId) + QStringLiteral(", activator already used by ") +
                       quoted(holderId) + QStringLiteral(" for ") + quoted(chord);
            return;
        }
        assigned.erase(holder);
        qCInfo(lcBindingsBuilder).noquote()
            << QStringLiteral("CommandShortcutBindingsBuilder: user ") + quoted(commandId) +
                   QStringLiteral(" replaced ") + quoted(holderId) +
                   QStringLiteral(" on activator for ") + quoted(chord);
    }
    assigned.append({*activator, commandId});
}

} // namespace

CommandShortcutBindings CommandShortcutBindingsBuilder::build(const CommandChordMap& defaults,
                                                              const CommandChordMap& user)
{
    CommandShortcutBindings bindings;
    bindings.m_effectiveChords = defaults;
    for (const auto& [id, chord] : user)
        bindings.m_effectiveChords.set(id, chord);

    // A default is skipped as soon as the user map contains its id, even with empty text; that is
    // how the user's removal takes effect.
    for (const auto& [id, chord] : defaults) {
        if (!user.contains(id))
            applyChord(bindings.m_activatorToCommandId, id, chord, true);
    }
    for (const auto& [id, chord] : user)
        applyChord(bindings.m_activatorToCommandId, id, chord, false);

    for (const auto& [id, chord] : bindings.m_effectiveChords) {
        const QString trimmed = chord.trimmed();
        // Blank text sets no label at all, rather than an empty one, which would win over the
        // palette entry's own label.
        if (!trimmed.isEmpty())
            bindings.m_displayLabels.set(id, ChordDisplay::formatChord(trimmed));
    }
    bindings.m_scopesByCommandId =
        CommandShortcutDefaultScopes::forCommandIds(bindings.m_effectiveChords.commandIds());
    bindings.m_defaultChords = defaults;
    bindings.m_userChords = user;
    return bindings;
}

std::optional<QString> CommandShortcutBindingsBuilder::findConflictCommandId(
    const CommandShortcutBindings& bindings, const QString& chord, const QString& commandId)
{
    // Chords are compared as parsed activators, so two spellings that parse to equal activators
    // count as the same chord.
    const auto activator = ChordParser::tryParse(chord);
    if (!activator)
        return std::nullopt;
    const auto holder = bindings.commandIdFor(*activator);
    if (!holder || *holder == commandId)
        return std::nullopt;
    return holder;
}

} // namespace mirt::commands
