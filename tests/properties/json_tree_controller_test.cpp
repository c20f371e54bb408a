// The tree controller: its first export, the add-field picker and its errors, array items,
// silent key refusal, what notifies and exports, and the focus walks with wrap-around.

#include "properties/json_tree_controller.h"
#include "properties/json_tree_ops.h"
#include "property_test_nodes.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace mirt::properties;
using namespace mirt::properties::testing;
using nlohmann::ordered_json;

namespace {

// Builds a JsonTreeController from JSON text, calls it as an editor would, and judges it by the
// exported text, the node ids and two signal counts. ControllerFixture connects those counts only
// once the controller exists, so an export made during construction is readable but not counted.
// Tests name nodes by display path, and idOf turns a path into the current id. The last test also
// registers real line edits, because the focus walks act on widgets rather than on the tree alone.
struct Counters {
    int changes = 0;
    int exports = 0;
};

struct ControllerFixture {
    std::unique_ptr<JsonTreeController> controller;
    Counters counts;

    explicit ControllerFixture(const char* json) : controller(JsonTreeController::free(ordered_json::parse(json)))
    {
        // Both lambdas hold the fixture's address, so a fixture must stay where it was built;
        // after a move the signals would still count into the old object.
        QObject::connect(controller.get(), &JsonTreeController::changed, [this] { ++counts.changes; });
        QObject::connect(&controller->exportNotifier(), &mirt::platform::NotifierBase::changed,
                         [this] { ++counts.exports; });
    }

    JsonTreeController& operator*() { return *controller; }
    JsonTreeController* operator->() { return controller.get(); }
    std::string exported() { return controller->exportNotifier().state().dump(); }
    // Formats the path of each node row in the flat list until one matches, so a node inside a
    // collapsed container is not found. With no match it returns a null string.
    QString idOf(const QString& path)
    {
        for (const auto& item : controller->buildFlatList()) {
            if (const auto* row = std::get_if<NodeListItem>(&item)) {
                const auto parts = JsonTreeOps::pathPartsToNode(controller->roots(), row->row.node.id);
                if (JsonTreeOps::formatJsonPath(*parts) == path) {
                    return row->row.node.id;
                }
            }
        }
        return {};
    }
};

TEST(JsonTreeControllerTest, FirstExportIsThereAtOnce)
{
    ControllerFixture c(R"({"b":1,"a":[true]})");
    EXPECT_EQ(c.exported(), R"({"b":1,"a":[true]})");
    EXPECT_EQ(c->mode(), JsonEditorMode::free);
}

TEST(JsonTreeControllerTest, PickerErrorsAndConfirm)
{
    ControllerFixture c(R"({"a":1})");
    c->openPicker(kJsonRootParentId, 0);
    // Confirming with no name keeps the picker open and records the reason in it.
    c->confirmAdd(true);
    EXPECT_EQ(c->picker()->pickerError, JsonEditorPickerError::enterFieldName);
    // Typing clears the old error. The name is compared trimmed, so " a " collides with "a" on the
    // next confirm.
    c->pickerSetKey(u" a "_qs);
    EXPECT_FALSE(c->picker()->pickerError);
    c->confirmAdd(true);
    EXPECT_EQ(c->picker()->pickerError, JsonEditorPickerError::fieldNameExists);
    // Switching to an array leaves the name error standing, while the type change further down
    // clears it.
    c->pickerToggleArray();
    EXPECT_EQ(c->picker()->pickerError, JsonEditorPickerError::fieldNameExists);
    c->pickerSetType(JsonFieldType::number);
    EXPECT_FALSE(c->picker()->pickerError);
    c->pickerSetKey(u"list"_qs);
    const int exportsBefore = c.counts.exports;
    c->confirmAdd(true);
    EXPECT_FALSE(c->picker());
    // The array switch is still on, so the new field is an empty array; the number type set above
    // does not show in the export.
    EXPECT_EQ(c.exported(), R"({"a":1,"list":[]})");
    EXPECT_EQ(c.counts.exports, exportsBefore + 1);
}

TEST(JsonTreeControllerTest, ArrayParentIgnoresTheTypedName)
{
    ControllerFixture c(R"({"tags":["x","y"]})");
    const QString tags = c.idOf(u"tags"_qs);
    c->openPicker(tags, 1);
    EXPECT_FALSE(c->pickerShowKeyInput());
    c->pickerSetKey(u"ignored"_qs);
    c->confirmAdd(false);
    // The key comes from the position: two items exist, so the new one is "2" and the typed name
    // is dropped.
    EXPECT_EQ(c->roots()[0].children[2].key, u"2"_qs);
    EXPECT_EQ(c.exported(), R"({"tags":["x","y",""]})");
}

TEST(JsonTreeControllerTest, AddArrayItemClonesTheFirstItemShape)
{
    ControllerFixture c(R"({"people":[{"name":"x"}],"empty":[]})");
    // The clone copies the fields but resets the values, so "x" becomes an empty string.
    c->addArrayItem(c.idOf(u"people"_qs));
    EXPECT_EQ(c.exported(), R"({"people":[{"name":"x"},{"name":""}],"empty":[]})");
    EXPECT_EQ(c->roots()[0].children[1].key, u"1"_qs);

    // An empty array has no first item to copy, so the picker opens for that array instead.
    c->addArrayItem(c.idOf(u"empty"_qs));
    ASSERT_TRUE(c->picker());
    EXPECT_EQ(c->picker()->parentId, c.idOf(u"empty"_qs));
}

TEST(JsonTreeControllerTest, InsertAfterAnItem)
{
    ControllerFixture c(R"({"top":1,"list":[{"n":1},{"n":2}]})");
    // "top" sits directly under the root and is not an array item, so nothing is inserted and no
    // focus id comes back.
    EXPECT_FALSE(c->insertArrayItemAfterDirectChild(c.idOf(u"top"_qs)));
    // Taken before the insert: the node keeps this id while its path moves from list[1] to
    // list[2].
    const QString second = c.idOf(u"list[1]"_qs);
    const auto focus = c->insertArrayItemAfterDirectChild(c.idOf(u"list[0]"_qs));
    ASSERT_TRUE(focus);
    EXPECT_EQ(c.exported(), R"({"top":1,"list":[{"n":1},{"n":0},{"n":2}]})");
    // The returned id is that of the first leaf inside the new item, not of the item itself.
    EXPECT_EQ(*focus, c.idOf(u"list[1].n"_qs));
    EXPECT_EQ(c.idOf(u"list[2]"_qs), second);
}

TEST(JsonTreeControllerTest, KeyCommitsAreSilentlyRefused)
{
    ControllerFixture c(R"({"a":1,"b":2})");
    const QString a = c.idOf(u"a"_qs);
    const int exports = c.counts.exports;
    // A blank name, a sibling's name, and that name with spaces around it, which is trimmed before
    // the check.
    for (const QString& refused : {u"  "_qs, u"b"_qs, u" b "_qs}) {
        c->commitKey(a, refused);
    }
    c->commitKey(u"missing"_qs, u"z"_qs);
    EXPECT_EQ(c.counts.exports, exports);
    EXPECT_EQ(c.exported(), R"({"a":1,"b":2})");
    // A node's own key is no duplicate of itself, so committing it unchanged is accepted and still
    // exports.
    c->commitKey(a, u"a"_qs);
    EXPECT_EQ(c.counts.exports, exports + 1);
    c->commitKey(a, u" c "_qs);
    EXPECT_EQ(c.exported(), R"({"c":1,"b":2})");
    EXPECT_EQ(c.counts.changes, 0);
}

TEST(JsonTreeControllerTest, WhatNotifiesAndWhatExports)
{
    ControllerFixture c(R"({"o":{"x":1},"v":null})");
    const QString o = c.idOf(u"o"_qs);
    // Folding alters only the view, so it raises changed without an export.
    c->toggleExpanded(o);
    EXPECT_EQ(c.counts.changes, 1);
    EXPECT_EQ(c.counts.exports, 0);
    EXPECT_FALSE(c->roots()[0].isExpanded);

    // The value was null already, yet the commit exports: equal values are not filtered out.
    c->commitValue(c.idOf(u"v"_qs), nullptr);
    EXPECT_EQ(c.counts.exports, 1);
    EXPECT_EQ(c.exported(), R"({"o":{"x":1},"v":null})");

    c->openPicker(o, 1);
    EXPECT_TRUE(c->roots()[0].isExpanded);
    // The picker belongs to "o", so it outlives the deletion of "v" and closes only when its own
    // parent goes.
    c->deleteNode(c.idOf(u"v"_qs));
    EXPECT_TRUE(c->picker());
    c->deleteNode(o);
    EXPECT_FALSE(c->picker());
    EXPECT_EQ(c.exported(), "{}");

    const QStringList before = idsOf(c->roots());
    c->replaceRootsFromJson(ordered_json::parse(R"({"o":{"x":1}})"));
    EXPECT_EQ(c.exported(), R"({"o":{"x":1}})");
    c->replaceRootsFromJson(ordered_json::parse(R"({"o":{"x":1}})"));
    EXPECT_NE(idsOf(c->roots()), before);
}

TEST(JsonTreeControllerTest, EditSessionClearsOnlyForItsOwnField)
{
    ControllerFixture c(R"({})");
    QLineEdit first;
    QLineEdit second;
    c->setEditSession(JsonFormEditSession{&second, {}, {}, {}, {}, {}, true});
    // The session names the second field, so a late clear from the first must not end it.
    c->clearEditSession(&first);
    EXPECT_TRUE(c->editSession().state());
    c->clearEditSession(&second);
    EXPECT_FALSE(c->editSession().state());
}

TEST(JsonTreeControllerTest, TabWalksWrapAround)
{
    ControllerFixture c(R"({"a":1,"o":{"b":"x"},"c":true})");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QHash<QString, QLineEdit*> keys;
    QHash<QString, QLineEdit*> values;
    for (const QString& path : {u"a"_qs, u"o"_qs, u"o.b"_qs, u"c"_qs}) {
        const QString id = c.idOf(path);
        keys[path] = new QLineEdit(path, &window);
        layout->addWidget(keys[path]);
        c->registerKeyFocus(id, keys[path]);
        // The object "o" has only a key field, so the value walks must step over it.
        if (path != u"o") {
            values[path] = new QLineEdit(&window);
            layout->addWidget(values[path]);
            c->registerValueFocus(id, values[path]);
        }
    }
    window.show();
    QApplication::setActiveWindow(&window);
    // Qt gives a widget keyboard focus only in the active window, so the checks on focusWidget
    // depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    c->focusNextValue(c.idOf(u"c"_qs));
    EXPECT_EQ(QApplication::focusWidget(), values[u"a"_qs]);
    c->focusPreviousValue(c.idOf(u"a"_qs));
    EXPECT_EQ(QApplication::focusWidget(), values[u"c"_qs]);
    c->focusNextValue(c.idOf(u"a"_qs));
    EXPECT_EQ(QApplication::focusWidget(), values[u"o.b"_qs]);

    // The editable fields in list order: a key, a value, o key, b key, b value, c key, c value.
    c->focusAdjacentEditableField(c.idOf(u"o"_qs), true);
    EXPECT_EQ(QApplication::focusWidget(), keys[u"o.b"_qs]);
    // Going back starts before the node's key, and going forward starts after its last registered
    // field.
    c->focusAdjacentEditableField(c.idOf(u"o"_qs), false);
    EXPECT_EQ(QApplication::focusWidget(), values[u"a"_qs]);
    c->focusAdjacentEditableField(c.idOf(u"a"_qs), false);
    EXPECT_EQ(QApplication::focusWidget(), values[u"c"_qs]);
    // With its value field gone, the key is the last field of "c", so the forward step wraps to
    // the first key.
    c->unregisterValueFocus(c.idOf(u"c"_qs));
    c->focusAdjacentEditableField(c.idOf(u"c"_qs), true);
    EXPECT_EQ(QApplication::focusWidget(), keys[u"a"_qs]);

    c->focusValueField(c.idOf(u"o.b"_qs));
    // The focus request is deferred: nothing has moved yet, and the wait below lets the event loop
    // carry it out.
    EXPECT_EQ(QApplication::focusWidget(), keys[u"a"_qs]);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), values[u"o.b"_qs]);
}

} // namespace
