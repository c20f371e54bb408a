#pragma once

#include "platform/provider_container.h"
#include "platform/watch_handle.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_list_notifier.h"
#include "spaces/space_selector_list_model.h"
#include "spaces/tag_selector_controller.h"
#include "ui_kit/desktop_overlay_focus_restore.h"
#include "ui_kit/list_keyboard_selection_scroll_gate.h"
#include "ui_kit/picker_filter_search_history_handle.h"
#include "ui_kit/picker_list_focus_controller.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;

namespace mirt::spaces {

class SpaceSelectorRowDelegate;

// The space and tag selector's content: a filter field above one list of the directories and
// the tags of the directory shown now. Typing narrows both; the arrows, Home and End move the
// highlight, Alt+Up and Alt+Down browse earlier queries, Enter or a click switches the note
// filter and closes. The only state it changes is the note filter.
class SpaceSelectorContent final : public QWidget {
    Q_OBJECT
public:
    using CloseCallback = std::function<void(ui_kit::DesktopOverlayFocusRestoreReason)>;

    struct Options {
        ui_kit::PickerInteractionProfile profile = ui_kit::PickerInteractionProfile::desktopOverlay;
        bool showCloseButton = false;
        // Runs once, with the reason the selector closes.
        CloseCallback onClose;
    };

    // What the body shows under the filter bar.
    using Body = SpaceSelectorListModel::Body;

    SpaceSelectorContent(platform::ProviderContainer& container, Options options,
                         QWidget* parent = nullptr);
    ~SpaceSelectorContent() override;

    [[nodiscard]] QLineEdit* filterField() const;
    [[nodiscard]] QToolButton* closeButton() const;
    [[nodiscard]] QToolButton* cancelTagButton() const { return m_cancelTag; }
    [[nodiscard]] QListView* list() const { return m_list; }
    [[nodiscard]] const SpaceSelectorListModel& model() const { return m_model; }
    [[nodiscard]] TagSelectorController& tagSection() { return m_tags; }
    [[nodiscard]] std::optional<int> focusedIndex() const { return m_focus.focusedIndex(); }
    [[nodiscard]] Body body() const { return m_body; }
    [[nodiscard]] QString bodyMessage() const;

    // Activates the selectable row at a focus index (directories first, then tags).
    void activateAt(int focusIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void applyFocus();
    void onFilterChanged();
    void onTagSectionChanged();
    void alignFocusToSelectedTag();
    QCoro::Task<void> startTagLoading();
    bool handleKey(QKeyEvent* event);
    void activateFocused();
    void activateTagRow(const TagSelectorVisibleRow& row);
    void cancelTagFilter();
    void close(ui_kit::DesktopOverlayFocusRestoreReason reason);
    void onViewportMouseMove(QMouseEvent* event);
    [[nodiscard]] std::vector<SpaceSelectorDirectoryRow> filteredDirectories() const;
    [[nodiscard]] bool isDesktop() const;

    platform::ProviderContainer& m_container;
    Options m_options;
    platform::WatchHandle<SpaceListNotifier> m_spaceList;
    FilterStateNotifier& m_filter;
    QWidget* m_bar = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_cancelTag = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_spinnerPage = nullptr;
    QWidget* m_listPage = nullptr;
    QListView* m_list = nullptr;
    SpaceSelectorListModel m_model;
    SpaceSelectorRowDelegate* m_delegate = nullptr;
    ui_kit::PickerListFocusController m_focus;
    std::unique_ptr<ui_kit::PickerFilterSearchHistoryHandle> m_history;
    ui_kit::ListKeyboardSelectionScrollGate m_gate;
    TagSelectorController m_tags;
    // Repaints the tag section's spinner row while the tags load.
    QTimer m_loadingTick;
    Body m_body = Body::spinner;
    bool m_initialFocusDone = false;
    bool m_focusSelectedTagWhenLoaded = false;
    bool m_closed = false;
};

} // namespace mirt::spaces
