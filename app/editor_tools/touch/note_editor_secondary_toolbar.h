#pragma once

#include "editor_tools/touch/accessory_formatting_grid.h"
#include "editor_tools/touch/cursor_touchpad_mixin.h"
#include "editor_tools/touch/keyboard_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace mirt::commands {
class EditorCommandManager;
}

namespace mirt::editor_tools {

class CursorTouchpadKnob;
class NoteEditorCursorTouchpadAdapter;
class NoteEditorToolbarNotifier;
class TouchScriptCommandRunner;
class TouchToolButton;

// The command panel that takes the soft keyboard's place: Regular (the formatting grid),
// Cursor (a touchpad knob, step buttons and the selection toggle) and Extended (the user's
// script commands). Tabs follow the notifier's requests and report the user's choice back;
// every change of tab ends selection mode. It never takes the keyboard focus.
class NoteEditorSecondaryToolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDividerThickness = 0.6;
    static constexpr int kTabBarHeight = 36;
    static constexpr int kStepButtonSize = 54;
    static constexpr double kSwipeDistance = 48;

    // Builds the list of the user's script commands; a tap on a row calls `run` with the row
    // and the command's script.
    using CommandListFactory =
        std::function<QWidget*(std::function<void(QWidget*, const QString&)> run, QWidget* parent)>;

    struct Inputs {
        commands::EditorCommandManager& manager;
        int initialTab = 0;
        NoteEditorCursorTouchpadAdapter* touchpadAdapter = nullptr;
        NoteEditorToolbarNotifier& notifier;
        // Opens find and replace.
        std::function<void()> onFind;
        // Runs the Extended tab's scripts; null: that tab says scripts are not available.
        TouchScriptCommandRunner* scriptRunner = nullptr;
        CommandListFactory buildCommandList;
        AccessoryFormattingGrid::PictureDialog pictureDialog;
        std::function<QString(const QString&)> commandSvg;
    };

    explicit NoteEditorSecondaryToolbar(Inputs inputs, QWidget* parent = nullptr);
    ~NoteEditorSecondaryToolbar() override;

    [[nodiscard]] int currentTab() const;
    // Moves to a tab as the tab bar would (a user's choice).
    void selectTab(int index);
    [[nodiscard]] SelectionMode selectionMode() const { return m_selectionMode; }
    void setSelectionMode(SelectionMode mode);
    [[nodiscard]] bool isTabSwipeLocked() const { return m_tabSwipeLocked; }
    [[nodiscard]] AccessoryFormattingGrid* grid() const { return m_grid; }
    [[nodiscard]] CursorTouchpadKnob* knob() const { return m_knob; }
    [[nodiscard]] QToolButton* selectionToggle() const { return m_selectionToggle; }
    [[nodiscard]] QToolButton* tabButton(int index) const;
    [[nodiscard]] QWidget* extendedTab() const { return m_extended; }
    [[nodiscard]] CursorTouchpadMixin& touchpad() { return m_touchpad; }

    void moveToLineBound(bool forward);
    void moveCursorByCharacter(int delta);
    // The panel closes: a drag on the knob ends without reaching the editor, and the notifier's
    // requests are no longer followed.
    void discard();
    // The drag on the knob ended: tab swiping is free again.
    void onTouchpadTrackingEnd();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCursorTab();
    QWidget* buildExtendedTab();
    QWidget* buildTabBar();
    void handleTabChange(int index);
    void onPanelOpenTick();
    void setTabSwipeLocked(bool locked);
    void restyle();
    void retranslate();

    Inputs m_inputs;
    CursorTouchpadMixin m_touchpad;
    QStackedWidget* m_tabs = nullptr;
    AccessoryFormattingGrid* m_grid = nullptr;
    QWidget* m_cursorTab = nullptr;
    QWidget* m_extended = nullptr;
    CursorTouchpadKnob* m_knob = nullptr;
    QToolButton* m_selectionToggle = nullptr;
    QLabel* m_hint = nullptr;
    QList<TouchToolButton*> m_stepButtons;
    QList<QToolButton*> m_tabButtons;
    SelectionMode m_selectionMode = SelectionMode::off;
    bool m_tabSwipeLocked = false;
    int m_lastTab = 0;
    QPointF m_swipeStart;
    bool m_swiping = false;
};

} // namespace mirt::editor_tools
