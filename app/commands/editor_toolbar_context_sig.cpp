/*
 * Condenses the caret's template, task and footnote states into one comparable value.
 */
#include "commands/editor_toolbar_context_sig.h"

namespace mirt::commands {

EditorToolbarContextSig buildEditorToolbarContextSig(bool next, bool prev,
                                                     const FootnoteContextState& footnote,
                                                     bool templateActive, const TaskState& task)
{
    // Outside a template session both moves are forced off, so leftover `next` or `prev` flags
    // cannot make two signatures differ.
    return {.templateActive = templateActive,
            .prev = templateActive && prev,
            .next = templateActive && next,
            .task = task.hasTask,
            .checked = task.checked.value_or(false),
            .footnote = footnote.kind};
}

} // namespace mirt::commands
