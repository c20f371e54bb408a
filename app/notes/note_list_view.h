#pragma once

#include "notes/note_list_action_icons.h"
#include "notes/note_list_editor_link.h"
#include "notes/note_list_notifier.h"
#include "notes/note_list_search_interaction.h"
#include "spaces/filter_state.h"
#include "ui_kit/list_keyboard_selection_scroll_gate.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPropertyAnimation;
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
namespace mirt::ui_kit {
class AppPopupMenuItem;
}

namespace mirt::notes {

class NoteListItemDelegate;
class NoteListModel;
class NoteListPullRefresh;
class NoteListSearchField;
class NoteListSearchFocusRequestNotifier;
class NoteListSearchSessionNotifier;
class NoteListSelectionHeader;
class NoteListSelectionToolbar;
class NoteListSwipeToOpen;
class NoteSelectionModeNotifier;
class OpenedNoteIdNotifier;
class SelectedNoteIdsNotifier;

// The column of notes for the current filter: the desktop header in a wide window, the search
// field, and the rows with their loading, empty and error states under pull to refresh. It
// owns no note data: it follows the shared holders, refreshes after every filter change while
// it lives, pages 200 px before the end, and opens a note by tap or Enter (the editor beside it
// in a wide window, the note route in a narrow one). In a wide window the arrow keys move a
// highlight over the rows; long press, Ctrl/Cmd- and Shift-clicks select several notes, which
// the selection bars and the row menu pin, delete or restore. In a narrow window a swipe to
// the left opens the editor.
class NoteListView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 600;
    static constexpr int kSearchDebounceMs = 500;
    static constexpr int kLoadMoreDistance = 200;
    static constexpr int kBoundaryScrollMs = 150;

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
        // The note editor's part in deleting the open note; empty without an editor.
        NoteListEditorLink editor = {};
        // The names of the listed spaces by id, none while the space list is loading; the rows
        // show them over the names they were listed with. `spaceList` announces each new list,
        // so a renamed space reaches the header and the rows at once.
        std::function<std::optional<QHash<QString, QString>>()> listedSpaceNames = {};
        QPointer<platform::NotifierBase> spaceList = {};
    };

    // The holders of the state container; the router and the space names come from above.
    [[nodiscard]] static Services
    servicesFrom(platform::ProviderContainer& container,
                 std::function<void(const QString&)> goToLocation,
                 std::function<std::optional<QString>(const std::optional<QString>&)> spaceName =
                     {},
                 NoteListEditorLink editor = {});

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
    // Moves the keyboard highlight as a key would, bringing the row fully into view.
    void setKeyboardHighlight(std::optional<qsizetype> index) { setHighlight(index); }
    [[nodiscard]] bool isSearchDebouncePending() const;
    // Runs a pending search debounce now, as its timer would.
    void flushSearchDebounce();

    // A pointer tap on row `index`: opens the note, or selects with Ctrl/Cmd or Shift held and
    // in selection mode.
    void handleNoteTap(const QString& id, qsizetype index, Qt::KeyboardModifiers modifiers = {});
    // A touch-and-hold or a press held for the style's press-and-hold interval.
    void handleNoteLongPress(const QString& id);
    // The row's checkbox in selection mode.
    void handleSelectionModeToggle(const QString& id);
    [[nodiscard]] const std::optional<QString>& selectionAnchor() const { return m_anchor; }
    void openNoteAtListIndex(qsizetype index, bool keepListNavOnWideScreen = false,
                             bool keepSearchFocus = false);
    // Pull to refresh's action; the toast tells when the list is still empty.
    QCoro::Task<void> handleNoteListPullRefresh();

    // The row menu at `globalPos` (a secondary click): on the row alone, or on every selected
    // note when the row is among them.
    QCoro::Task<void> handleContextMenu(QString id, QPoint globalPos);
    QCoro::Task<void> handleSetPinnedForNotes(QStringList ids, bool pinned, QString successText);
    QCoro::Task<void> handleDeleteWithConfirmation(QStringList ids, qsizetype count,
                                                   bool permanent);
    QCoro::Task<void> handleRestoreNotes(QStringList ids);
    [[nodiscard]] static QString deleteConfirmationMessage(qsizetype count, bool permanent);
    // Drops the scroll places kept for views built again, so the next view starts at the top
    // (a fresh window, or a test that builds many lists in one process).
    static void forgetScrollPlaces();

    [[nodiscard]] NoteListSelectionToolbar* selectionToolbar() const { return m_toolbar; }
    [[nodiscard]] NoteListSelectionHeader* selectionHeader() const { return m_selectionHeader; }
    [[nodiscard]] NoteListSwipeToOpen* swipeToOpen() const { return m_swipe; }
    [[nodiscard]] bool isBoundaryScrollRunning() const;
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool isWide() const;
    [[nodiscard]] std::optional<QString> queryOrNone() const;
    void buildHeader();
    void buildPanels();
    void updateHeader();
    void onSpaceListChanged();
    void updateArea();
    void updateChrome();
    void onSearchChanged();
    void onSearchDebounce();
    void applySearchQueryAndRefresh(const QString& query);
    void handleClearSearch(bool keepFocus);
    void onFilterChanged();
    void applyFilterChange();
    void onScroll();
    void onSearchFocusRequest();
    // A real index with `markScroll` brings the row into view.
    void setHighlight(std::optional<qsizetype> index, bool markScroll = true);
    void ensureHighlightVisible();
    void realignHighlight();
    void activateListNavAt(qsizetype index);
    bool handleListKeyEvent(const QKeyEvent& event);
    void watchRowPress(QEvent* event);
    bool handleSearchHardwareKey(const QKeyEvent& event);
    void handleArrow(bool isUp, bool modPressed);
    void moveListNavHighlight(bool isUp);
    void jumpToBoundary(bool isUp);
    void loadMoreNotesIfNeeded();
    // After the rows or the viewport change: a list whose end is in reach asks for the next
    // page (and so learns it is complete) without waiting for a scroll.
    void scheduleReachCheck();
    void loadMoreIfTheEndIsInReach();
    void onNoteListItemsChanged();
    void applyShiftRangeSelection(const QString& id);
    void onSelectionModeChanged();
    void updateSelectionBars();
    void triggerSwipeOpen();
    QCoro::Task<void> runSelectionAction(QCoro::Task<void> action, QString successText);
    QCoro::Task<bool> confirmDeletion(qsizetype count, bool permanent);
    [[nodiscard]] ui_kit::AppPopupMenuItem* buildNoteMenuItem(NoteListActionIcon icon,
                                                              const QString& label,
                                                              const QString& value,
                                                              const QColor& color);
    // Hands the note open beside the list (none in a narrow window) over to a blank editor
    // when it is among `ids`; reads nothing of the view, which may be gone by then.
    static QCoro::Task<void> resetWideScreenEditorIfDeletedSelectionContainsOpened(
        QStringList ids, std::optional<QString> openedBeside, NoteListEditorLink editor);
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
    QTimer* m_longPress;
    NoteListSelectionHeader* m_selectionHeader = nullptr;
    NoteListSelectionToolbar* m_toolbar = nullptr;
    NoteListSwipeToOpen* m_swipe = nullptr;
    QPropertyAnimation* m_boundaryScroll = nullptr;
    // The rows the highlight was last kept across.
    NoteRows m_shownRows;
    // A press on the rows: where and on which note, for the long press and to tell a tap
    // from a drag.
    std::optional<QPoint> m_pressPos;
    QString m_pressId;
    bool m_longPressFired = false;
    bool m_tapCancelled = false;
    // The highlighted row still follows the measuring of the rows around it.
    bool m_alignHighlight = false;
    bool m_reachCheckPending = false;
    bool m_lastSelectionMode = false;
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
