#pragma once

#include "editor/note_editor_state.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace mirt::editor {
class NoteEditorNotifier;
}
namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::properties {

class JsonPropertyDualModeEditor;
class JsonTreeController;

// The note's front matter in the dual-mode property editor. It keeps one tree for the note it
// was made for; edits go to the note editor, and only a front matter that did not come from this
// tree (changed elsewhere, or stored differently once saved) is pushed back into it.
class NoteMetaSection final : public QWidget {
    Q_OBJECT
public:
    NoteMetaSection(std::optional<QString> noteId, const editor::NoteEditorState& state, bool enabled,
                    editor::NoteEditorNotifier* editor, platform::PreferencesStore* preferences,
                    QWidget* parent = nullptr);
    ~NoteMetaSection() override;

    // The note editor's next state for the same note.
    void setState(const editor::NoteEditorState& state, bool enabled);

    [[nodiscard]] const std::optional<QString>& noteId() const { return m_noteId; }
    [[nodiscard]] JsonTreeController* controller() const { return m_controller.get(); }
    [[nodiscard]] JsonPropertyDualModeEditor* editor() const { return m_editor; }

private:
    void commitMetaToProvider(const nlohmann::ordered_json& map);
    void syncMetaFromProvider(const editor::NoteEditorState& previous, const editor::NoteEditorState& next);

    std::optional<QString> m_noteId;
    editor::NoteEditorState m_state;
    QPointer<editor::NoteEditorNotifier> m_notifier;
    std::unique_ptr<JsonTreeController> m_controller;
    std::optional<nlohmann::ordered_json> m_externalMetaOverride;
    JsonPropertyDualModeEditor* m_editor = nullptr;
};

} // namespace mirt::properties
