#pragma once

#include "commands/command_palette_display_row.h"
#include "commands/command_shortcut_recording_overlay.h"
#include "ui_kit/desktop_overlay.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;

namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::ui_kit {
class PickerFilterSearchHistoryHandle;
}

namespace mirt::commands {

class CommandPaletteController;
class CommandPaletteListModel;
class CommandPaletteRowDelegate;

// The command palette's panel: a search field over the commands the palette registry offers,
// filtered as the user types. Enter or a click on an enabled row closes the palette, gives the
// focus back and then, on a later turn, dispatches the row's command on the bus.
class EditorCommandPaletteOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 580;
    static constexpr int kMaxHeight = 480;
    static constexpr int kMargin = 24;
    static constexpr double kAlignmentY = -0.35;
    static constexpr double kScrimOpacity = 0.45;
    static constexpr int kCardRadius = 14;
    static constexpr int kEmptyHeight = 96;
    static constexpr const char* kToggleCommandId = "editor.cmd.toggle_command_palette";

    EditorCommandPaletteOverlay(platform::ProviderContainer& container,
                                CommandPaletteController& controller,
                                ui_kit::DesktopOverlayRoute route,
                                std::function<void()> requestEditorFocus,
                                QWidget* parent = nullptr);
    ~EditorCommandPaletteOverlay() override;

    // Where the panel goes in the window's area: centred, above the middle.
    [[nodiscard]] static QRect panelRect(const QRect& area, int preferredHeight);

    [[nodiscard]] QLineEdit* searchField() const { return m_field; }
    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] QLabel* emptyLabel() const { return m_empty; }
    [[nodiscard]] QList<CommandPaletteDisplayRow> filteredRows() const;
    // The panel's height for its content, at most kMaxHeight.
    [[nodiscard]] int preferredHeight() const;

    // Enter: activates the selected row.
    void activateCurrentSelection();
    // Closes the palette without running anything and restores the focus for the reason.
    void dismiss(ui_kit::DesktopOverlayFocusRestoreReason reason);

    // Lays the recording overlay for the command over the palette; no chord runs meanwhile.
    void startShortcutRecording(const QString& commandId);
    // Removes the recording overlay and lets chords run again; nothing when none is shown.
    void endShortcutRecording();
    [[nodiscard]] CommandShortcutRecordingOverlay* recordingOverlay() const { return m_recording; }

signals:
    // The gear of a row was pressed; recording a shortcut starts from here.
    void shortcutSettingsRequested(const QString& commandId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool handleKey(QKeyEvent& event);
    void refresh();
        void onRowPressed(const QPoint& viewportPos);
    void writeSearchQueryFromHistory(const QString& text);

    QPointer<platform::ProviderContainer> m_container;
    CommandPaletteController& m_controller;
    ui_kit::DesktopOverlayRoute m_route;
    std::function<void()> m_requestEditorFocus;
    std::unique_ptr<ui_kit::PickerFilterSearchHistoryHandle> m_history;
    QWidget* m_card = nullptr;
    QLineEdit* m_field = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_empty = nullptr;
    CommandPaletteListModel* m_model = nullptr;
    CommandPaletteRowDelegate* m_delegate = nullptr;
    QList<CommandPaletteDisplayRow> m_allRows;
    QPointer<CommandShortcutRecordingOverlay> m_recording;
    bool m_closing = false;
};

} // namespace mirt::commands
