#pragma once

#include <QObject>
#include <memory>

namespace mirt::commands {
class EditorCommandPaletteLauncher;
}
namespace mirt::editor {
class NoteEditorContent;
class NoteEditorNoteCommandsDelegate;
} // namespace mirt::editor
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// Joins one wide editor to what the shell owns: its command palette (opened over the window
// by the palette chord, the palette button or a palette row) and its note commands, which go
// home, push the PDF export page and show toasts through the application's router.
class WideEditorCommandWiring final : public QObject {
    Q_OBJECT
public:
    WideEditorCommandWiring(platform::ProviderContainer& container,
                            editor::NoteEditorContent& content, QWidget* screen);
    ~WideEditorCommandWiring() override;

    [[nodiscard]] commands::EditorCommandPaletteLauncher& palette() const { return *m_palette; }
    [[nodiscard]] editor::NoteEditorNoteCommandsDelegate& noteCommands() const
    {
        return *m_noteCommands;
    }

private:
    commands::EditorCommandPaletteLauncher* m_palette;
    std::unique_ptr<editor::NoteEditorNoteCommandsDelegate> m_noteCommands;
};

} // namespace mirt::shell
