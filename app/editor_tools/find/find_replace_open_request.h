#pragma once

#include "editor_tools/find/match_result.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::editor_tools {

class NoteEditorSearchIndicatorNotifier;

// The search session the find panel hands on: the query, its matches and the match the
// user went to (none after a plain search).
using FindReplaceSessionCallback =
    std::function<void(const QString& query, const QList<MatchResult>& matches,
                       std::optional<int> currentMatchIndex)>;

// What the editor passes when it opens the find panel.
struct FindReplaceOpenRequest {
    // The editor's widget: its window decides overlay or page.
    QWidget* context = nullptr;
    // The selected text; used only when the indicator holds no query.
    std::optional<QString> initialQuery;
    // A note in the trash: replace mode cannot be switched on.
    bool readOnly = false;
    // A match was chosen in find mode; the editor scrolls its caret into view.
    std::function<void()> onMatchSelected;
    // The overlay has closed; the editor takes the focus back.
    std::function<void()> onClosed;
    FindReplaceSessionCallback onSessionChanged;
    platform::ProviderContainer* ref = nullptr;
    NoteEditorSearchIndicatorNotifier* searchIndicator = nullptr;
    commands::CodeLineEditingControllerAdapter* adapter = nullptr;
    // False once the editor behind `adapter` is gone (the window closed with the panel open);
    // empty: the editor outlives the panel.
    std::function<bool()> isEditorAlive;
};

} // namespace mirt::editor_tools
