// The dual-mode editor on real widgets: round trips through the YAML text, the three parse
// errors, the toggle's words, typed text against the host's copy, the shared mode, the host's
// map and member order, and the add-field row and dialog of the form.

#include "platform/in_memory_preferences_store.h"
#include "platform/localized_text.h"
#include "properties/json_add_field_dialog.h"
#include "properties/json_add_field_row.h"
#include "properties/json_field_picker_body.h"
#include "properties/json_form_keyboard_accessory.h"
#include "properties/json_form_keyboard_toolbar.h"
#include "properties/json_node_list.h"
#include "properties/json_node_row.h"
#include "properties/json_picker_option.h"
#include "properties/json_property_dual_mode_editor.h"
#include "properties/json_property_edit_mode_repository.h"
#include "properties/json_property_edit_mode_toggle_button.h"
#include "properties/json_property_editor.h"
#include "properties/json_tree_controller.h"
#include "properties/json_tree_serializer.h"
#include "properties/json_yaml_source_editor.h"
#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "ui_kit/app_alert_dialog.h"

#include "../yaml_alias_bomb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mirt::properties;
using mirt::platform::ActiveLocalization;
using mirt::platform::LocalizationKind;
using nlohmann::ordered_json;

namespace {

// Plays the host of the editor: it owns the controller and the window, and records the maps the
// editor hands back, so tests can check what was reported as well as what the tree holds.
struct Editor {
    std::unique_ptr<JsonTreeController> controller;
    // Declared after the controller and so destroyed before it. One test below turns this order
    // round by hand.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window through Qt's parent link, so this pointer is no longer valid once the
    // window is reset.
    JsonPropertyDualModeEditor* editor = nullptr;
    std::vector<ordered_json> committed;
    std::vector<ordered_json> changed;

    // The same map fills the tree and serves as the host's copy, so both sides start out equal.
    // The callbacks capture this, so an Editor must not be moved after construction.
    explicit Editor(const ordered_json& map, mirt::platform::PreferencesStore* store = nullptr)
        : controller(JsonTreeController::free(map))
    {
        auto* layout = new QVBoxLayout(window.get());
        editor = new JsonPropertyDualModeEditor(
            JsonPropertyDualModeEditor::Options{
                .controller = controller.get(),
                .label = QStringLiteral("Meta"),
                .enabled = true,
                .externalMap = map,
                .onMapCommitted = [this](const ordered_json& m) { committed.push_back(m); },
                .onMapChanged = [this](const ordered_json& m) { changed.push_back(m); },
                .preferences = store,
            },
            window.get());
        layout->addWidget(editor);
        layout->addStretch(1);
        window->resize(420, 420);
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowExposed(window.get());
    }

    // Clicks the real button instead of calling the editor, so a switch that the editor refuses is
    // seen just as a user would see it.
    void toggle() const { QTest::mouseClick(editor->toggleButton()->button(), Qt::LeftButton); }
    // Types over the whole source text, as a user replacing it would.
    void type(const QString& text) const
    {
        // The edit goes through the code controller and not through key events, so it needs no
        // focus and auto-indent on typing cannot alter the text.
        auto& code = editor->sourceEditor()->codeEditor()->controller();
        code.selectAll();
        code.replaceSelection(text);
    }
    // Reads the tree, not the source text. In source mode the two can differ, for instance while
    // the text does not parse.
    std::string exported() const { return controller->exportJson().dump(); }
};

// Runs the event loop for a few short rounds, so that work queued by one event for the next gets
// its turn. Results that may take longer are waited for with the QTRY macros instead.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

} // namespace

class JsonPropertyDualModeTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The edit mode cache and the language are shared by
    // the whole process, so a choice left by one test could otherwise decide the mode or the words
    // in the next.
    void init()
    {
        JsonPropertyEditModeRepository::resetCache();
        ActiveLocalization::instance().setKind(std::nullopt);
    }
    void cleanup() { JsonPropertyEditModeRepository::resetCache(); }

    void toSourceAndBackKeepsTheObject_data()
    {
        QTest::addColumn<QString>("json");
        // Null, the empty string and zero are easily merged on the way through text; here they
        // have to stay three different values.
        QTest::newRow("null") << u"{\"a\":null,\"b\":\"\",\"c\":0}"_qs;
        QTest::newRow("nested arrays") << u"{\"m\":[[1,2],[{\"x\":[true,null]}]],\"e\":[],\"o\":{}}"_qs;
        QTest::newRow("chinese keys") << u"{\"标题\":\"周报\",\"标签\":[\"工作\",\"计划\"],\"作者\":{\"名\":\"李\"}}"_qs;
        // Plain YAML would misread these texts: "a: b #c" holds a mapping sign and a comment, "12"
        // looks like a number, and "yes" is a boolean to YAML 1.1 readers. They come back as
        // strings only if the writer quotes them. The 1.0 must not shrink to 1.
        QTest::newRow("awkward texts")
            << u"{\"t\":\"a: b #c\",\"n\":\"12\",\"y\":\"yes\",\"l\":\"line1\\nline2\",\"q\":\"\\\"x\\\"\",\"f\":1.0}"_qs;
        QTest::newRow("empty") << u"{}"_qs;
    }
    void toSourceAndBackKeepsTheObject()
    {
        QFETCH(QString, json);
        const ordered_json map = ordered_json::parse(json.toStdString());
        Editor e(map);
        e.toggle();
        QVERIFY(e.editor->isSourceMode());
        QVERIFY(e.editor->sourceEditor() != nullptr);
        // An empty object is shown as an empty text and not as "{}", and that empty text has to
        // read back as an empty object.
        if (map.empty()) {
            QCOMPARE(e.editor->sourceEditor()->currentText(), QString());
        }
        // Lets the new source editor finish what it queued before the switch back.
        settle();
        e.toggle();
        QVERIFY(!e.editor->isSourceMode());
        // The dumps are compared, so a changed member order or a real that became an integer fails
        // the test too.
        QCOMPARE(e.exported(), map.dump());
    }

    void aFirstClickUnderTheYamlTextPutsTheCaretAtItsEnd()
    {
        Editor e(ordered_json::parse(R"({"status":"draft","owner":"me"})"));
        e.toggle();
        QVERIFY(e.editor->sourceEditor() != nullptr);
        settle();
        mirt::engine::CodeEditor* code = e.editor->sourceEditor()->codeEditor();
        mirt::engine::CodeField* field = code->field();
        const QString text = e.editor->sourceEditor()->currentText();
        // Line indexes start at 0, so the number of line breaks is the index of the last line. Two
        // lines that each end in a break give index 2, an empty line, and the expected offset is
        // then 0.
        const int lastLine = int(text.count(u'\n'));
        // Guards the premise: switching modes does not focus the field, so the click below is the
        // one that brings in both focus and caret.
        QVERIFY(!field->hasFocus());
        QWidget* surface = field->viewport();
        // Aims ten pixels above the lower edge, well under the short text, where no line lies
        // beneath the pointer.
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(surface->width() / 2, surface->height() - 10));
        settle();
        QVERIFY(field->hasFocus());
        QCOMPARE(code->controller().selection().extentIndex, lastLine);
        QCOMPARE(code->controller().selection().extentOffset, int(text.section(u'\n', -1).size()));
    }

    void textThatDoesNotParseKeepsSourceMode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The rows part the failures by stage: text that is no YAML, YAML whose root is not a
        // mapping, and a mapping with a value that JSON has no way to write.
        QTest::newRow("syntax") << u"title: [unclosed\n"_qs
                                << u"Invalid YAML syntax. Fix errors before switching or saving."_qs;
        QTest::newRow("list") << u"- a\n- b\n"_qs << u"Root must be a mapping (object)."_qs;
        QTest::newRow("infinity") << u"x: .inf\n"_qs
                                  << u"Content includes values that cannot be converted to JSON."_qs;
        // Nine levels of nine aliases to the level below, pasted: 324 bytes naming 9^9 texts.
        // The parse stops at the thousandth expansion and says so, so the window stays live.
        QTest::newRow("alias bomb") << QString::fromLatin1(
    kYamlAliasBomb)
                                    << u"YAML not read: its aliases expand more than 1000 times."_qs;
    }
    // Both ways out of the source text are tried, the direct commit and the toggle. Each has to
    // refuse, leave the mode and the tree alone, and show the message that fits the failure.
    void textThatDoesNotParseKeepsSourceMode()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Editor e(ordered_json::parse("{\"title\":\"x\"}"));
        e.toggle();
        settle();
        e.type(text);
        QVERIFY(!e.editor->commitSourceToTree());
        e.toggle();
        QVERIFY(e.editor->isSourceMode());
        QVERIFY(e.editor->errorLabel()->isVisible());
        QCOMPARE(e.editor->errorLabel()->text(), message);
        // The tree keeps the last valid map.
        QCOMPARE(e.exported(), std::string("{\"title\":\"x\"}"));
        // Mending the text clears the error after the parse delay and lets the user leave.
        e.type(u"title: y\n"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!e.editor->errorLabel()->isVisible(), 2000);
        // The mended map reaches the host while the editor is still in source mode; leaving it is
        // not what triggers the commit.
        QCOMPARE(e.committed.back().dump(), std::string("{\"title\":\"y\"}"));
        e.toggle();
        QVERIFY(!e.editor->isSourceMode());
    }

    void theToggleNamesTheOtherModeInChinese()
    {
        ActiveLocalization::instance().setKind(LocalizationKind::Zh);
        Editor e(ordered_json::object());
        // The button is labelled with the mode a click leads to: "源码" (source) while the form is
        // shown, "表单" (form) while the source is shown.
        QCOMPARE(e.editor->toggleButton()->button()->text(), u"源码"_qs);
        e.toggle();
        QCOMPARE(e.editor->toggleButton()->button()->text(), u"表单"_qs);
        ActiveLocalization::instance().setKind(std::nullopt);
        // The button already exists when the language changes, so it has to update its text in
        // place.
        QCOMPARE(e.editor->toggleButton()->button()->text(), u"Form"_qs);
    }

    void aDroppedSourceEditorDeliversNothing()
    {
        Editor e(ordered_json::parse("{\"a\":1}"));
        e.toggle();
        // The second switch follows at once, with no events run in between, so anything the source
        // editor had queued is still pending when it is dropped.
        e.toggle();
        QVERIFY(!e.editor->isSourceMode());
        const QString id = e.controller->roots().front().id;
        // Counted after both switches, so that commits made by the switches themselves do not
        // matter, only late ones during the wait.
        const size_t commits = e.committed.size();
        settle();
        // Rebuilding the tree gives the nodes new ids, so an unchanged id shows that no late
        // delivery replaced them.
        QCOMPARE(e.controller->roots().front().id, id);
        QCOMPARE(e.committed.size(), commits);
    }

    void commitInFormModeIsTrueAtOnce()
    {
        Editor e(ordered_json::parse("{\"a\":1}"));
        // There is no source text to parse in form mode, so a caller may ask for this before
        // saving without checking the mode first.
        QVERIFY(e.editor->commitSourceToTree());
    }

    void typedTextIsNotReplacedByTheHost()
    {
        Editor e(ordered_json::parse("{\"a\":1}"));
        e.toggle();
        settle();
        e.type(u"a: 2\nb: typed\n"_qs);
        // The host's map arrives while the user's own text stands in the editor. Taking it over
        // would wipe out what was typed, so the text wins.
        e.editor->setExternalMap(ordered_json::parse("{\"a\":3}"));
        settle();
        QCOMPARE(e.editor->sourceEditor()->currentText(), u"a: 2\nb: typed\n"_qs);
    }

    void theHostsMapReachesAnUntouchedSourceText()
    {
        Editor e(ordered_json::parse("{\"a\":1}"));
        e.toggle();
        settle();
        e.editor->setExternalMap(ordered_json::parse("{\"a\":3}"));
        settle();
        // Without typed text the host's map does replace the source, and the tree follows it. This
        // is the counterpart of the test above.
        QCOMPARE(e.editor->sourceEditor()->currentText(), u"a: 3\n"_qs);
        QCOMPARE(e.exported(), std::string("{\"a\":3}"));
    }

    void anEditorMadeAfterASwitchStartsInSourceMode()
    {
        mirt::platform::InMemoryPreferencesStore store;
        Editor first(ordered_json::object(), &store);
        first.toggle();
        Editor second(ordered_json::object(), &store);
        // Checked directly, with no wait: the first editor's choice is already cached, so the
        // second one starts in the right mode.
        QVERIFY(second.editor->isSourceMode());
        QCOMPARE(store.getBool(JsonPropertyEditModeRepository::kPreferenceKey), std::optional<bool>(true));
        // A stored choice read at start applies too, without a cached copy.
        JsonPropertyEditModeRepository::resetCache();
        Editor third(ordered_json::object(), &store);
        // With the cache emptied the choice has to come from the store, which may be read after
        // construction, hence the wait.
        QTRY_VERIFY(third.editor->isSourceMode());
    }

    void theHostsMapRebuildsOnlyWhenItsTextDiffers()
    {
        const ordered_json map = ordered_json::parse("{\"a\":1,\"b\":2}");
        Editor e(map);
        const QString firstId = e.controller->roots().front().id;
        e.editor->setExternalMap(ordered_json::parse("{\"a\":1,\"b\":2}"));
        // Equal text leaves the tree alone, so the nodes keep their ids, and with them whatever is
        // tied to an id, such as a focused field.
        QCOMPARE(e.controller->roots().front().id, firstId);
        // The same members in another order count as a different map, because the order is part of
        // the text; the tree takes over the host's order.
        e.editor->setExternalMap(ordered_json::parse("{\"b\":2,\"a\":1}"));
        QCOMPARE(e.exported(), std::string("{\"b\":2,\"a\":1}"));
        // The host's own map is not echoed back as an edit.
        QVERIFY(e.changed.empty());
    }

    void formEditsReachTheHost()
    {
        Editor e(ordered_json::parse("{\"a\":\"x\"}"));
        // Commits straight on the controller, as a field of the form would, and expects a single
        // report carrying the whole map, not just the changed member.
        e.controller->commitValue(e.controller->roots().front().id, "y");
        QCOMPARE(e.changed.size(), size_t(1));
        QCOMPARE(e.changed.back().dump(), std::string("{\"a\":\"y\"}"));
    }

    void addRowsReadAndActByTheirParent()
    {
        Editor e(ordered_json::parse("{\"tags\":[\"a\"],\"author\":{\"name\":\"Li\"}}"));
        QList<JsonAddFieldRow*> rows = e.editor->formEditor()->findChildren<JsonAddFieldRow*>();
        QStringList labels;
        JsonAddFieldRow* tagsRow = nullptr;
        for (JsonAddFieldRow* row : rows) {
            // The form may hold add rows that are not shown; only visible ones count for the
            // labels.
            if (row->isVisible()) {
                labels << row->button()->text();
                if (row->item().isArrayItem) {
                    tagsRow = row;
                }
            }
        }
        // The order follows the tree, with the row for a container's children before the one for
        // the root. In an array of strings the label names the item type, while an object just
        // says "Add".
        QCOMPARE(labels, (QStringList{u"+ Add string"_qs, u"Add"_qs, u"+ Add root field"_qs}));
        QVERIFY(tagsRow != nullptr);
        // An array item needs neither key nor type from the user, so the click adds an empty
        // string at once, without a dialog or a picker.
        QTest::mouseClick(tagsRow->button(), Qt::LeftButton);
        QCOMPARE(e.exported(), std::string("{\"tags\":[\"a\",\"\"],\"author\":{\"name\":\"Li\"}}"));
        QVERIFY(mirt::ui_kit::AppAlertDialog::openDialogs(e.window.get()).isEmpty());
        QVERIFY(!e.controller->picker());
    }

    void aDuplicateKeyKeepsAddDisabled()
    {
        Editor e(ordered_json::parse("{\"title\":\"x\"}"));
        (void)JsonAddFieldDialog::show(e.window.get(), e.controller.get(), 0, kJsonRootParentId);
        const auto dialogs = mirt::ui_kit::AppAlertDialog::openDialogs(e.window.get());
        QCOMPARE(dialogs.size(), 1);
        auto* dialog = dialogs.front();
        QCOMPARE(dialog->title(), u"Add root field"_qs);
        QPushButton* add = dialog->actionButton(QString::fromLatin1(JsonAddFieldDialog::kAddActionId));
        auto* body = dialog->findChild<JsonFieldPickerBody*>();
        QVERIFY(add && body && body->keyField());
        QVERIFY(!add->isEnabled());
        // The key is compared without its outer spaces, so " title " still clashes with "title"
        // and the button stays disabled.
        QTest::keyClicks(body->keyField(), u" title "_qs);
        QVERIFY(!add->isEnabled());
        // Submitting the field does nothing either.
        QTest::keyClick(body->keyField(), Qt::Key_Return);
        QCOMPARE(e.exported(), std::string("{\"title\":\"x\"}"));
        // The field now reads " title 2", which trims to the free key "title 2".
        QTest::keyClicks(body->keyField(), u"2"_qs);
        QVERIFY(add->isEnabled());
        QTest::mouseClick(body->typeOption(JsonFieldType::number), Qt::LeftButton);
        QCOMPARE(body->arraySwitch()->preview(), u"number"_qs);
        // Switching the array on and off again has to return to the plain type. The field is
        // therefore added as the number 0 and not as a list.
        QTest::mouseClick(body->arraySwitch(), Qt::LeftButton);
        QCOMPARE(body->arraySwitch()->preview(), u"number[]"_qs);
        QTest::mouseClick(body->arraySwitch(), Qt::LeftButton);
        QCOMPARE(body->arraySwitch()->preview(), u"number"_qs);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(e.exported(), std::string("{\"title\":\"x\",\"title 2\":0}"));
        QTRY_VERIFY(mirt::ui_kit::AppAlertDialog::openDialogs(e.window.get()).isEmpty());
        QVERIFY(!e.controller->picker());
    }

    void cancelLeavesNoPicker()
    {
        Editor e(ordered_json::parse("{\"author\":{\"name\":\"Li\"}}"));
        const QString author = e.controller->roots().front().id;
        (void)JsonAddFieldDialog::show(e.window.get(), e.controller.get(), 1, author);
        auto* dialog = mirt::ui_kit::AppAlertDialog::openDialogs(e.window.get()).front();
        QCOMPARE(dialog->title(), u"Add field to \"author\""_qs);
        // The controller holds the picker state while the dialog is open. Cancel has to clear it
        // as well as close the dialog, or the form would still count as choosing a field.
        QVERIFY(e.controller->picker().has_value());
        QTest::mouseClick(dialog->actionButton(QString::fromLatin1(JsonAddFieldDialog::kCancelActionId)),
                          Qt::LeftButton);
        QTRY_VERIFY(!e.controller->picker().has_value());
        QCOMPARE(e.exported(), std::string("{\"author\":{\"name\":\"Li\"}}"));
    }

    void theKeyboardToolbarActsOnTheSession()
    {
        int next = 0;
        int done = 0;
        JsonFormEditSession session;
        session.onNext = [&] { ++next; };
        session.onDone = [&] { ++done; };
        // Set on purpose, so that the disabled delete button can be put down to canDelete alone.
        // For the previous button it is the other way round: no callback is given, and that
        // disables it.
        session.onDelete = [] {};
        session.canDelete = false;
        JsonFormKeyboardToolbar toolbar(session);
        toolbar.show();
        QTest::mouseClick(toolbar.nextButton(), Qt::LeftButton);
        QTest::mouseClick(toolbar.doneButton(), Qt::LeftButton);
        QCOMPARE(next, 1);
        QCOMPARE(done, 1);
        QVERIFY(!toolbar.deleteButton()->isEnabled());
        QVERIFY(!toolbar.previousButton()->isEnabled());
        QCOMPARE(toolbar.previousButton()->toolTip(), u"Shift+Tab"_qs);
    }

    // A form page can hold the controller in a member that goes before the page's child widgets.
    void theHostMayFreeTheControllerFirst()
    {
        // Both modes are tried because each has its own widgets that point to the controller.
        for (const bool source : {false, true}) {
            Editor e(ordered_json::parse("{\"a\":\"x\",\"b\":[1,2]}"));
            if (source)
                e.toggle();
            settle();
            // The reverse of the usual order: the widgets outlive the controller for a moment and
            // must not touch it while they are torn down. Nothing is compared here; the test
            // passes if the teardown and the events after it run without a crash.
            e.controller.reset();
            e.window.reset();
            settle();
        }
    }

    void theAccessoryShowsTheToolbarOnlyWhereItIsUsed()
    {
        for (const bool inUse : {false, true}) {
            // Made before the window in each round, so the window and its widgets are destroyed
            // first.
            auto controller = JsonTreeController::free(ordered_json::parse("{\"a\":\"x\"}"));
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* list = new JsonNodeList(controller.get(), true);
            auto* accessory = new JsonFormKeyboardAccessory(controller.get(), true, list, {}, &window, inUse);
            layout->addWidget(accessory);
            window.resize(400, 300);
            window.show();
            QApplication::setActiveWindow(&window);
            (void)QTest::qWaitForWindowActive(&window);
            // The controller knows the widget that takes the focus for a node's value, so the test
            // reaches the field without searching the rows.
            QWidget* field = controller->valueFocus(controller->roots().front().id);
            QVERIFY(field != nullptr);
            field->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(field->hasFocus());
            // Gives the toolbar time to appear after the focus change. Without it the round that
            // expects no toolbar could pass merely by looking too early.
            settle();
            QCOMPARE(accessory->toolbarOverlay() != nullptr, inUse);
        }
    }
};

QTEST_MAIN(JsonPropertyDualModeTest)
#include "json_property_dual_mode_test.moc"
