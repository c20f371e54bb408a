#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_tools/touch/note_editor_toolbar_widget.h"
#include "editor_tools/touch/primary_toolbar_right_action_controller.h"
#include "editor_tools/touch/touch_script_command_runner.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace mirt::editor {
class NoteEditorContent;
}
namespace mirt::platform {
class Clock;
}

namespace mirt::editor_tools {

class CursorTouchpadMixin;
class KeyboardStateManager;
class NoteEditorCursorTouchpadAdapter;
class NoteEditorToolbarNotifier;

// The touch keyboard accessory of one open editor and everything it runs on: the keyboard
// tracker fed by the input method, the toolbar state, the right action, the cursor pad's view
// of the editor and the script runner of the Extended tab.
//
// Where the platform reports no soft keyboard, a touch stands in for it: while the editor was
// last pressed through a touch screen in a window narrower than 600, the tracker sees a
// keyboard of one pixel (an input bar), so the row shows and the panel opens at its default
// height; a mouse press, a hardware key or a wider window ends it.
class NoteEditorTouchAccessory final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowMaxWidth = 600;
    static constexpr double kStandInInset = 1;

    struct Services {
        // The Extended tab's scripts; empty parts: the tab says scripts are unavailable.
        TouchScriptCommandRunner::Services scripts;
        NoteEditorSecondaryToolbar::CommandListFactory buildCommandList;
        AccessoryFormattingGrid::PictureDialog pictureDialog;
        std::function<QString(const QString&)> commandSvg;
        // Tests: keyboard timers and the clipboard reader.
        platform::Clock* clock = nullptr;
        PrimaryToolbarRightActionController::ClipboardReader clipboardReader;
    };

    NoteEditorTouchAccessory(editor::NoteEditorContent& content, Services services, QWidget* parent = nullptr);
    ~NoteEditorTouchAccessory() override;

    // What the application hands to the editor view.
    [[nodiscard]] static std::function<QWidget*(editor::NoteEditorContent&, QWidget*)>
    factory(std::function<Services()> services);

    [[nodiscard]] NoteEditorToolbarNotifier& notifier() const { return *m_notifier; }
    [[nodiscard]] KeyboardStateManager& tracker() const { return *m_tracker; }
    [[nodiscard]] PrimaryToolbarRightActionController& rightAction() const { return *m_rightAction; }
    [[nodiscard]] NoteEditorToolbarWidget* strip() const { return m_strip; }
    [[nodiscard]] bool isTouchMode() const { return m_touchMode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindInputMethod();
    void onInputMethodRectangle();
    void enterTouchMode();
    void leaveTouchMode();
    void onValueChanged();
    [[nodiscard]] bool isNarrow() const;

    editor::NoteEditorContent& m_content;
    Services m_services;
    std::unique_ptr<platform::Clock> m_ownedClock;
    std::unique_ptr<NoteEditorToolbarNotifier> m_notifier;
    std::unique_ptr<KeyboardStateManager> m_tracker;
    std::unique_ptr<PrimaryToolbarRightActionController> m_rightAction;
    std::unique_ptr<NoteEditorCursorTouchpadAdapter> m_touchpad;
    std::unique_ptr<TouchScriptCommandRunner> m_runner;
    NoteEditorToolbarWidget* m_strip = nullptr;
    QPointer<QWidget> m_field;
    QPointer<QWidget> m_viewport;
    engine::Listener m_valueListener;
    bool m_touchMode = false;
    double m_platformInset = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor_tools
