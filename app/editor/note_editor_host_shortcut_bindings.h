#pragma once

#include "editor_engine/view/code_shortcuts.h"

#include <QHash>
#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}
namespace mirt::engine {
class CodeLineEditingController;
}

namespace mirt::editor {

class NoteEditorTools;

// Tab, Shift-Tab and Enter (the engine's default chords for indent, outdent and new line)
// offered first to the template placeholders and otherwise to the controller's indent,
// outdent and Markdown-aware new line. The engine's own bindings for them must be disabled.
// The note-edge chords (Ctrl+Home, Ctrl+End and their kin, which the engine leaves to its host)
// go to `moveToNoteEdge`: the caret to the note's start or end and the view with it.
[[nodiscard]] QList<engine::CodeEditorHostShortcutBinding>
buildNoteEditorHostShortcutBindings(commands::CodeLineEditingControllerAdapter& adapter,
                                    engine::CodeLineEditingController& controller,
                                    NoteEditorTools& templateKeys,
                                    std::function<void(bool toEnd)> moveToNoteEdge = {},
                                    bool macOS = engine::kIsMacOS);

// Paste tries pictures and files first (true when it inserted something) and pastes plain
// text otherwise; the engine's own paste does not run.
[[nodiscard]] QHash<engine::CodeShortcutIntentClass, engine::CodeShortcutOverrideAction>
buildNoteEditorPasteOverrideActions(std::function<QCoro::Task<bool>()> pasteAssets,
                                    std::function<void()> pastePlainText);

} // namespace mirt::editor
