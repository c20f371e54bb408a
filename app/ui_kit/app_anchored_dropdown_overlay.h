#pragma once

#include "ui_kit/anchored_dropdown_layout.h"
#include "ui_kit/app_anchored_dropdown_entry.h"
#include "ui_kit/app_anchored_dropdown_pick.h"
#include "ui_kit/desktop_ui_tokens.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <optional>

class QKeyEvent;
class QScrollArea;
class QWidget;

namespace mirt::ui_kit {

class AnchoredDropdownListItem;
class AnchoredOverlayPanelChrome;
class ModalCompletion;

// An open anchored list: a panel exactly as wide as its field, directly below or above it,
// drawn as a child of the nearest overlay layer that holds the field (the open modal layer,
// else the page's OverlayPortalScope, else the window). It follows the field as it moves,
// closes when the field leaves the screen, on Escape, on a pick and on any press outside the
// field and the list (the press still reaches what lies below). Lists are not modal surfaces.
class AppAnchoredDropdownOverlay final : public QObject {
    Q_OBJECT
public:
    struct Row {
        QString label;
        bool selected = false;
    };

    static constexpr int kRowSpacing = 2;
    static constexpr int kFocusRestoreAttempts = 3;

    // Opens a list of `rows` anchored to `anchor` and completes with the index of the row
    // taken, or nothing when the list closed otherwise (also when it could not open). With
    // `openedByKeyboard` the rows take keyboard focus, the `autofocusIndex` row first; else no
    // row ever takes focus from the field. `anchorFocus` gets the focus back when it closes.
    static QCoro::Task<std::optional<int>> showRows(QWidget* anchor, QWidget* anchorFocus,
                                                    QList<Row> rows, bool openedByKeyboard,
                                                    int autofocusIndex, DesktopUiTokens tokens);

    // The same for typed entries: rows whose value equals `selectedValue` are marked, and the
    // first of them (else the first row) is the autofocus row.
    template <typename T>
    static QCoro::Task<std::optional<AppAnchoredDropdownPick<T>>>
    show(QWidget* anchor, QWidget* anchorFocus, QList<AppAnchoredDropdownEntry<T>> entries,
         bool openedByKeyboard, std::optional<T> selectedValue, DesktopUiTokens tokens)
    {
        QList<Row> rows;
        int autofocus = -1;
        for (const auto& entry : entries) {
            const bool selected = selectedValue.has_value() && entry.value == *selectedValue;
            if (selected && autofocus < 0)
                autofocus = int(rows.size());
            rows.append(Row{entry.label, selected});
        }
        const std::optional<int> picked = co_await showRows(
            anchor, anchorFocus, std::move(rows), openedByKeyboard, std::max(0, autofocus),
            std::move(tokens));
        if (!picked || *picked < 0 || *picked >= entries.size())
            co_return std::nullopt;
        co_return AppAnchoredDropdownPick<T>{entries[*picked].value};
    }

    // Closes the most recently opened list with no pick; false when none was open.
    static bool dismissAnyOpen();
    [[nodiscard]] static bool hasAnyOpen();
    // Above 0 only between a list's closing and the end of the event that closed it, so that
    // the same Escape or press does not also close the modal under the list.
    [[nodiscard]] static int pendingParentEscapeSuppressions();
    // The open lists, oldest first.
    [[nodiscard]] static QList<AppAnchoredDropdownOverlay*> openLists();

    // The layer a list anchored to `anchor` is drawn in.
    [[nodiscard]] static QWidget* hostFor(const QWidget* anchor);

    // Closes the list, answering `pick` (a row index) or nothing; later calls do nothing.
    void close(std::optional<int> pick = std::nullopt);

    [[nodiscard]] QWidget* panel() const;
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scrollArea; }
    [[nodiscard]] const QList<AnchoredDropdownListItem*>& rows() const { return m_rows; }
    [[nodiscard]] AnchoredDropdownPlacement placement() const { return m_placement; }
    [[nodiscard]] QWidget* anchor() const { return m_anchor; }

    ~AppAnchoredDropdownOverlay() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppAnchoredDropdownOverlay(QWidget* host, QWidget* anchor, QWidget* anchorFocus,
                               const QList<Row>& rows, bool openedByKeyboard,
                               const DesktopUiTokens& tokens, ModalCompletion* completion);

    // Measures the anchor again: closes the list when it left the screen, else places the
    // panel when the anchor or the layer changed.
    void track();
    void scheduleTrack();
    void place(const QRect& anchorRect);
    void watchAnchorChain();
    [[nodiscard]] std::optional<QRect> visibleAnchorRect() const;
    [[nodiscard]] bool isPressOutside(QObject* receiver, QEvent* event) const;
    bool handleRowKey(AnchoredDropdownListItem* row, QKeyEvent* event);
    void focusRow(int index);

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_anchorFocus;
    AnchoredOverlayPanelChrome* m_panel = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_list = nullptr;
    QList<AnchoredDropdownListItem*> m_rows;
    QList<QPointer<QWidget>> m_watched;
    QPointer<ModalCompletion> m_completion;
    DesktopUiTokens m_tokens;
    AnchoredDropdownPlacement m_placement;
    QRect m_lastAnchorRect;
    QSize m_lastHostSize;
    bool m_trackScheduled = false;
    bool m_answered = false;
};

} // namespace mirt::ui_kit
