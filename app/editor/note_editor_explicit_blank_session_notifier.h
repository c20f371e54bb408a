#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::editor {

// True while the editor shows a blank note that was started on purpose (a command, a launch
// with nothing to reopen, or after the open note was deleted). Start-up sets it before the
// first editor view reads it.
class NoteEditorExplicitBlankSessionNotifier final : public platform::Notifier<bool> {
    Q_OBJECT
public:
    NoteEditorExplicitBlankSessionNotifier() : Notifier(false) {}

    void enable() { setState(true); }
    void disable() { setState(false); }
};

inline const platform::Provider<NoteEditorExplicitBlankSessionNotifier>
    noteEditorExplicitBlankSessionProvider{"noteEditorExplicitBlankSessionProvider"};

} // namespace mirt::editor
