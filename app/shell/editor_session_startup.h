#pragma once

#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// Every documents root keeps a last editor session of its own: the session holder of the
// container is the one of the documents root in use.
void useDocumentsRootEditorSession(platform::ProviderContainer& container);

// Before the first frame: reopens the note of the last editor session (or marks the blank
// note as started on purpose), puts back edits that the last run could not save before it
// closed, and gives the window's exit the note editor's save. The session every root shared
// in older versions becomes this root's when its note is here. Never fails.
QCoro::Task<void> restoreLastEditorSessionAtStartup(platform::ProviderContainer& container);

// The window's exit persistence: the open editor's exit hook, else the note holder's save.
QCoro::Task<void> persistEditorOnExit();

} // namespace mirt::shell
