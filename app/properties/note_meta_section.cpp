/*
 * Shows a note's metadata in a property editor and carries changes both ways between its tree and
 * the note editor. Edits go out through one commit callback to the notifier's updateMeta. New
 * states come in through setState, which compares them with the previous state and with the tree,
 * then hands the editor either the state's map or an override kept from such a comparison.
 */
#include "properties/note_meta_section.h"

#include "editor/note_editor_notifier.h"
#include "platform/logging.h"
#include "properties/json_property_dual_mode_editor.h"
#include "properties/json_tree_controller.h"
#include "properties/json_tree_serializer.h"

#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcNoteMetaSection, "mirt.properties.meta")

namespace mirt::properties {

NoteMetaSection::NoteMetaSection(std::optional<QString> noteId, const editor::NoteEditorState& state, bool enabled,
                                 editor::NoteEditorNotifier* editor, platform::PreferencesStore* preferences,
                                 QWidget* parent)
    : QWidget(parent), m_noteId(std::move(noteId)), m_state(state), m_notifier(editor),
      m_controller(JsonTreeController::free(state.meta))
{
    setObjectName(QStringLiteral("note-meta-") + m_noteId.value_or(QStringLiteral("null")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto commit = [this](const nlohmann::ordered_json& map) { commitMetaToProvider(map); };
    m_editor = new JsonPropertyDualModeEditor(
        JsonPropertyDualModeEditor::Options{
            .controller = m_controller.get(),
            .label = QStringLiteral("Meta"),
            .enabled = enabled,
            .externalMap = state.meta,
            .onMapCommitted = commit,
            .onMapChanged = commit,
            .padding = std::nullopt,
            .decorated = false,
            .preferences = preferences,
        },
        this);
    m_editor->setObjectName(QStringLiteral("note-meta-dual-") + m_noteId.value_or(QStringLiteral("null")));
    layout->addWidget(m_editor);
}

// Members are destroyed before QWidget deletes its children, so without the explicit delete the
// controller would be gone while the editor still existed.
NoteMetaSection::~NoteMetaSection()
{
    // The editor listens to the controller; it goes first.
    delete m_editor;
    m_editor = nullptr;
}

void NoteMetaSection::setState(const editor::NoteEditorState& state, bool enabled)
{
    const editor::NoteEditorState previous = std::exchange(m_state, state);
    syncMetaFromProvider(previous, state);
    m_editor->setEnabledForEditing(enabled);
    // The sync has to run first, since it decides whether an override replaces the state's map.
    m_editor->setExternalMap(m_externalMetaOverride ? *m_externalMetaOverride : state.meta);
}

void NoteMetaSection::commitMetaToProvider(const nlohmann::ordered_json& map)
{
    // The QPointer turns null once the notifier is destroyed; the edit then stays in the tree
    // alone.
    if (!m_notifier) {
        return;
    }
    try {
        m_notifier->updateMeta(map);
    } catch (...) {
        platform::Logging::logFailure(lcNoteMetaSection(),
                                      QStringLiteral("Updating the metadata failed:"),
                                      std::current_exception());
    }
}

void NoteMetaSection::syncMetaFromProvider(const editor::NoteEditorState& previous,
                                           const editor::NoteEditorState& next)
{
    std::optional<nlohmann::ordered_json> candidate;
    if (!JsonPropertyDualModeEditor::mapsEqual(next.meta, previous.meta)) {
        // An override belongs to the map it was found against, so a new map in the state ends it.
        m_externalMetaOverride.reset();
        candidate = next.meta;
    } else if (next.saveStatus == editor::SaveStatus::saved && next.noteDetail &&
               !next.noteDetail->meta.trimmed().isEmpty()) {
        // The state's map did not change, but the text stored by a save may read back differently,
        // so that text is compared instead.
        candidate = JsonTreeSerializer::parseMetaMap(next.noteDetail->meta);
    }
    // An edit made here comes back equal to the tree and sets no override. With {"a": 1} in the
    // tree and {"a": 2} arriving, the override becomes {"a": 2}.
    if (candidate && !JsonPropertyDualModeEditor::mapsEqual(*candidate, m_controller->exportJson())) {
        m_externalMetaOverride = candidate;
    }
}

} // namespace mirt::properties
