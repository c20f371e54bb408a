// The pure operations of the property tree: inserts and deletes with array renumbering, clones,
// the flat list and its guides, display paths and the add-field picker checks.

#include "properties/json_tree_ops.h"
#include "property_test_nodes.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace mirt::properties;
using namespace mirt::properties::testing;
using nlohmann::ordered_json;

namespace {

// Passes small trees with hand-written ids to the JsonTreeOps functions and compares what they
// return. The operations take the tree as input and hand back a new one, so a const tree can serve
// several calls. Ids identify a node throughout, while the keys of array items are only positions,
// which is why many checks compare both. The starting tree here is one array, "arr", with the
// items i0, i1 and i2; later tests build their own trees for the flat list, the paths and the
// picker.
JsonNodes threeItems()
{
    return {array(u"arr"_qs, u"tags"_qs,
                  {leaf(u"i0"_qs, u"0"_qs, "a"), leaf(u"i1"_qs, u"1"_qs, "b"), leaf(u"i2"_qs, u"2"_qs, "c")})};
}

TEST(JsonTreeOpsTest, ArrayKeysFollowPositionsAfterInsertAndDelete)
{
    // The key "x" passed in is replaced by the position "3", while the id "n" is kept.
    const JsonNodes appended = JsonTreeOps::insertChild(threeItems(), u"arr"_qs, leaf(u"n"_qs, u"x"_qs, "d"));
    EXPECT_EQ(keysOf(appended[0].children), (QStringList{"0", "1", "2", "3"}));
    EXPECT_EQ(appended[0].children[3].id, u"n"_qs);

    const JsonNodes two = {array(u"arr"_qs, u"tags"_qs, {leaf(u"i0"_qs, u"0"_qs, "a"), leaf(u"i1"_qs, u"1"_qs, "b")})};
    // The new item lands between i0 and i1, so its key "9" becomes "1" and i1 moves from "1" to
    // "2".
    const JsonNodes inserted = JsonTreeOps::insertArrayChildAfter(two, u"arr"_qs, u"i0"_qs, leaf(u"n"_qs, u"9"_qs, ""));
    EXPECT_EQ(idsOf(inserted[0].children), (QStringList{"i0", "n", "i1"}));
    EXPECT_EQ(keysOf(inserted[0].children), (QStringList{"0", "1", "2"}));

    // Removing i1 closes the gap: i2 keeps its id but its key drops from "2" to "1".
    const JsonNodes deleted = JsonTreeOps::deleteNode(threeItems(), u"i1"_qs);
    EXPECT_EQ(idsOf(deleted[0].children), (QStringList{"i0", "i2"}));
    EXPECT_EQ(keysOf(deleted[0].children), (QStringList{"0", "1"}));

    // Root nodes are named fields, so the ones left after a delete keep their keys.
    const JsonNodes roots = {leaf(u"a"_qs, u"a"_qs, 1), leaf(u"b"_qs, u"b"_qs, 2), leaf(u"c"_qs, u"c"_qs, 3)};
    EXPECT_EQ(keysOf(JsonTreeOps::deleteNode(roots, u"b"_qs)), (QStringList{"a", "c"}));
}

TEST(JsonTreeOpsTest, UnknownIdsAndWrongTargetsChangeNothing)
{
    const JsonNodes roots = threeItems();
    // A call that finds no target returns an equal tree instead of failing, so callers must
    // compare or look up first if they need to know.
    EXPECT_EQ(JsonTreeOps::deleteNode(roots, u"nope"_qs), roots);
    EXPECT_EQ(JsonTreeOps::insertChild(roots, u"nope"_qs, leaf(u"n"_qs, u"k"_qs, "")), roots);
    EXPECT_EQ(JsonTreeOps::insertArrayChildAfter(roots, u"arr"_qs, u"nope"_qs, leaf(u"n"_qs, u"k"_qs, "")), roots);
    // The sibling id exists here, but the parent i0 is a leaf and not an array, so the insert is
    // refused.
    EXPECT_EQ(JsonTreeOps::insertArrayChildAfter(roots, u"i0"_qs, u"i0"_qs, leaf(u"n"_qs, u"k"_qs, "")), roots);
    EXPECT_FALSE(JsonTreeOps::findNode(roots, u"nope"_qs));
    // A node at the top has no parent id at all; the result is empty rather than
    // kJsonRootParentId.
    EXPECT_FALSE(JsonTreeOps::findParentId(roots, u"arr"_qs));
    EXPECT_EQ(JsonTreeOps::findParentId(roots, u"i2"_qs), u"arr"_qs);
    // The sibling list includes the node itself, hence three and not two.
    EXPECT_EQ(JsonTreeOps::findNode(roots, u"i1"_qs)->siblings.size(), 3U);
}

TEST(JsonTreeOpsTest, InsertExpandsACollapsedParent)
{
    // The parent starts collapsed. The insert must open it, because the flat list leaves out the
    // children of a collapsed node and the new field would have no row.
    const JsonNodes roots = {object(u"o"_qs, u"o"_qs, {}, false)};
    const JsonNodes result = JsonTreeOps::insertChild(roots, u"o"_qs, leaf(u"n"_qs, u"name"_qs, ""));
    EXPECT_TRUE(result[0].isExpanded);
    EXPECT_EQ(result[0].children[0].key, u"name"_qs);
}

TEST(JsonTreeOpsTest, DeepCloneKeepsTheShapeWithDefaultsAndFreshIds)
{
    // The source is collapsed and its values differ from the defaults, false for the boolean
    // included, so a clone that merely copied them would fail below.
    const JsonNode source = object(u"o"_qs, u"item"_qs,
                                   {leaf(u"l1"_qs, u"name"_qs, "x"), leaf(u"l2"_qs, u"n"_qs, 5, JsonFieldType::number),
                                    leaf(u"l3"_qs, u"ok"_qs, false, JsonFieldType::boolean),
                                    array(u"l4"_qs, u"tags"_qs, {leaf(u"l5"_qs, u"0"_qs, "a")})},
                                   false);
    // The second argument renames only the top node of the clone; the children keep their own
    // keys.
    const JsonNode clone = JsonTreeOps::deepClone(source, u"3"_qs);
    EXPECT_EQ(clone.key, u"3"_qs);
    EXPECT_TRUE(clone.isExpanded);
    EXPECT_EQ(keysOf(clone.children), (QStringList{"name", "n", "ok", "tags"}));
    EXPECT_EQ(clone.children[0].value, ordered_json(""));
    EXPECT_EQ(clone.children[1].value, ordered_json(0));
    // The default for a boolean is true, unlike the empty string and the zero of the other types.
    EXPECT_EQ(clone.children[2].value, ordered_json(true));
    // Array items are cloned too, with their count kept, so one tag stays one tag with an empty
    // value.
    ASSERT_EQ(clone.children[3].children.size(), 1U);
    EXPECT_EQ(clone.children[3].children[0].value, ordered_json(""));
    EXPECT_EQ(clone.children[3].arrayItemType, JsonFieldType::string);
    QStringList ids = {clone.id};
    for (const JsonNode& child : clone.children) {
        ids << child.id;
    }
    ids << clone.children[3].children[0].id;
    for (const QString& id : ids) {
        // Each source id starts with "o" or "l", which are not hex digits, so no textual UUID can
        // start with them and a reused id shows up at once.
        EXPECT_FALSE(id.startsWith(u'o') || id.startsWith(u'l')) << id.toStdString();
        EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random);
    }
    // Without a new key the clone keeps the source's key.
    EXPECT_EQ(JsonTreeOps::deepClone(source).key, u"item"_qs);
}

TEST(JsonTreeOpsTest, FlatListShowsAddRowsOnlyForExpandedContainers)
{
    // Even an empty tree has one row, the add row of the root; without it there would be no row
    // from which to add the first field.
    EXPECT_EQ(JsonTreeOps::buildFlatList({}),
              (std::vector<FlatListItem>{AddFieldListItem{kJsonRootParentId, 0, std::nullopt, false, {}}}));

    // The collapsed object hides both its child and its own add row, while the three expanded
    // containers each end with an add row.
    const JsonNodes roots = {object(u"c"_qs, u"closed"_qs, {leaf(u"x"_qs, u"x"_qs, 1)}, false),
                             object(u"e"_qs, u"empty"_qs, {}), array(u"ea"_qs, u"list"_qs, {}, JsonFieldType::number),
                             array(u"fa"_qs, u"full"_qs, {leaf(u"f0"_qs, u"0"_qs, 1, JsonFieldType::number)},
                                   JsonFieldType::number)};
    const auto items = JsonTreeOps::buildFlatList(roots);
    // closed, empty, add(empty), list, add(list), full, full[0], add(full), add(root)
    ASSERT_EQ(items.size(), 9U);
    EXPECT_EQ(std::get<NodeListItem>(items[0]).row.node.id, u"c"_qs);
    EXPECT_EQ(std::get<NodeListItem>(items[1]).row.node.id, u"e"_qs);
    const auto& emptyAdd = std::get<AddFieldListItem>(items[2]);
    EXPECT_EQ(emptyAdd.parentId, u"e"_qs);
    EXPECT_FALSE(emptyAdd.isArrayItem);
    const auto& emptyArrayAdd = std::get<AddFieldListItem>(items[4]);
    EXPECT_EQ(emptyArrayAdd.parentId, u"ea"_qs);
    // An array without items has isArrayItem false on its add row, just like an object. Only the
    // array that already holds an item sets it, together with the item type.
    EXPECT_FALSE(emptyArrayAdd.isArrayItem);
    const auto& arrayAdd = std::get<AddFieldListItem>(items[7]);
    EXPECT_EQ(arrayAdd.parentId, u"fa"_qs);
    EXPECT_TRUE(arrayAdd.isArrayItem);
    EXPECT_EQ(arrayAdd.itemType, JsonFieldType::number);
    EXPECT_EQ(std::get<AddFieldListItem>(items[8]).parentId, kJsonRootParentId);
    // isLast looks at sibling nodes only: "full" is the last root node although its item and two
    // add rows come after it.
    EXPECT_TRUE(std::get<NodeListItem>(items[5]).row.isLast);
    EXPECT_FALSE(std::get<NodeListItem>(items[0]).row.isLast);
    EXPECT_EQ(std::get<NodeListItem>(items[6]).row.depth, 1);
}

TEST(JsonTreeOpsTest, SubtreeCountsAndGuideColumns)
{
    const JsonNodes roots = {object(u"a"_qs, u"a"_qs, {object(u"b"_qs, u"b"_qs, {leaf(u"c"_qs, u"c"_qs, 1)}),
                                                         leaf(u"d"_qs, u"d"_qs, 2)})};
    const auto items = JsonTreeOps::buildFlatList(roots);
    // a, b, c, add(b), d, add(a), add(root)
    ASSERT_EQ(items.size(), 7U);
    // A container's count takes in each row beneath it, add rows too: "a" covers b, c, add(b), d
    // and add(a), which makes 5, and "b" covers c and add(b), which makes 2. The column is the
    // depth of the row's parent: 0 directly under "a", 1 directly under "b", and none at the root.
    const struct {
        std::size_t index;
        std::optional<int> count;
        std::optional<int> column;
    } cases[] = {{0, 5, std::nullopt}, {1, 2, 0}, {2, std::nullopt, 1}, {3, std::nullopt, 1},
                 {4, std::nullopt, 0}, {5, std::nullopt, 0}, {6, std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        // Add rows carry no count and leaves have an empty one, so both compare equal to an empty
        // optional.
        std::optional<int> count;
        std::optional<int> column;
        if (const auto* row = std::get_if<NodeListItem>(&items[c.index])) {
            count = row->row.subtreeChildRowCount;
            column = row->row.branchStemOnlyColumn;
        } else {
            column = std::get<AddFieldListItem>(items[c.index]).branchStemOnlyColumn;
        }
        EXPECT_EQ(count, c.count) << c.index;
        EXPECT_EQ(column, c.column) << c.index;
    }
}

TEST(JsonTreeOpsTest, DisplayPaths)
{
    // The last item of "a" has the key "x", which is no index. Its path is written with 0 and not
    // with its real position 2, so a path identifies an item only while the array keys are
    // numeric.
    const JsonNodes roots = {leaf(u"t"_qs, u"title"_qs, "x"), array(u"tags"_qs, u"tags"_qs, {leaf(u"t0"_qs, u"0"_qs, "a")}),
                             array(u"a"_qs, u"a"_qs,
                                   {object(u"a0"_qs, u"0"_qs, {}), object(u"a1"_qs, u"1"_qs, {leaf(u"b"_qs, u"b"_qs, 1)}),
                                    leaf(u"odd"_qs, u"x"_qs, 1)},
                                   JsonFieldType::object)};
    const struct {
        QString id;
        QString path;
    } cases[] = {{kJsonRootParentId, u"$"_qs}, {u"t"_qs, u"title"_qs}, {u"t0"_qs, u"tags[0]"_qs},
                 {u"b"_qs, u"a[1].b"_qs}, {u"odd"_qs, u"a[0]"_qs}};
    for (const auto& c : cases) {
        const auto parts = JsonTreeOps::pathPartsToNode(roots, c.id);
        ASSERT_TRUE(parts) << c.id.toStdString();
        EXPECT_EQ(JsonTreeOps::formatJsonPath(*parts), c.path);
    }
    // An unknown id gives no path at all, whereas the root id above gives one that prints as "$".
    EXPECT_FALSE(JsonTreeOps::pathPartsToNode(roots, u"missing"_qs));
    // The dot is written only when text stands before it, so an empty first part adds nothing,
    // while an empty part after "x" still leaves its dot.
    EXPECT_EQ(JsonTreeOps::formatJsonPath({JsonPathNamePart{}, JsonPathNamePart{u"x"_qs}}), u"x"_qs);
    EXPECT_EQ(JsonTreeOps::formatJsonPath({JsonPathNamePart{u"x"_qs}, JsonPathNamePart{}}), u"x."_qs);
}

TEST(JsonTreeOpsTest, PickerChecks)
{
    const JsonNodes roots = {leaf(u"t"_qs, u"title"_qs, "x"), object(u"o"_qs, u"o"_qs, {leaf(u"k"_qs, u"k"_qs, 1)}),
                             array(u"arr"_qs, u"arr"_qs, {})};
    // Only the parent and the key vary between the cases; the type stays string, the array switch
    // off and the error empty.
    const auto picker = [](const QString& parent, const QString& key) {
        return JsonEditorPickerState{parent, 0, JsonFieldType::string, false, key, std::nullopt};
    };
    // Names are trimmed, so "  title " counts as taken, but case matters and "Title" is free.
    // Duplicates are sought only among the children of the chosen parent, so "title" is allowed
    // under "o". An empty name passes when no key is needed, and an unknown parent is refused even
    // with a good name.
    const struct {
        JsonEditorPickerState state;
        bool needsKey;
        bool canConfirm;
    } cases[] = {
        {picker(kJsonRootParentId, u"  title "_qs), true, false},
        {picker(kJsonRootParentId, u"Title"_qs), true, true},
        {picker(kJsonRootParentId, u"   "_qs), true, false},
        {picker(kJsonRootParentId, u""_qs), false, true},
        {picker(u"o"_qs, u"k"_qs), true, false},
        {picker(u"o"_qs, u"title"_qs), true, true},
        {picker(u"gone"_qs, u"x"_qs), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonTreeOps::canConfirmPicker(c.state, roots, c.needsKey), c.canConfirm)
            << c.state.parentId.toStdString() << " " << c.state.keyValue.toStdString();
    }
    EXPECT_TRUE(JsonTreeOps::pickerShowKeyInput(std::nullopt, roots));
    EXPECT_TRUE(JsonTreeOps::pickerShowKeyInput(picker(kJsonRootParentId, {}), roots));
    EXPECT_TRUE(JsonTreeOps::pickerShowKeyInput(picker(u"o"_qs, {}), roots));
    // Only a parent known to be an array hides the key field; a missing picker or an unknown
    // parent falls back to showing it.
    EXPECT_TRUE(JsonTreeOps::pickerShowKeyInput(picker(u"gone"_qs, {}), roots));
    EXPECT_FALSE(JsonTreeOps::pickerShowKeyInput(picker(u"arr"_qs, {}), roots));

    EXPECT_TRUE(JsonTreeOps::hasDuplicateKey(roots, u"title"_qs));
    // The third argument is a node id left out of the search, so a field does not clash with its
    // own name.
    EXPECT_FALSE(JsonTreeOps::hasDuplicateKey(roots, u"title"_qs, u"t"_qs));
    // The first entry spells out std::pair because the list's type is deduced from it; the bare
    // braces after it then convert to that type.
    for (const auto& [key, isIndex] : {std::pair{u"0"_qs, true}, {u"12"_qs, true}, {u""_qs, false}, {u"a"_qs, false}}) {
        EXPECT_EQ(JsonTreeOps::isArrayIndexKey(key), isIndex) << key.toStdString();
    }
}

TEST(JsonTreeOpsTest, NodeFromPicker)
{
    JsonEditorPickerState state{kJsonRootParentId, 0, JsonFieldType::number, false, u" n "_qs, std::nullopt};
    const auto number = JsonTreeOps::nodeFromPicker(state, true);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->key, u"n"_qs);
    EXPECT_EQ(number->value, ordered_json(0));
    // When no key is needed the typed name is ignored and "0" stands in; inserting the node into
    // an array then sets the real index.
    EXPECT_EQ(JsonTreeOps::nodeFromPicker(state, false)->key, u"0"_qs);
    // An empty argument to withChanges keeps the old value. A blank name yields no node when a key
    // is required.
    EXPECT_FALSE(JsonTreeOps::nodeFromPicker(state.withChanges({}, {}, u"  "_qs), true));

    // With the array switch on, the chosen type describes the items instead of the node, and the
    // node's own value stays null because its content is its children.
    const auto list = JsonTreeOps::nodeFromPicker(state.withChanges({}, true), true);
    EXPECT_TRUE(list->isArray());
    EXPECT_EQ(list->arrayItemType, JsonFieldType::number);
    EXPECT_TRUE(list->value.is_null());
    EXPECT_EQ(state.withChanges({}, true).typePreview(), u"number[]"_qs);

    const auto obj = JsonTreeOps::nodeFromPicker(state.withChanges(JsonFieldType::object), true);
    EXPECT_TRUE(obj->isObject());
    // An item type belongs to arrays only, so an object leaves it empty.
    EXPECT_FALSE(obj->arrayItemType);

    const auto withError = state.withChanges({}, {}, {}, JsonEditorPickerError::fieldNameExists);
    EXPECT_EQ(withError.pickerError, JsonEditorPickerError::fieldNameExists);
    // The final flag clears the error and wins over an error passed in the same call.
    EXPECT_FALSE(withError.withChanges({}, {}, {}, JsonEditorPickerError::enterFieldName, true).pickerError);
}

TEST(JsonTreeOpsTest, FirstLeafIdSearchesDepthFirst)
{
    EXPECT_EQ(JsonTreeOps::firstLeafId(leaf(u"l"_qs, u"l"_qs, 1)), u"l"_qs);
    // The empty object "e" has no leaf and is passed over. The search then goes down into "i" and
    // finds "deep" before it reaches "late", although "late" sits one level higher.
    EXPECT_EQ(JsonTreeOps::firstLeafId(object(u"o"_qs, u"o"_qs, {object(u"e"_qs, u"e"_qs, {}),
                                                                 object(u"i"_qs, u"i"_qs, {leaf(u"deep"_qs, u"x"_qs, 1)}),
                                                                 leaf(u"late"_qs, u"y"_qs, 1)})),
              u"deep"_qs);
    // A container without leaves gives an empty result, not its own id.
    EXPECT_FALSE(JsonTreeOps::firstLeafId(object(u"o"_qs, u"o"_qs, {})));
}

} // namespace
