#pragma once

#include "commands/note_editor_search_indicator_commands.h"

#include <QPointer>
#include <functional>

namespace mirt::editor_tools {

class NoteEditorFindReplaceSupport;
class NoteEditorSearchIndicatorNotifier;

// The search indicator's commands of one open editor (next, previous, clear) over its find
// support and the host screen's indicator; they act only while the indicator has a keyword.
class NoteEditorSearchIndicatorCommands final : public commands::NoteEditorSearchIndicatorCommands {
public:
    NoteEditorSearchIndicatorCommands(NoteEditorFindReplaceSupport& support,
                                      std::function<NoteEditorSearchIndicatorNotifier*()> indicator);

    [[nodiscard]] bool isSearchIndicatorActive() const override;
    void goToNextMatch() override;
    void goToPreviousMatch() override;
    void clearFindResults() override;

private:
    void navigateMatch(bool forward);

    NoteEditorFindReplaceSupport& m_support;
    std::function<NoteEditorSearchIndicatorNotifier*()> m_indicator;
};

} // namespace mirt::editor_tools
