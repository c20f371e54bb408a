#pragma once

#include "notes/note_list_notifier.h"
#include "notes/note_list_search_interaction.h"
#include "spaces/filter_state.h"
#include "ui_kit/list_keyboard_selection_scroll_gate.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace mirt::analytics {
class AnalyticsService;
}
namespace mirt::commands {
class CommandShortcutFocusScopeNotifier;
}
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::notes {

class NoteListItemDelegate;
class NoteListModel;
class NoteListPullRefresh;
class NoteListSearchField;
class NoteListSearchFocusRequestNotifier;
class NoteListSearchSessionNotifier;
class NoteSelectionModeNotifier;
class OpenedNoteIdNotifier;
class SelectedNoteIdsNotifier;

// The column of notes for the current filter: the desktop header in a wide window, the search
// field, and the rows with their loading, empty and error states under pull to refresh. It
// owns no note data: it follows the shared holders, refreshes after every filter change while
// it lives, pages 200 px before the end, and opens a note by tap or Enter (the editor beside it
// in a wide window, the note route in a narrow one).
class NoteListView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 600;
    static constexpr int kSearchDebounceMs = 500;
    static constexpr int kLoadMoreDistance = 200;

    struct Services {
        NoteListNotifier& notes;
        spaces::FilterStateNotifier& filter;
        OpenedNoteIdNotifier& openedNote;
        SelectedNoteIdsNotifier& selectedNotes;
        NoteSelectionModeNotifier& selectionMode;
        NoteListSearchSessionNotifier& searchSession;
        NoteListSearchFocusRequestNotifier& searchFocusRequest;
        commands::CommandShortcutFocusScopeNotifier& shortcutFocus;
        analytics::AnalyticsService& analytics;
        // Sends a command id on the application's command bus.
        std::function<void(const QString& commandId)> dispatchCommand;
        // Changes the router's location ("/note/<id>").
        std::function<void(const QString& location)> goToLocation;
        // The header title of a space filter; none while the space list is not loaded.
        std::function<std::optional<QString>(const std::optional<QString>& spaceId)> spaceName;
    };

    // The holders of the state container; the router and the space names come from above.
    [[nodiscard]] static Services
    servicesFrom(platform::ProviderContainer& container,
                 std::function<void(const QString&)> goToLocation,
                 std::function<std::optional<QString>(const std::optional<QString>&)> spaceName =
                     {});

    explicit NoteListView(Services services, QWidget* parent = nullptr);
    ~NoteListView() override;

    void setShowNavigationToggle(bool show);
    void setNavigationOpen(bool open);

    [[nodiscard]] NoteListSearchField* searchField() const { return m_search; }
    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] NoteListModel* model() const { return m_model; }
    [[nodiscard]] NoteListPullRefresh* pullRefresh() const { return m_pull; }
    [[nodiscard]] const QString& appliedSearchQuery() const { return m_appliedQuery; }
    [[nodiscard]] std::optional<qsizetype> keyboardHighlight() const { return m_highlight; }
    [[nodiscard]] bool isSearchDebouncePending() const;
    // Runs a pending search debounce now, as its timer would.
    void flushSearchDebounce();

    // Opens a note: a pointer tap on row `index`, and the keyboard's opening of a row.
    void handleNoteTap(const QString& id, qsizetype index);
    void openNoteAtListIndex(qsizetype index, bool keepListNavOnWideScreen = false,
                             bool keepSearchFocus = false);
    // Pull to refresh's action; the toast tells when the list is still empty.
    QCoro::Task<void> handleNoteListPullRefresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool isWide() const;
    [[nodiscard]] std::optional<QString> queryOrNone() const;
    void buildHeader();
    void buildPanels();
    void updateHeader();
    void updateArea();
    void updateChrome();
    void updateSearchVisibility();
    void onSearchChanged();
    void onSearchDebounce();
    void applySearchQueryAndRefresh(const QString& query);
    void handleClearSearch(bool keepFocus);
    void onFilterChanged();
    void applyFilterChange();
    void onScroll();
    void onSearchFocusRequest();
    void setHighlight(std::optional<qsizetype> index);
    void activateListNavAt(qsizetype index);
    void handleTrashNoteTap(const QString& id, qsizetype index);
    void openNoteById(const QString& id, qsizetype index, bool keepListNavOnWideScreen,
                      bool keepSearchFocus);
    void syncNoteListShortcutFocus();
    [[nodiscard]] std::optional<qsizetype> viewportEdgeRow(bool isUp) const;
    void placeFab();

    Services m_services;
    NoteListNotifier::ViewRegistration m_registration;
    NoteListModel* m_model;
    NoteListItemDelegate* m_delegate;
    QWidget* m_header = nullptr;
    QToolButton* m_navToggle = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_tagLine = nullptr;
    QToolButton* m_newNote = nullptr;
    NoteListSearchField* m_search;
    QWidget* m_divider;
    QStackedWidget* m_area;
    QListView* m_list;
    QScrollArea* m_emptyPanel = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QScrollArea* m_errorPanel = nullptr;
    QLabel* m_errorTitle = nullptr;
    QLabel* m_errorText = nullptr;
    NoteListPullRefresh* m_pull;
    QToolButton* m_fab;
    QTimer* m_debounce;
    QTimer* m_loadingTick;
    std::unique_ptr<NoteListSearchInteraction> m_searchInteraction;
    ui_kit::ListKeyboardSelectionScrollGate m_scrollGate;
    QString m_appliedQuery;
    std::optional<qsizetype> m_highlight;
    std::optional<QString> m_anchor;
    spaces::FilterState m_lastFilter;
    // The filter the error panel was built for; its Retry refreshes that one.
    spaces::FilterState m_errorFilter;
    int m_lastFocusTick = 0;
    bool m_showNavigationToggle = false;
    bool m_navigationOpen = false;
    // The stored offset still to come back to; 0 when there is none.
    int m_pendingOffset = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::notes
