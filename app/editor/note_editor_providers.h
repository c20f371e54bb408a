/*
 * Pairs each note editor holder with a factory and a named provider, through which code that has a
 * container reaches it. The factories are only declared here, so including this header brings in
 * the holder types but not what building them needs. The font size holder has a pair of its own at
 * the end.
 */
#pragma once
// The note editor's process-wide holders in the state container.

#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_actions.h"
#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_notifier.h"
#include "platform/provider.h"

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::editor {

[[nodiscard]] std::unique_ptr<LastEditorSessionManager>
makeLastEditorSessionManager(platform::ProviderContainer& container);
[[nodiscard]] std::unique_ptr<NoteEditorNotifier>
makeNoteEditorNotifier(platform::ProviderContainer& container);
[[nodiscard]] std::unique_ptr<NoteEditorActions>
makeNoteEditorActions(platform::ProviderContainer& container);

// As `inline` variables these are one object across the translation units that include the header,
// so a provider has the same address everywhere.
inline const platform::Provider<LastEditorSessionManager> lastEditorSessionManagerProvider{
    "lastEditorSessionManagerProvider", makeLastEditorSessionManager};
inline const platform::Provider<NoteEditorNotifier> noteEditorProvider{"noteEditorProvider",
                                                                       makeNoteEditorNotifier};
inline const platform::Provider<NoteEditorActions> noteEditorActionsProvider{
    "noteEditorActionsProvider", makeNoteEditorActions};

} // namespace mirt::editor

// The note body's text size (its own preference).
#include "editor/note_editor_font_size_notifier.h"

namespace mirt::editor {

[[nodiscard]] std::unique_ptr<NoteEditorFontSizeNotifier>
makeNoteEditorFontSizeNotifier(platform::ProviderContainer& container);

inline const platform::Provider<NoteEditorFontSizeNotifier> noteEditorFontSizeProvider{
    "noteEditorFontSizeProvider", makeNoteEditorFontSizeNotifier};

} // namespace mirt::editor
