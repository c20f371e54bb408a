#pragma once

#include "platform/notifier.h"

namespace mirt::editor_tools {

// Whether a find is active in the open note, and its match counter.
struct NoteEditorSearchIndicatorState {
    bool isFindActive = false;
    int matchCount = 0;
    // 1-based; 0 when no match is current.
    int currentMatch = 0;

    bool operator==(const NoteEditorSearchIndicatorState&) const = default;
};

// The in-note search indicator of one host screen: the screen creates its own and hands it to
// the note editor it embeds, so two screens never share a find state.
class NoteEditorSearchIndicatorNotifier final
    : public platform::Notifier<NoteEditorSearchIndicatorState> {
public:
    explicit NoteEditorSearchIndicatorNotifier(QObject* parent = nullptr) : Notifier({}, parent) {}

    void update(NoteEditorSearchIndicatorState next) { setState(next); }
    void reset() { setState({}); }
};

} // namespace mirt::editor_tools
