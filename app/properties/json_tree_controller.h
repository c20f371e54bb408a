#pragma once

#include "properties/flat_list_item.h"
#include "properties/json_edit_session_notifier.h"
#include "properties/json_editor_picker_state.h"
#include "properties/json_node.h"
#include "properties/meta_map_notifier.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirt::platform {
class FrameScheduler;
}

namespace mirt::properties {

enum class JsonEditorMode { free };
enum class JsonPropertyEditorPresentation { embeddedPanel };

// Owns one property tree and is the only place it changes. Views listen to changed() and
// rebuild; hosts listen to exportNotifier() for the JSON of each edit. Interface thread only.
class JsonTreeController final : public QObject {
    Q_OBJECT
public:
    // A controller over `map`; its first export is already in exportNotifier().
    [[nodiscard]] static std::unique_ptr<JsonTreeController> free(const nlohmann::ordered_json& map,
                                                                  QObject* parent = nullptr);

    [[nodiscard]] const std::vector<JsonNode>& roots() const { return m_roots; }
    [[nodiscard]] JsonEditorMode mode() const { return JsonEditorMode::free; }
    [[nodiscard]] const std::optional<JsonEditorPickerState>& picker() const { return m_picker; }
    [[nodiscard]] MetaMapNotifier& exportNotifier() { return m_export; }
    [[nodiscard]] JsonEditSessionNotifier& editSession() { return m_editSession; }

    [[nodiscard]] nlohmann::ordered_json exportJson() const;
    [[nodiscard]] std::vector<FlatListItem> buildFlatList() const;

    void openPicker(const QString& parentId, int depth);
    void closePicker();
    [[nodiscard]] bool pickerShowKeyInput() const;
    [[nodiscard]] bool canConfirmPicker(bool needsKey) const;
    void pickerSetType(JsonFieldType type);
    void pickerSetKey(const QString& key);
    void pickerToggleArray();
    void confirmAdd(bool needsKey);

    void addArrayItem(const QString& arrayId);
    // The id of the new item's first leaf, to focus; none when nothing was inserted.
    std::optional<QString> insertArrayItemAfterDirectChild(const QString& itemId);
    void toggleExpanded(const QString& id);
    void deleteNode(const QString& id);
    // Trimmed; an empty key or one a sibling already has is ignored silently.
    void commitKey(const QString& id, const QString& text);
    void commitValue(const QString& id, const nlohmann::ordered_json& value);
    void replaceRootsFromJson(const nlohmann::ordered_json& map);

    void registerKeyFocus(const QString& id, QWidget* field);
    void registerValueFocus(const QString& id, QWidget* field);
    void unregisterKeyFocus(const QString& id);
    void unregisterValueFocus(const QString& id);
    [[nodiscard]] QWidget* keyFocus(const QString& id) const { return m_keyFocus.value(id); }
    [[nodiscard]] QWidget* valueFocus(const QString& id) const { return m_valueFocus.value(id); }

    // Along every registered key and leaf value field, from the node's key field, wrapping.
    void focusAdjacentEditableField(const QString& id, bool forward);
    // Along the value fields of the visible leaves, wrapping.
    void focusNextValue(const QString& id);
    void focusPreviousValue(const QString& id);
    // After the next frame and the one after, so a row built for a new node can register first.
    void focusValueField(const QString& id);

    void setEditSession(JsonFormEditSession session);
    // Only when the current session belongs to `field`.
    void clearEditSession(QWidget* field);

    // The widget whose paints count as frames; without one, "after a frame" is the next turn.
    void setFrameHost(QWidget* host);
    void runAfterFrame(std::function<void()> callback);

signals:
    // The tree, the picker or the expansion changed; views rebuild.
    void changed();

private:
    JsonTreeController(const nlohmann::ordered_json& map, QObject* parent);

    void emitExport();
    // Runs a change of the tree; a failure is logged and leaves tree and picker as they were.
    bool guarded(const char* what, const std::function<void()>& change);
    void focusAdjacentValue(const QString& id, int step);
    static void requestFocus(QWidget* field);

    std::vector<JsonNode> m_roots;
    std::optional<JsonEditorPickerState> m_picker;
    MetaMapNotifier m_export;
    JsonEditSessionNotifier m_editSession;
    QHash<QString, QPointer<QWidget>> m_keyFocus;
    QHash<QString, QPointer<QWidget>> m_valueFocus;
    QPointer<QWidget> m_frameHost;
    platform::FrameScheduler* m_frames = nullptr;
};

} // namespace mirt::properties
