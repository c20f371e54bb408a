#pragma once

namespace mirt::commands {

// The in-note search indicator's commands for one open editor: match navigation and clearing.
// The find tools implement it; an editor without them declines the search commands.
class NoteEditorSearchIndicatorCommands {
public:
    virtual ~NoteEditorSearchIndicatorCommands() = default;

    // The indicator has a keyword that is not blank.
    [[nodiscard]] virtual bool isSearchIndicatorActive() const = 0;
    virtual void goToNextMatch() = 0;
    virtual void goToPreviousMatch() = 0;
    virtual void clearFindResults() = 0;
};

} // namespace mirt::commands
