/*
 * Keeps the tree as a value that each edit replaces with a new one computed by JsonTreeOps.
 * Inserting and deleting run inside guarded(), then publish the export before emitting changed(),
 * so a view that rebuilds finds the export up to date. Committing a key or value only publishes
 * the export, while picker and expansion changes only emit changed(). Focus moves use two maps
 * from node id to field, read in the order of the flat list.
 */
#include "properties/json_tree_controller.h"

#include "platform/frame_scheduler.h"
#include "platform/logging.h"
#include "properties/json_tree_ops.h"
#include "properties/json_tree_serializer.h"

#include <QTimer>

namespace mirt::properties {

MIRT_LOGGING_CATEGORY(lcJsonTreeController, "mirt.properties.tree")

std::unique_ptr<JsonTreeController> JsonTreeController::free(const nlohmann::ordered_json& map, QObject* parent)
{
    return std::unique_ptr<JsonTreeController>(new JsonTreeController(map, parent));
}

JsonTreeController::JsonTreeController(const nlohmann::ordered_json& map, QObject* parent)
    : QObject(parent), m_roots(JsonTreeSerializer::importFromJson(map))
{
    emitExport();
}

nlohmann::ordered_json JsonTreeController::exportJson() const
{
    return JsonTreeSerializer::exportJson(m_roots);
}

std::vector<FlatListItem> JsonTreeController::buildFlatList() const
{
    return JsonTreeOps::buildFlatList(m_roots);
}

void JsonTreeController::emitExport()
{
    m_export.setValue(exportJson());
}

// Copies the tree and the picker before running the change and assigns them back if anything is
// thrown. True means only that nothing was thrown; the change may have returned early without
// altering the tree. Exporting and emitting are left to the caller, so a rolled back edit is not
// announced.
bool JsonTreeController::guarded(const char* what, const std::function<void()>& change)
{
    const auto roots = m_roots;
    const auto picker = m_picker;
    try {
        change();
        return true;
    } catch (...) {
        m_roots = roots;
        m_picker = picker;
        qCCritical(lcJsonTreeController).noquote()
            << QString::fromUtf8(what) << platform::Logging::describe(std::current_exception());
        return false;
    }
}

void JsonTreeController::openPicker(const QString& parentId, int depth)
{
    // The root id stands for the top-level list and matches no node to expand. Any other parent is
    // expanded because the flat list shows an add row only below an expanded container.
    if (parentId != kJsonRootParentId) {
        m_roots = JsonTreeOps::updateNode(m_roots, parentId, [](const JsonNode& n) { return n.withExpanded(true); });
    }
    // Replaces a picker that is already open, so there is at most one, and what was typed into the
    // old one is dropped.
    m_picker = JsonEditorPickerState{parentId, depth, JsonFieldType::string, false, QString(), std::nullopt};
    emit changed();
}

void JsonTreeController::closePicker()
{
    if (m_picker) {
        m_picker.reset();
        emit changed();
    }
}

bool JsonTreeController::pickerShowKeyInput() const
{
    return JsonTreeOps::pickerShowKeyInput(m_picker, m_roots);
}

bool JsonTreeController::canConfirmPicker(bool needsKey) const
{
    return m_picker && JsonTreeOps::canConfirmPicker(*m_picker, m_roots, needsKey);
}

void JsonTreeController::pickerSetType(JsonFieldType type)
{
    if (m_picker) {
        m_picker = m_picker->withChanges(type, {}, {}, {}, true);
        emit changed();
    }
}

void JsonTreeController::pickerSetKey(const QString& key)
{
    if (m_picker) {
        m_picker = m_picker->withChanges({}, {}, key, {}, true);
        emit changed();
    }
}

void JsonTreeController::pickerToggleArray()
{
    if (m_picker) {
        m_picker = m_picker->withChanges({}, !m_picker->isArray);
        emit changed();
    }
}

// Adds the picked field in two stages: a refused key leaves the picker open with an error, an
// accepted one is inserted and closes it. For example, " a " beside a sibling "a" is trimmed,
// found to be a duplicate and marked fieldNameExists, while a blank key gives enterFieldName.
void JsonTreeController::confirmAdd(bool needsKey)
{
    if (!m_picker) {
        return;
    }
    if (!canConfirmPicker(needsKey)) {
        m_picker = m_picker->withChanges({}, {}, {},
                                         m_picker->keyValue.trimmed().isEmpty()
                                             ? JsonEditorPickerError::enterFieldName
                                             : JsonEditorPickerError::fieldNameExists);
        emit changed();
        return;
    }
    const bool done = guarded("添加字段失败:", [&] {
        const auto node = JsonTreeOps::nodeFromPicker(*m_picker, needsKey);
        if (!node) {
            return;
        }
        m_roots = JsonTreeOps::insertChild(m_roots, m_picker->parentId, *node);
        // Closing the picker belongs to the guarded change, after its parentId has been used. If
        // the insert throws, the picker comes back with the key the user typed.
        m_picker.reset();
    });
    if (done) {
        emitExport();
        emit changed();
    }
}

// Appends an item shaped like the array's first one. An empty array has nothing to copy, so the
// picker opens to ask for the type instead.
void JsonTreeController::addArrayItem(const QString& arrayId)
{
    const auto found = JsonTreeOps::findNode(m_roots, arrayId);
    if (!found || !found->node.isArray()) {
        return;
    }
    if (found->node.children.empty()) {
        openPicker(arrayId, 0);
        return;
    }
    const bool done = guarded("添加数组项失败:", [&] {
        // The key is the next index: with three items, keyed 0 to 2, the clone gets "3". Its
        // leaves hold default values, not those of the first item.
        const JsonNode clone = JsonTreeOps::deepClone(found->node.children.front(),
                                                      QString::number(found->node.children.size()));
        m_roots = JsonTreeOps::insertChild(m_roots, arrayId, clone);
    });
    if (done) {
        emitExport();
        emit changed();
    }
}

// Finds the array through the item's parent, so a top-level node or a child of an object yields
// none. The new item copies the shape of the first item, not of the one it follows. A clone
// without any leaf also yields none, although it was inserted.
std::optional<QString> JsonTreeController::insertArrayItemAfterDirectChild(const QString& itemId)
{
    const auto arrayId = JsonTreeOps::findParentId(m_roots, itemId);
    if (!arrayId) {
        return std::nullopt;
    }
    const auto array = JsonTreeOps::findNode(m_roots, *arrayId);
    if (!array || !array->node.isArray() || array->node.children.empty()) {
        return std::nullopt;
    }
    const auto& items = array->node.children;
    const auto at = std::find_if(items.begin(), items.end(), [&](const JsonNode& n) { return n.id == itemId; });
    if (at == items.end()) {
        return std::nullopt;
    }
    std::optional<QString> focusId;
    const bool done = guarded("插入数组项失败:", [&] {
        const JsonNode clone = JsonTreeOps::deepClone(items.front());
        // The clone still carries the first item's key here; the insert renumbers the array.
        // Inserting after item 0 of three makes the clone 1 and moves the old 1 and 2 to 2 and 3.
        m_roots = JsonTreeOps::insertArrayChildAfter(m_roots, *arrayId, itemId, clone);
        focusId = JsonTreeOps::firstLeafId(clone);
    });
    if (!done) {
        return std::nullopt;
    }
    emitExport();
    emit changed();
    return focusId;
}

void JsonTreeController::toggleExpanded(const QString& id)
{
    m_roots = JsonTreeOps::updateNode(m_roots, id, [](const JsonNode& n) { return n.withExpanded(!n.isExpanded); });
    emit changed();
}

// Removes the node with its whole subtree. The picker is reset inside the guard, so a failed
// delete restores it together with the tree.
void JsonTreeController::deleteNode(const QString& id)
{
    const bool done = guarded("删除字段失败:", [&] {
        m_roots = JsonTreeOps::deleteNode(m_roots, id);
        if (m_picker && m_picker->parentId == id) {
            m_picker.reset();
        }
    });
    if (done) {
        emitExport();
        emit changed();
    }
}

// The node's own id is left out of the duplicate check, so committing its unchanged key is
// accepted. changed() is not emitted, which means that views are not told to rebuild by a key
// edit.
void JsonTreeController::commitKey(const QString& id, const QString& text)
{
    const QString key = text.trimmed();
    if (key.isEmpty()) {
        return;
    }
    const auto found = JsonTreeOps::findNode(m_roots, id);
    if (!found || JsonTreeOps::hasDuplicateKey(found->siblings, key, id)) {
        return;
    }
    m_roots = JsonTreeOps::updateNode(m_roots, id, [&key](const JsonNode& n) { return n.withKey(key); });
    emitExport();
}

// Like commitKey, publishes the export without changed(). An unknown id leaves the tree as it was,
// but the export is still set.
void JsonTreeController::commitValue(const QString& id, const nlohmann::ordered_json& value)
{
    m_roots = JsonTreeOps::updateNode(m_roots, id, [&value](const JsonNode& n) { return n.withValue(value); });
    emitExport();
}

void JsonTreeController::replaceRootsFromJson(const nlohmann::ordered_json& map)
{
    m_roots = JsonTreeSerializer::importFromJson(map);
    // The picker may refer to a parent by an id from the replaced tree.
    m_picker.reset();
    emitExport();
    emit changed();
}

void JsonTreeController::registerKeyFocus(const QString& id, QWidget* field)
{
    m_keyFocus.insert(id, field);
}

void JsonTreeController::registerValueFocus(const QString& id, QWidget* field)
{
    m_valueFocus.insert(id, field);
}

void JsonTreeController::unregisterKeyFocus(const QString& id)
{
    m_keyFocus.remove(id);
}

void JsonTreeController::unregisterValueFocus(const QString& id)
{
    m_valueFocus.remove(id);
}

void JsonTreeController::requestFocus(QWidget* field)
{
    if (field != nullptr) {
        field->setFocus(Qt::OtherFocusReason);
    }
}

// Collects the targets row by row, a node's key before its value, so the order follows the screen
// and collapsed children are left out. Fields that were destroyed read as null through their
// QPointers and are skipped. If the node has no live key field in the list, focus stays where it
// is.
void JsonTreeController::focusAdjacentEditableField(const QString& id, bool forward)
{
    struct Target {
        bool isKey;
        QString nodeId;
    };
    std::vector<Target> targets;
    for (const FlatListItem& item : buildFlatList()) {
        const auto* row = std::get_if<NodeListItem>(&item);
        if (row == nullptr) {
            continue;
        }
        const QString& nodeId = row->row.node.id;
        if (m_keyFocus.value(nodeId)) {
            targets.push_back({true, nodeId});
        }
        if (row->row.node.isLeaf() && m_valueFocus.value(nodeId)) {
            targets.push_back({false, nodeId});
        }
    }
    const auto at = std::find_if(targets.begin(), targets.end(),
                                 [&id](const Target& t) { return t.isKey && t.nodeId == id; });
    if (at == targets.end()) {
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(targets.size());
    // Adding count keeps the dividend from going negative, since % in C++ takes its sign. With
    // four targets, going back from index 0 gives (0 - 1 + 4) % 4 = 3, the last one.
    const std::ptrdiff_t index = ((at - targets.begin()) + (forward ? 1 : -1) + count) % count;
    const Target& next = targets[static_cast<std::size_t>(index)];
    requestFocus(next.isKey ? m_keyFocus.value(next.nodeId) : m_valueFocus.value(next.nodeId));
}

// Counts each visible leaf, whether or not it has a registered field; if the one reached has none,
// focus does not move. The index wraps as in focusAdjacentEditableField, which works for a step no
// lower than minus the number of leaves.
void JsonTreeController::focusAdjacentValue(const QString& id, int step)
{
    QStringList leaves;
    for (const FlatListItem& item : buildFlatList()) {
        if (const auto* row = std::get_if<NodeListItem>(&item); row != nullptr && row->row.node.isLeaf()) {
            leaves << row->row.node.id;
        }
    }
    const auto index = leaves.indexOf(id);
    if (index < 0) {
        return;
    }
    const auto count = leaves.size();
    requestFocus(m_valueFocus.value(leaves.at((index + step + count) % count)));
}

void JsonTreeController::focusNextValue(const QString& id)
{
    focusAdjacentValue(id, 1);
}

void JsonTreeController::focusPreviousValue(const QString& id)
{
    focusAdjacentValue(id, -1);
}

void JsonTreeController::focusValueField(const QString& id)
{
    QPointer<JsonTreeController> self(this);
    // The callbacks hold the id and not the widget, so each looks up the field registered at that
    // moment. The second is queued from inside the first, which puts it one frame later.
    runAfterFrame([self, id] {
        if (!self) {
            return;
        }
        requestFocus(self->m_valueFocus.value(id));
        self->runAfterFrame([self, id] {
            if (self) {
                requestFocus(self->m_valueFocus.value(id));
            }
        });
    });
}

void JsonTreeController::setEditSession(JsonFormEditSession session)
{
    m_editSession.setSession(std::move(session));
}

void JsonTreeController::clearEditSession(QWidget* field)
{
    const auto& current = m_editSession.state();
    // If another field has already started its own session, a late call from the previous field
    // must not end it.
    if (current && current->focusNode == field) {
        m_editSession.setSession(std::nullopt);
    }
}

// Passing the current host again keeps its scheduler. A different host gets a new scheduler, and
// null leaves none, so runAfterFrame falls back to the timer.
void JsonTreeController::setFrameHost(QWidget* host)
{
    if (m_frameHost == host) {
        return;
    }
    delete m_frames;
    m_frames = nullptr;
    m_frameHost = host;
    if (host != nullptr) {
        m_frames = new platform::FrameScheduler(host, this);
    }
}

void JsonTreeController::runAfterFrame(std::function<void()> callback)
{
    // The host pointer clears itself when the widget is destroyed, but the scheduler is a child of
    // this controller and remains. Both are tested so that callbacks then go to the timer and do
    // not wait for a widget that is gone.
    if (m_frames != nullptr && m_frameHost) {
        m_frames->addPostFrameCallback(std::move(callback));
    } else {
        QTimer::singleShot(0, this, std::move(callback));
    }
}

} // namespace mirt::properties
