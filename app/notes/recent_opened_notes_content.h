#pragma once

#include "notes/recent_opened_note.h"
#include "ui_kit/desktop_overlay_focus_restore.h"
#include "ui_kit/list_keyboard_selection_scroll_gate.h"
#include "ui_kit/picker_filter_search_history_handle.h"
#include "ui_kit/picker_list_focus_controller.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace mirt::ui_kit {
class DesktopOverlayPickerRow;
class PickerFilterBar;
class ScrollSelectedIntoView;
} // namespace mirt::ui_kit

namespace mirt::notes {

class RecentOpenedNotesNotifier;

// The recent-notes switcher's filter bar and list, shared by the wide panel and the narrow
// sheet: the recently opened notes newest first, filtered by title or id as the user types,
// with full keyboard control, the filter's query history and a Clear that empties the list.
// Choosing a row closes the switcher and hands the note's id on.
class RecentOpenedNotesContent final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        RecentOpenedNotesNotifier* notes = nullptr;
        ui_kit::PickerSearchQueryHistory* history = nullptr;
        std::function<QCoro::Task<void>(QString noteId)> onSelected;
        std::function<void(ui_kit::DesktopOverlayFocusRestoreReason)> onDismiss;
        // The note the editor shows; its row is marked.
        std::optional<QString> currentNoteId;
        ui_kit::PickerInteractionProfile profile =
            ui_kit::PickerInteractionProfile::desktopOverlay;
        bool showCloseButton = false;
    };

    explicit RecentOpenedNotesContent(Options options, QWidget* parent = nullptr);
    // Commits the filter text to the query history.
    ~RecentOpenedNotesContent() override;

    [[nodiscard]] const RecentOpenedNoteList& filteredNotes() const { return m_filtered; }
    [[nodiscard]] std::optional<int> focusedIndex() const { return m_focus.focusedIndex(); }
    [[nodiscard]] QLineEdit* filterField() const;
    [[nodiscard]] QPushButton* clearButton() const { return m_clear; }
    [[nodiscard]] QLabel* emptyLabel() const { return m_empty; }
    [[nodiscard]] QScrollArea* listArea() const { return m_area; }
    [[nodiscard]] QList<ui_kit::DesktopOverlayPickerRow*> rows() const { return m_rows; }

    // Chooses the row at `index` of the filtered list; nothing outside it.
    void activateAt(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshRowStates();
    void onFieldValueChanged();
    bool handleKey(const QKeyEvent& event);

    Options m_options;
    ui_kit::PickerListFocusController m_focus;
    std::unique_ptr<ui_kit::PickerFilterSearchHistoryHandle> m_historyHandle;
    ui_kit::ListKeyboardSelectionScrollGate m_scrollGate;
    ui_kit::PickerFilterBar* m_bar = nullptr;
    QPushButton* m_clear = nullptr;
    QScrollArea* m_area = nullptr;
    QWidget* m_container = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    QLabel* m_empty = nullptr;
    QList<ui_kit::DesktopOverlayPickerRow*> m_rows;
    QList<ui_kit::ScrollSelectedIntoView*> m_rowScrollers;
    RecentOpenedNoteList m_filtered;
    bool m_focusedOnce = false;
};

} // namespace mirt::notes
