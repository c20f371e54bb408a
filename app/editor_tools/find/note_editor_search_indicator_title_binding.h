#pragma once

#include "editor_tools/find/match_result.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace mirt::editor_tools {

class NoteEditorSearchIndicatorNotifier;
class NoteEditorSearchIndicatorTitle;

// Keeps a host's title-bar indicator in step with the host's search indicator: shown while
// the query is not blank, the counter on the match the editor's selection covers (else the
// current match), and its buttons put the search commands on the command bus.
class NoteEditorSearchIndicatorTitleBinding final : public QObject {
    Q_OBJECT
public:
    static inline const QString kOpenCommand = QStringLiteral("editor.cmd.find_replace");
    static inline const QString kPreviousCommand =
        QStringLiteral("editor.cmd.search_previous_match");
    static inline const QString kNextCommand = QStringLiteral("editor.cmd.search_next_match");
    static inline const QString kClearCommand = QStringLiteral("editor.cmd.clear_find_results");

    struct Inputs {
        NoteEditorSearchIndicatorNotifier& indicator;
        // The match the open editor's selection is on; none without an editor.
        std::function<std::optional<int>(const QList<MatchResult>&)> selectedMatchIndex;
        // Puts a command id on the command bus.
        std::function<void(const QString&)> dispatchCommand;
        // 220 on the editor screen; none on the narrow note page.
        std::optional<int> maxKeywordWidth;
        // Told whether the title shows the indicator (instead of the note title).
        std::function<void(bool)> onActiveChanged;
    };

    // Makes the title widget as a child of `parent`.
    NoteEditorSearchIndicatorTitleBinding(Inputs inputs, QWidget* parent);

    [[nodiscard]] NoteEditorSearchIndicatorTitle* title() const { return m_title; }
    [[nodiscard]] bool isActive() const { return m_active; }
    // Reads the indicator and the selection again (the host calls it when the selection moves).
    void refresh();

private:
    QPointer<NoteEditorSearchIndicatorNotifier> m_indicator;
    std::function<std::optional<int>(const QList<MatchResult>&)> m_selectedMatchIndex;
    std::function<void(bool)> m_onActiveChanged;
    NoteEditorSearchIndicatorTitle* m_title;
    bool m_active = false;
};

} // namespace mirt::editor_tools
