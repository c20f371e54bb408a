#pragma once

#include "commands/footnote_context_state.h"
#include "commands/task_manager.h"

namespace mirt::commands {

// Which template, task and footnote tools the formatting toolbars offer at the caret.
struct EditorToolbarContextSig final {
    // A template session with holes is active.
    bool templateActive = false;
    bool prev = false;
    bool next = false;
    bool task = false;
    bool checked = false;
    FootnoteContextKind footnote = FootnoteContextKind::none;

    bool operator==(const EditorToolbarContextSig&) const = default;
};

// Previous and next apply only inside a template session; checked only when the task state
// says so outright.
[[nodiscard]] EditorToolbarContextSig
buildEditorToolbarContextSig(bool next, bool prev, const FootnoteContextState& footnote,
                             bool templateActive, const TaskState& task);

} // namespace mirt::commands
