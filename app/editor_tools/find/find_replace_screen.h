#pragma once

#include "editor_tools/find/find_replace_open_request.h"
#include "editor_tools/find/find_replace_presentation.h"
#include "editor_tools/find/match_result.h"
#include "editor_tools/find/search_history_manager.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}

namespace mirt::editor_tools {

class FindReplaceListModel;
class FindReplaceRowDelegate;
class NoteEditorSearchIndicatorNotifier;

// The find and replace panel of the open note: the find field, the replace field in replace
// mode, three options and a list of the matches in context or of the recent queries. In find
// mode a click on a match selects it in the editor and closes the panel; in replace mode the
// ticked matches are replaced after a confirmation, as one change of the note. It reaches the
// editor only through the editing adapter and reports every search and change of the form to
// the host's search indicator, from which it starts again the next time.
class FindReplaceScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOverlayMinWindowWidth = 600;
    static constexpr int kStickyHeaderHeight = 43;
    static constexpr int kReplacePreviewDelayMs = 120;
    static constexpr int kScrollToTopMs = 250;
    static constexpr int kOptionsGap = 12;
    static constexpr int kSquareButtonSize = 32;

    enum class Option { ignoreCase, matchWordBoundary, useRegex };

    struct Config {
        commands::CodeLineEditingControllerAdapter* adapter = nullptr;
        // False once the editor behind `adapter` is gone; empty: always there.
        std::function<bool()> isEditorAlive;
        bool readOnly = false;
        std::optional<QString> initialQuery;
        std::function<void()> onMatchSelected;
        FindReplaceSessionCallback onSessionChanged;
        NoteEditorSearchIndicatorNotifier* searchIndicator = nullptr;
        FindReplacePresentation presentation = FindReplacePresentation::overlay;
        // Where the recent queries live; none keeps no history.
        platform::PreferencesStore* preferences = nullptr;
        // Closes the page or the overlay that holds the panel.
        std::function<void()> pop;
    };

    // Opens the panel for the editor: an overlay card on windows at least 600 px wide, a page
    // of its own below. Completes when the panel has closed.
    static QCoro::Task<void> push(FindReplaceOpenRequest request);
    [[nodiscard]] static FindReplacePresentation presentationFor(int windowWidth);

    explicit FindReplaceScreen(Config config, QWidget* parent = nullptr);
    ~FindReplaceScreen() override;

    // The holder of the panel is going away: publishes the session to the indicator and stores
    // the query in the history. Runs once.
    void handlePopped();
    // The close or back button: pops the panel's page or overlay.
    void closePanel();

    // The panel's operations, as its controls run them.
    void toggleOption(Option option);
    void toggleReplaceMode(bool on);
    void selectAll();
    void invertSelection();
    void toggleMatchSelection(int index);
    void handleFindModeTap(int index);
    void chooseHistoryEntry(const QString& query);
    void removeHistoryItem(const QString& query);
    void resetState();
    QCoro::Task<void> performReplace();
    void scrollPanelToTop();

    [[nodiscard]] QLineEdit* findField() const { return m_findField; }
    [[nodiscard]] QLineEdit* replaceField() const { return m_replaceField; }
    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] FindReplaceListModel* listModel() const { return m_model; }
    [[nodiscard]] QToolButton* replaceToggle() const { return m_replaceToggle; }
    [[nodiscard]] QToolButton* replaceButton() const { return m_replaceButton; }
    [[nodiscard]] const QList<MatchResult>& results() const { return m_results; }
    [[nodiscard]] const QSet<int>& selection() const { return m_selection; }
    [[nodiscard]] const QStringList& history() const { return m_history; }
    [[nodiscard]] bool isReplaceMode() const { return m_isReplaceMode; }
    [[nodiscard]] bool isOptionOn(Option option) const;
    [[nodiscard]] FindReplacePresentation presentation() const { return m_config.presentation; }
    // The centred line shown instead of a list; empty while a list is shown.
    [[nodiscard]] QString listMessage() const;
    [[nodiscard]] QString listHeaderTitle() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The editor's adapter while the editor lives, else none.
    [[nodiscard]] commands::CodeLineEditingControllerAdapter* editorAdapter() const;
    void buildUi();
    [[nodiscard]] QWidget* buildHeader();
    [[nodiscard]] QWidget* buildFindRow();
    [[nodiscard]] QWidget* buildReplaceRow();
    [[nodiscard]] QWidget* buildOptionsRow();
    [[nodiscard]] QWidget* buildListArea();
    void applyTheme();

    void restoreStateFromProvider();
    void syncFormStateToProvider();
    void performSearch();
    void publishSession(const QString& query, const QList<MatchResult>& matches,
                        std::optional<int> current);
    void publishSearchSessionToHeader();
    [[nodiscard]] std::optional<int> resolveCurrentMatchIndex() const;
    void scheduleReplacePreviewUpdate();
    void loadSearchHistory();
    void saveSearchHistory();
    void onFindValueChanged();
    void onReplaceValueChanged();
    void setSelection(QSet<int> selection);
    void refreshList();
    void refreshControls();

    Config m_config;
    SearchHistoryManager m_historyStore;
    QPointer<NoteEditorSearchIndicatorNotifier> m_indicator;
    QList<MatchResult> m_results;
    // Bumped with every new list of results; the rows are rebuilt only when it moved.
    int m_resultsVersion = 0;
    int m_shownResultsVersion = -1;
    // The note text the results were found in: a replacement only cuts that very text.
    QString m_searchedText;
    QSet<int> m_selection;
    QStringList m_history;
    bool m_isReplaceMode = false;
    bool m_ignoreCase = true;
    bool m_matchWordBoundary = false;
    bool m_useRegex = false;
    bool m_restoring = false;
    bool m_popped = false;
    // The last value of each field that was acted on: a keystroke reports both a text and a
    // caret change, which must search once.
    QString m_lastFindValue;
    QString m_lastReplaceValue;

    QLineEdit* m_findField = nullptr;
    QLineEdit* m_replaceField = nullptr;
    QWidget* m_replaceRow = nullptr;
    QToolButton* m_replaceToggle = nullptr;
    QToolButton* m_replaceButton = nullptr;
    QList<QPushButton*> m_optionChips;
    QStackedWidget* m_listStack = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_headerTitle = nullptr;
    QWidget* m_replaceHeaderControls = nullptr;
    QLabel* m_selectionCounter = nullptr;
    QToolButton* m_selectAllBox = nullptr;
    QListView* m_list = nullptr;
    FindReplaceListModel* m_model = nullptr;
    FindReplaceRowDelegate* m_delegate = nullptr;
    QTimer* m_previewTimer = nullptr;
    QList<QWidget*> m_insetRows;
    QAction* m_clearFindAction = nullptr;
};

} // namespace mirt::editor_tools
