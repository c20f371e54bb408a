#pragma once

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
class EditorCommandManager;
} // namespace mirt::commands
namespace mirt::engine {
class CodeEditor;
class CodeIndicatorNotifier;
class CodeScrollController;
} // namespace mirt::engine
namespace mirt::ui_kit {
struct AppTheme;
}

namespace mirt::editor {

class NoteEditorFontSizeNotifier;
class NoteEditorNotifier;
class NoteEditorTools;
class VeskoCodeEditingController;

// The note body over the engine's editor: the editor text size at a 1.6 line height, the hint
// of an empty note, line numbers at 0.8 of the text size, word wrap, Tab/Shift-Tab/Enter
// offered to the template placeholders first, paste that tries pictures and files first, and
// read-only while the note is in the trash. Follows the text size, the theme and the note.
class NoteEditorBodyCodeEditor final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLineHeightFactor = 1.6;
    static constexpr double kLineNumberScale = 0.8;
    static constexpr int kGutterGap = 4;

    struct Inputs {
        VeskoCodeEditingController& controller;
        engine::CodeScrollController& scrollController;
        commands::CodeLineEditingControllerAdapter& contentAdapter;
        NoteEditorTools& templateKeyHandler;
        commands::EditorCommandManager& commandManager;
        NoteEditorFontSizeNotifier& fontSize;
        NoteEditorNotifier& noteState;
        // Pictures or files from the clipboard; true when something was inserted. Empty: none.
        std::function<QCoro::Task<bool>()> pasteAssets;
        // Each time the gutter is built: its indicator notifier.
        std::function<void(engine::CodeIndicatorNotifier*)> onLineNumberNotifier;
        // The theme to follow; empty: the theme of this widget's window.
        std::function<ui_kit::AppTheme()> theme;
    };

    explicit NoteEditorBodyCodeEditor(Inputs inputs, QWidget* parent = nullptr);
    ~NoteEditorBodyCodeEditor() override;

    [[nodiscard]] engine::CodeEditor* editor() const { return m_editor; }
    // The size the line numbers are drawn at.
    [[nodiscard]] double lineNumberFontSize() const;
    [[nodiscard]] bool isNoteDeleted() const;

    // Applies the text size, theme and read-only state again.
    void rebuild();

protected:
    void changeEvent(QEvent* event) override;

private:
    Inputs m_inputs;
    engine::CodeEditor* m_editor;
    // A rebuild is already on its way for a theme or font change.
    bool m_rebuildQueued = false;
};

} // namespace mirt::editor
