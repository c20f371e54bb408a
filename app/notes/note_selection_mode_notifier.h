#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::notes {

// Whether the note list is in multi-selection mode.
class NoteSelectionModeNotifier final : public platform::Notifier<bool> {
    Q_OBJECT
public:
    NoteSelectionModeNotifier() : platform::Notifier<bool>(false) {}

    void enable() { setState(true); }
    void disable() { setState(false); }
};

inline const platform::Provider<NoteSelectionModeNotifier> noteSelectionModeProvider{
    "noteSelectionModeProvider"};

} // namespace mirt::notes
