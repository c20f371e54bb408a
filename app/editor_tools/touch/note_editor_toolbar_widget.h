#pragma once

#include "editor_tools/touch/keyboard_state.h"
#include "editor_tools/touch/note_editor_secondary_toolbar.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirt::commands {
class EditorCommandManager;
}

namespace mirt::editor_tools {

class NoteEditorPrimaryToolbar;
class NoteEditorToolbarNotifier;
class PrimaryToolbarRightActionController;

// The strip at the bottom of the editor on touch screens: the 48-pixel accessory row, and under
// it the command panel or the room the soft keyboard covers. It takes no room unless the
// toolbar state reports a soft keyboard or an open panel, and follows every change of it.
class NoteEditorToolbarWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinPanelHeight = 100;

    // The window's bottom metrics in device pixels and the ratio that converts them.
    struct BottomMetrics {
        double keyboardInset = 0;
        double bottomViewPadding = 0;
        double devicePixelRatio = 1;
    };

    struct Inputs {
        NoteEditorToolbarNotifier& notifier;
        commands::EditorCommandManager& manager;
        // The tracker's event, used while the notifier has none of its own.
        std::function<KeyboardStateEvent()> hostEvent;
        NoteEditorCursorTouchpadAdapter* touchpadAdapter = nullptr;
        std::function<void(const QString&)> dispatch;
        PrimaryToolbarRightActionController& rightAction;
        TouchScriptCommandRunner* scriptRunner = nullptr;
        NoteEditorSecondaryToolbar::CommandListFactory buildCommandList;
        AccessoryFormattingGrid::PictureDialog pictureDialog;
        std::function<QString(const QString&)> commandSvg;
        // Empty: no inset (a desktop window).
        std::function<BottomMetrics()> bottomMetrics;
    };

    explicit NoteEditorToolbarWidget(Inputs inputs, QWidget* parent = nullptr);
    ~NoteEditorToolbarWidget() override;

    [[nodiscard]] NoteEditorPrimaryToolbar* row() const { return m_row; }
    // Null while the panel is closed or has too little room.
    [[nodiscard]] NoteEditorSecondaryToolbar* panel() const { return m_panel; }
    // The area under the row (panel, surface stand-in or keyboard room) and the bottom spacer.
    [[nodiscard]] double areaHeight() const { return m_areaHeight; }
    [[nodiscard]] double bottomSpacer() const { return m_bottomSpacer; }
    // Builds again from the toolbar state (every change of it).
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();
    void discardPanel();

    Inputs m_inputs;
    NoteEditorPrimaryToolbar* m_row;
    QPointer<NoteEditorSecondaryToolbar> m_panel;
    double m_areaHeight = 0;
    double m_bottomSpacer = 0;
    bool m_panelOpen = false;
};

} // namespace mirt::editor_tools
