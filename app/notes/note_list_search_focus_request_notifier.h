#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::notes {

// A tick that asks the note list view to focus its search field and select its text; only
// its changes matter.
class NoteListSearchFocusRequestNotifier final : public platform::Notifier<int> {
    Q_OBJECT
public:
    NoteListSearchFocusRequestNotifier() : platform::Notifier<int>(0) {}

    void trigger() { setState(state() + 1); }
};

inline const platform::Provider<NoteListSearchFocusRequestNotifier>
    noteListSearchFocusRequestProvider{"noteListSearchFocusRequestProvider"};

} // namespace mirt::notes
