/*
 * Builds the key bindings and the paste action that the note editor hands to the engine. Each key
 * handler tries a more specific receiver first, the template tools or the note-edge callback, and
 * falls back on the controller. The handlers hold the adapter, controller and tools by reference,
 * so these must outlive the returned bindings.
 */
#include "editor/note_editor_host_shortcut_bindings.h"

#include "editor/note_editor_tools.h"
#include "editor_engine/model/code_line_editing_controller.h"

#include <QPointer>
#include <memory>

namespace mirt::editor {

namespace {

// A type the engine has no default chords for gives an empty list, so its binding is still built
// but has no chord.
QList<engine::CodeKeyChord> hostBindingChords(engine::CodeShortcutType type, bool macOS)
{
    return engine::DefaultCodeShortcutsActivatorsBuilder(macOS).build(type).value_or(
        QList<engine::CodeKeyChord>{});
}

// Both callbacks are taken by value so that they live in the coroutine's frame: the paste may
// still be waiting for assets after the caller has returned.
QCoro::Task<void> pasteAssetsThenText(std::function<QCoro::Task<bool>()> pasteAssets,
                                      std::function<void()> pastePlainText)
{
    bool inserted = false;
    try {
        // No asset callback counts as nothing inserted, the same as an answer of false or an
        // exception, and each of these leads to the plain text paste.
        inserted = pasteAssets ? co_await pasteAssets() : false;
    } catch (...) {
        // The asset service reports its own failures; the text still gets pasted.
        inserted = false;
    }
    if (!inserted && pastePlainText)
        pastePlainText();
}

} // namespace

QList<engine::CodeEditorHostShortcutBinding>
buildNoteEditorHostShortcutBindings(commands::CodeLineEditingControllerAdapter& adapter,
                                    engine::CodeLineEditingController& controller,
                                    NoteEditorTools& templateKeys,
                                    std::function<void(bool toEnd)> moveToNoteEdge, bool macOS)
{
    using engine::CodeShortcutType;
    // The handlers return true whichever side acted. For Tab, handleTab answering false means no
    // placeholder took the key, and the controller indents instead.
    QList<engine::CodeEditorHostShortcutBinding> bindings{
        {hostBindingChords(CodeShortcutType::indent, macOS),
         [&adapter, &controller, &templateKeys] {
             if (!templateKeys.handleTab(adapter))
                 controller.applyIndent();
             return true;
         }},
        {hostBindingChords(CodeShortcutType::outdent, macOS),
         [&adapter, &controller, &templateKeys] {
             if (!templateKeys.handleShiftTab(adapter))
                 controller.applyOutdent();
             return true;
         }},
        {hostBindingChords(CodeShortcutType::newLine, macOS),
         [&adapter, &controller, &templateKeys] {
             if (!templateKeys.handleEnter(adapter))
                 controller.applyNewLine();
             return true;
         }},
    };
    // The engine leaves its note-edge chords to the host, which also brings the view there.
    for (const bool toEnd : {false, true}) {
        // Each of the two bindings keeps its own copy of the callback and of toEnd, since both
        // loop variable and parameter are gone when a key arrives.
        bindings.append(
            {hostBindingChords(toEnd ? CodeShortcutType::cursorMovePageEnd
                                     : CodeShortcutType::cursorMovePageStart,
                               macOS),
             [&controller, moveToNoteEdge, toEnd] {
                 if (moveToNoteEdge)
                     moveToNoteEdge(toEnd);
                 else if (toEnd)
                     controller.moveCursorToPageEnd();
                 else
                     controller.moveCursorToPageStart();
                 return true;
             }});
    }
    return bindings;
}

QHash<engine::CodeShortcutIntentClass, engine::CodeShortcutOverrideAction>
buildNoteEditorPasteOverrideActions(std::function<QCoro::Task<bool>()> pasteAssets,
                                    std::function<void()> pastePlainText)
{
    // The callbacks are moved into the action once but copied into the coroutine on each paste, so
    // the action can run again.
    return {
        {engine::CodeShortcutIntentClass::paste,
         [pasteAssets = std::move(pasteAssets),
          pastePlainText = std::move(pastePlainText)](const engine::CodeShortcutIntent&) {
             // Started, not awaited: the key is handled at once.
             (void)pasteAssetsThenText(pasteAssets, pastePlainText);
         }},
    };
}

} // namespace mirt::editor
