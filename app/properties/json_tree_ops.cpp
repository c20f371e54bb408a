/*
 * Works on property trees passed by value: an edit returns a new tree and leaves its input
 * untouched. Nodes are found by id with depth-first searches, and inserts and deletes renumber
 * array items so that their keys equal their positions. The same tree is also flattened into the
 * list of rows that views show, with add rows and guide data, and turned into paths. The picker
 * functions check a key first and then build the node that insertChild places.
 */
#include "properties/json_tree_ops.h"

#include <QUuid>

namespace mirt::properties {

namespace {

// Stores the list holding the node along with it, which lets a caller check keys against siblings
// without a second search. The first match in depth-first order ends the search.
bool findInList(const JsonNodes& list, const QString& id, std::optional<JsonNodeLookup>& found)
{
    for (const JsonNode& node : list) {
        if (node.id == id) {
            found = JsonNodeLookup{node, list};
            return true;
        }
        if (findInList(node.children, id, found)) {
            return true;
        }
    }
    return false;
}

// The result tells whether the id was found, because the parent alone cannot: it is empty for a
// top-level node too. Without it the recursion would not know when to stop. findParentId drops
// this distinction and returns none in both cases.
bool findParentIn(const JsonNodes& list, const std::optional<QString>& parentId, const QString& id,
                  std::optional<QString>& parent)
{
    for (const JsonNode& node : list) {
        if (node.id == id) {
            parent = parentId;
            return true;
        }
        if (findParentIn(node.children, node.id, id, parent)) {
            return true;
        }
    }
    return false;
}

// Rewrites the keys of array children to their positions, so 0, 2 becomes 0, 1. Children of
// objects keep their keys but are still visited, since arrays may lie deeper.
JsonNode reindexNode(const JsonNode& node)
{
    if (node.children.empty()) {
        return node;
    }
    JsonNodes children;
    children.reserve(node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        JsonNode child = node.children[i];
        if (node.isArray()) {
            child.key = QString::number(i);
        }
        children.push_back(reindexNode(child));
    }
    return node.withChildren(std::move(children));
}

// Emits a node before its children, which gives the order on screen. An expanded container is
// closed by an add row one level deeper than itself: an array at depth 0 with two leaves yields
// depths 0, 1, 1 and 1. The last-sibling flag looks at nodes only, so it is set even when an add
// row follows.
void walkFlat(const JsonNodes& nodes, int depth, std::vector<FlatListItem>& out)
{
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const JsonNode& node = nodes[i];
        out.emplace_back(NodeListItem{FlatRow{node, depth, i + 1 == nodes.size(), {}, {}}});
        if (node.isLeaf() || !node.isExpanded) {
            continue;
        }
        walkFlat(node.children, depth + 1, out);
        // An array with items offers more of the same type, taken from the first child if none is
        // recorded. An empty array gets the same plain add row as an object.
        if (node.isArray() && !node.children.empty()) {
            out.emplace_back(AddFieldListItem{node.id, depth + 1,
                                              node.arrayItemType.value_or(node.children.front().leafType),
                                              true, {}});
        } else {
            out.emplace_back(AddFieldListItem{node.id, depth + 1, std::nullopt, false, {}});
        }
    }
}

int itemDepth(const FlatListItem& item)
{
    if (const auto* row = std::get_if<NodeListItem>(&item)) {
        return row->row.depth;
    }
    return std::get<AddFieldListItem>(item).depth;
}

// Adds a part before testing the node and removes it again when neither the node nor its subtree
// matches. On success path therefore holds exactly the parts from the top level down to the node.
bool pathIn(const JsonNodes& list, bool parentIsArray, const QString& id, std::vector<JsonPathPart>& path)
{
    for (const JsonNode& node : list) {
        if (parentIsArray) {
            bool ok = false;
            // The index comes from the key, not from the loop, so it relies on array keys having
            // been renumbered. A key that is not a number counts as 0.
            const int index = node.key.toInt(&ok);
            path.emplace_back(JsonPathIndexPart{ok ? index : 0});
        } else {
            path.emplace_back(JsonPathNamePart{node.key});
        }
        if (node.id == id || pathIn(node.children, node.isArray(), id, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

} // namespace

std::optional<JsonNodeLookup> JsonTreeOps::findNode(const JsonNodes& roots, const QString& id)
{
    std::optional<JsonNodeLookup> found;
    findInList(roots, id, found);
    return found;
}

std::optional<QString> JsonTreeOps::findParentId(const JsonNodes& roots, const QString& id)
{
    std::optional<QString> parent;
    findParentIn(roots, std::nullopt, id, parent);
    return parent;
}

// Rebuilds the levels above the match and goes through the remaining branches as well. Children of
// a matching node are not searched, as update supplies the whole replacement. An unknown id gives
// back an equal tree, and array keys are not renumbered here.
JsonNodes JsonTreeOps::updateNode(const JsonNodes& roots, const QString& id,
                                  const std::function<JsonNode(const JsonNode&)>& update)
{
    JsonNodes result;
    result.reserve(roots.size());
    for (const JsonNode& node : roots) {
        if (node.id == id) {
            result.push_back(update(node));
        } else if (node.children.empty()) {
            result.push_back(node);
        } else {
            result.push_back(node.withChildren(updateNode(node.children, id, update)));
        }
    }
    return result;
}

// Appends the node as the last child and expands the parent so that it shows. In an array the
// node's own key is replaced by the next index. If the parent id is unknown, the node is not
// inserted and no error is reported.
JsonNodes JsonTreeOps::insertChild(const JsonNodes& roots, const QString& parentId, const JsonNode& node)
{
    if (parentId == kJsonRootParentId) {
        JsonNodes result = roots;
        result.push_back(node);
        return reindexAll(result);
    }
    return reindexAll(updateNode(roots, parentId, [&node](const JsonNode& parent) {
        JsonNode child = node;
        if (parent.isArray()) {
            child.key = QString::number(parent.children.size());
        }
        JsonNodes children = parent.children;
        children.push_back(std::move(child));
        JsonNode updated = parent.withChildren(std::move(children));
        updated.isExpanded = true;
        return updated;
    }));
}

// Returns the array unchanged when the target is not an array or afterId is not among its direct
// items. The new node's key does not matter, because reindexAll sets it from the position.
JsonNodes JsonTreeOps::insertArrayChildAfter(const JsonNodes& roots, const QString& arrayId,
                                             const QString& afterId, const JsonNode& node)
{
    return reindexAll(updateNode(roots, arrayId, [&](const JsonNode& target) {
        if (!target.isArray()) {
            return target;
        }
        const auto at = std::find_if(target.children.begin(), target.children.end(),
                                     [&afterId](const JsonNode& item) { return item.id == afterId; });
        if (at == target.children.end()) {
            return target;
        }
        JsonNodes children = target.children;
        // The iterator found belongs to target.children and cannot be used on the copy, so it is
        // turned into an offset first. An item at offset 0 puts the new node at 1.
        children.insert(children.begin() + (at - target.children.begin()) + 1, node);
        JsonNode updated = target.withChildren(std::move(children));
        updated.isExpanded = true;
        return updated;
    }));
}

// Looks for the id in the list it was given and, failing that, calls itself on each node's
// children. Erasing a node takes its subtree along.
JsonNodes JsonTreeOps::deleteNode(const JsonNodes& roots, const QString& id)
{
    const auto at = std::find_if(roots.begin(), roots.end(), [&id](const JsonNode& n) { return n.id == id; });
    if (at != roots.end()) {
        JsonNodes rest = roots;
        rest.erase(rest.begin() + (at - roots.begin()));
        return reindexAll(rest);
    }
    JsonNodes result;
    result.reserve(roots.size());
    for (const JsonNode& node : roots) {
        if (node.children.empty()) {
            result.push_back(node);
            continue;
        }
        JsonNodes children = deleteNode(node.children, id);
        // The recursive call sees the children as a plain list and cannot know that they belong to
        // an array, so their own keys are renumbered here. Deleting item 1 of three leaves keys 0
        // and 2, which become 0 and 1.
        if (node.isArray()) {
            for (std::size_t i = 0; i < children.size(); ++i) {
                children[i].key = QString::number(i);
            }
        }
        result.push_back(node.withChildren(std::move(children)));
    }
    return result;
}

// Only keys below the given nodes change. The given nodes keep theirs, so top-level fields are not
// turned into indexes.
JsonNodes JsonTreeOps::reindexAll(const JsonNodes& nodes)
{
    JsonNodes result;
    result.reserve(nodes.size());
    for (const JsonNode& node : nodes) {
        result.push_back(reindexNode(node));
    }
    return result;
}

// Copies the shape but not the contents: types and containers stay, leaves get default values, and
// the clone is fully expanded. Each node needs a new id, since searches, updates and the focus
// maps identify nodes by id alone.
JsonNode JsonTreeOps::deepClone(const JsonNode& node, const std::optional<QString>& newKey)
{
    JsonNode clone;
    clone.id = newNodeId();
    clone.key = newKey.value_or(node.key);
    clone.leafType = node.leafType;
    clone.container = node.container;
    clone.arrayItemType = node.arrayItemType;
    clone.isExpanded = true;
    if (node.isLeaf()) {
        clone.value = defaultLeafValue(node.leafType);
        return clone;
    }
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const JsonNode& child = node.children[i];
        clone.children.push_back(
            deepClone(child, node.isArray() ? QString::number(i) : child.key));
    }
    return clone;
}

// Without a key the node gets "0" for the time being, which insertChild overwrites when the parent
// is an array. A key that is blank after trimming gives none.
std::optional<JsonNode> JsonTreeOps::nodeFromPicker(const JsonEditorPickerState& picker, bool needsKey)
{
    const QString key = needsKey ? picker.keyValue.trimmed() : QStringLiteral("0");
    if (key.isEmpty()) {
        return std::nullopt;
    }
    JsonNode node;
    node.id = newNodeId();
    node.key = key;
    node.isExpanded = true;
    // The array flag is tested before the type, so an array of objects becomes an array container
    // with object as its item type, not an object.
    if (picker.isArray) {
        node.container = JsonContainerKind::array;
        node.leafType = picker.selectedType;
        node.arrayItemType = picker.selectedType;
    } else if (picker.selectedType == JsonFieldType::object) {
        node.container = JsonContainerKind::object;
        node.leafType = JsonFieldType::object;
    } else {
        node.leafType = picker.selectedType;
        node.value = defaultLeafValue(picker.selectedType);
    }
    return node;
}

QString JsonTreeOps::newNodeId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::vector<FlatListItem> JsonTreeOps::buildFlatList(const JsonNodes& roots)
{
    std::vector<FlatListItem> items;
    walkFlat(roots, 0, items);
    // The root's add row is added even to an empty tree, so there is a place to add the first
    // field. At depth 0 it ends the last subtree and belongs to none.
    items.emplace_back(AddFieldListItem{kJsonRootParentId, 0, std::nullopt, false, {}});
    return annotateSubtreeGuides(std::move(items));
}

// A subtree is the run of rows after its head that are deeper than the head. Take A at depth 0
// holding B at depth 1 with one leaf, all expanded: the depths are 0, 1, 2, 2, 1 and 0 with the
// add rows, so A counts 4 rows and B counts 2.
std::vector<FlatListItem> JsonTreeOps::annotateSubtreeGuides(std::vector<FlatListItem> items)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* head = std::get_if<NodeListItem>(&items[i]);
        if (head == nullptr || head->row.node.isLeaf() || !head->row.node.isExpanded) {
            continue;
        }
        const int depth = head->row.depth;
        std::size_t end = i + 1;
        while (end < items.size() && itemDepth(items[end]) > depth) {
            ++end;
        }
        if (end == i + 1) {
            continue;
        }
        head->row.subtreeChildRowCount = static_cast<int>(end - i - 1);
        // Outer heads come first and inner ones overwrite their column, so a row ends with the
        // depth of its nearest container. In the example the leaf is set to 0 by A and then to 1
        // by B.
        for (std::size_t j = i + 1; j < end; ++j) {
            std::visit(
                [depth](auto& item) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(item)>, NodeListItem>) {
                        item.row.branchStemOnlyColumn = depth;
                    } else {
                        item.branchStemOnlyColumn = depth;
                    }
                },
                items[j]);
        }
    }
    return items;
}

// Trims the key as nodeFromPicker does, so the text checked is the text stored. A parent that no
// longer exists refuses the confirmation.
bool JsonTreeOps::canConfirmPicker(const JsonEditorPickerState& picker, const JsonNodes& roots, bool needsKey)
{
    if (!needsKey) {
        return true;
    }
    const QString key = picker.keyValue.trimmed();
    if (key.isEmpty()) {
        return false;
    }
    if (picker.parentId == kJsonRootParentId) {
        return !hasDuplicateKey(roots, key);
    }
    const auto parent = findNode(roots, picker.parentId);
    return parent && !hasDuplicateKey(parent->node.children, key);
}

// The comparison is exact, so "Name" and "name" can stand side by side. excludeId lets a rename
// ignore the node being renamed.
bool JsonTreeOps::hasDuplicateKey(const JsonNodes& siblings, const QString& key,
                                  const std::optional<QString>& excludeId)
{
    return std::any_of(siblings.begin(), siblings.end(), [&](const JsonNode& sibling) {
        return sibling.key == key && (!excludeId || sibling.id != *excludeId);
    });
}

bool JsonTreeOps::isArrayIndexKey(const QString& key)
{
    bool ok = false;
    (void)key.toLongLong(&ok);
    return !key.isEmpty() && ok;
}

// Hides the key field only for an existing array parent, whose items are named by index. No
// picker, the root and an unknown parent all answer true.
bool JsonTreeOps::pickerShowKeyInput(const std::optional<JsonEditorPickerState>& picker, const JsonNodes& roots)
{
    if (!picker || picker->parentId == kJsonRootParentId) {
        return true;
    }
    const auto parent = findNode(roots, picker->parentId);
    return !parent || !parent->node.isArray();
}

// The root gives an empty path and an unknown id gives none, so a caller can tell them apart.
std::optional<std::vector<JsonPathPart>> JsonTreeOps::pathPartsToNode(const JsonNodes& roots, const QString& id)
{
    if (id == kJsonRootParentId) {
        return std::vector<JsonPathPart>{};
    }
    std::vector<JsonPathPart> path;
    if (pathIn(roots, false, id, path)) {
        return path;
    }
    return std::nullopt;
}

// A dot goes only before a name that is not first. The name items, index 2 and the name title
// build up as items, items[2] and items[2].title, while an empty path prints as $.
QString JsonTreeOps::formatJsonPath(const std::vector<JsonPathPart>& parts)
{
    if (parts.empty()) {
        return QStringLiteral("$");
    }
    QString out;
    for (const JsonPathPart& part : parts) {
        if (const auto* name = std::get_if<JsonPathNamePart>(&part)) {
            out += out.isEmpty() ? name->name : QLatin1Char('.') + name->name;
        } else {
            out += QLatin1Char('[') + QString::number(std::get<JsonPathIndexPart>(part).index) + QLatin1Char(']');
        }
    }
    return out;
}

// Searches depth-first, so the leaf nearest the top of the expanded rows wins. A container with no
// leaf below it gives none.
std::optional<QString> JsonTreeOps::firstLeafId(const JsonNode& node)
{
    if (node.isLeaf()) {
        return node.id;
    }
    for (const JsonNode& child : node.children) {
        if (auto id = firstLeafId(child)) {
            return id;
        }
    }
    return std::nullopt;
}

} // namespace mirt::properties
