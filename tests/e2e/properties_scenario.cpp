// Properties: a note's front matter edited as a form and as YAML text, its tags and its space
// set from the properties panel, all read back through the local API after the save.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_local_api.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "notes/note_list_model.h"
#include "notes/note_list_view.h"
#include "properties/json_node_row.h"
#include "properties/json_property_dual_mode_editor.h"
#include "properties/json_property_edit_mode_toggle_button.h"
#include "properties/json_yaml_source_editor.h"
#include "properties/note_editor_properties.h"
#include "properties/note_meta_section.h"
#include "shell/home_navigation_drawer.h"
#include "spaces/tag_input_widget.h"
#include "ui_kit/anchored_dropdown_list_item.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/desktop_sidebar_list_item.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace {

using mirt::properties::JsonNodeRow;

// Drives the program's window with clicks and keys and judges each edit twice: on the panel's
// widgets, then on the JSON that the local API returns for the same note. The test class at the
// end makes a home and runs the stage by its name; the stage does the work. Its steps build on
// each other: the note and the space must exist before they are opened or chosen, and later checks
// still expect values posted at the start. The helpers look up rows and fetch the note anew on
// every call, so a wait that polls them sees the current state.
const QString kContent = QStringLiteral("Field notes\nObservations from the trip");

// Opens the panel only if none is visible, so a call with the panel already open leaves it as it
// is.
mirt::properties::NoteEditorProperties* propertiesPanel(E2eDriver& driver)
{
    if (driver.visible<mirt::properties::NoteEditorProperties>().isEmpty())
        openProperties(driver);
    return driver.find<mirt::properties::NoteEditorProperties>(
        {}, QStringLiteral("the properties panel"));
}

// Finds the row by its key at each call; no row pointer is kept across a switch between form and
// YAML.
JsonNodeRow* metaRow(E2eDriver& driver, const QString& key)
{
    return driver.find<JsonNodeRow>([&](JsonNodeRow* row) { return row->node().key == key; },
                                    QStringLiteral("the front matter row \"%1\"").arg(key));
}

// Reads the row's node, not the widget being typed in, so a wait on it checks the form's data.
QString rowValue(JsonNodeRow* row)
{
    return JsonNodeRow::formatValue(row->node().value);
}

// The click moves the keyboard from the panel to the note's editor before the shortcut is pressed.
// Callers still poll the API afterwards, so the button's state alone is not the proof of a save.
void save(E2eDriver& driver, mirt::engine::CodeField* field)
{
    driver.click(field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the note to be saved"));
}

// The reply's status is not looked at: a body without the expected fields reads as empty values,
// and a polling caller keeps waiting.
QJsonObject stored(E2eLocalApi& api, const QString& id)
{
    return api.request("GET", "/notes/" + id.toUtf8()).body;
}

QJsonObject storedMeta(const QJsonObject& note)
{
    // Accepts the front matter as a JSON object or as a string holding JSON. A missing field
    // becomes an empty string, which parses to an empty object, so lookups on it give empty
    // values.
    const QJsonValue meta = note.value(QStringLiteral("meta"));
    return meta.isObject() ? meta.toObject()
                           : QJsonDocument::fromJson(meta.toString().toUtf8()).object();
}

} // namespace

E2E_STAGE("properties_edit")
{
    driver.launch();
    E2eLocalApi api;
    // Connecting is retried, since the description file may not be there yet right after the
    // launch.
    driver.waitFor([&] { return api.connectTo(E2eDriver::documentsRoot()); },
                   QStringLiteral("the local API's description file"));
    // The note comes through the local API with its front matter.
    const E2eLocalApi::Reply made =
        api.request("POST", "/notes",
                    QJsonObject{{QStringLiteral("content"), kContent},
                                {QStringLiteral("meta"),
                                 QJsonObject{{QStringLiteral("status"), QStringLiteral("draft")},
                                             {QStringLiteral("priority"), 2}}}});
    E2E_CHECK(made.status == 201, "the local API made the note");
    // Every later read of the stored note goes by this id.
    const QString id = made.body.value(QStringLiteral("id")).toString();

    // A space to move the note into.
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    QWidget* dialog = driver.findByName(QStringLiteral("CreateSpaceDialog"));
    // The dialog may be deleted when it closes; the guard then turns null, and the wait below
    // accepts either a deleted or a hidden dialog.
    QPointer<QWidget> dialogGuard(dialog);
    auto* name = driver.find<QLineEdit>([&](QLineEdit* e) { return dialog->isAncestorOf(e); },
                                        QStringLiteral("the space name field"));
    if (!name->hasFocus())
        driver.click(name);
    driver.type(QStringLiteral("Research"));
    driver.press(Qt::Key_Return);
    driver.waitFor([&] { return !dialogGuard || !dialogGuard->isVisible(); },
                   QStringLiteral("the dialog to close"));

    // The note, opened from the list, which learns of it when its filter changes.
    if (navigationHidden(driver)) {
        // Either button can bring the navigation back; if neither is visible, the shortcut does
        // it.
        const auto buttons = driver.visible<QWidget>([](QWidget* w) {
            return w->objectName() == QLatin1String("home-open-drawer") ||
                   w->objectName() == QLatin1String("note-list-navigation-toggle");
        });
        if (buttons.isEmpty())
            driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+\\")));
        else
            driver.click(buttons.first());
    }
    driver.click(driver.find<mirt::ui_kit::DesktopSidebarListItem>(
        [](auto* item) { return item->toolTip() == QStringLiteral("Inbox"); },
        QStringLiteral("the Inbox row")));
    auto* list = driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
    // Exactly one note, so that row 0, clicked next, must be the posted one.
    driver.waitFor([&] { return list->model()->noteCount() == 1; }, QStringLiteral("the one note"));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the list
    // view.
    driver.click(list->listView()->viewport(),
                 list->listView()->visualRect(list->model()->index(0)).center());
    mirt::engine::CodeField* field = driver.editor();
    driver.waitFor([&] { return driver.editorText() == kContent; },
                   QStringLiteral("the note's text"));
    mirt::properties::NoteEditorProperties* panel = propertiesPanel(driver);
    mirt::properties::JsonPropertyDualModeEditor* meta = panel->metaSection()->editor();
    // The editor may start in either mode, and the rows checked next belong to the form.
    if (meta->isSourceMode())
        driver.click(meta->toggleButton()->button());
    driver.waitFor(
        [&] {
            return rowValue(metaRow(driver, QStringLiteral("status"))) == QStringLiteral("draft");
        },
        QStringLiteral("the status field"));
    driver.shot(QStringLiteral("form"));

    // The form: a value typed over.
    QWidget* value = metaRow(driver, QStringLiteral("status"))->valueEditor();
    E2E_CHECK(value != nullptr, "the status row has a value field");
    driver.click(value);
    // Selects the old value so that typing replaces it; otherwise "final" would be added to
    // "draft".
    driver.press(QKeySequence(QStringLiteral("Ctrl+A")));
    driver.type(QStringLiteral("final"));
    // Tab leaves the field, which ends the edit before the node is read.
    driver.press(Qt::Key_Tab);
    driver.waitFor(
        [&] {
            return rowValue(metaRow(driver, QStringLiteral("status"))) == QStringLiteral("final");
        },
        QStringLiteral("the form to take the new status"));
    save(driver, field);
    driver.waitFor(
        [&] {
            return storedMeta(stored(api, id)).value(QStringLiteral("status")).toString() ==
                   QStringLiteral("final");
        },
        QStringLiteral("the saved status (stored: %1)")
            .arg(QString::fromUtf8(
                QJsonDocument(storedMeta(stored(api, id))).toJson(QJsonDocument::Compact))));

    // The YAML text: a line added, in Chinese.
    driver.click(meta->toggleButton()->button());
    // Both conditions are needed: the source editor is dereferenced right after this wait.
    driver.waitFor([&] { return meta->isSourceMode() && meta->sourceEditor() != nullptr; },
                   QStringLiteral("the YAML text"));
    driver.shot(QStringLiteral("yaml"));
    mirt::engine::CodeEditor* yaml = meta->sourceEditor()->codeEditor();
    // The note's own editor is a CodeField too, so the search is limited to the one inside the
    // YAML editor.
    auto* yamlField = driver.find<mirt::engine::CodeField>(
        [&](mirt::engine::CodeField* f) { return yaml->isAncestorOf(f); },
        QStringLiteral("the YAML field"));
    // The field opens with the caret on its first line; a new first line goes there.
    driver.click(yamlField);
    driver.waitFor([&] { return E2eDriver::holdsFocus(yamlField); },
                   QStringLiteral("the YAML field's caret"));
    // Anywhere else, the typed text would split or extend an existing line.
    E2E_CHECK(yamlField->selection().extentIndex == 0 && yamlField->selection().extentOffset == 0,
              "the caret at the start of the YAML text");
    // The closing line break pushes the old first line down; without it the two would run together
    // as one.
    driver.type(QStringLiteral("reviewer: 林小明\n"));
    driver.waitFor(
        [&] {
            return meta->sourceText().contains(QStringLiteral("reviewer: 林小明")) &&
                   !meta->parseError();
        },
        QStringLiteral("the YAML to parse (text: %1)").arg(meta->sourceText()));
    driver.shot(QStringLiteral("yaml-edited"));
    driver.click(meta->toggleButton()->button());
    driver.waitFor([&] { return !meta->isSourceMode(); }, QStringLiteral("the form again"));
    driver.waitFor(
        [&] {
            return rowValue(metaRow(driver, QStringLiteral("reviewer"))) ==
                   QStringLiteral("林小明");
        },
        QStringLiteral("the form to show the reviewer"));
    save(driver, field);
    driver.waitFor(
        [&] {
            // One reply serves both checks. The priority was never edited, so 2 shows that the
            // YAML round trip kept it, and kept it a number: toInt gives 0 for a string.
            const QJsonObject m = storedMeta(stored(api, id));
            return m.value(QStringLiteral("reviewer")).toString() == QStringLiteral("林小明") &&
                   m.value(QStringLiteral("priority")).toInt() == 2;
        },
        QStringLiteral("the saved reviewer (stored: %1)")
            .arg(QString::fromUtf8(
                QJsonDocument(storedMeta(stored(api, id))).toJson(QJsonDocument::Compact))));

    // Tags and space from the panel.
    mirt::spaces::TagInputWidget* tags = panel->tagInput();
    driver.click(tags->newTagField());
    driver.type(QStringLiteral("trips/2026"));
    driver.press(Qt::Key_Return);
    // Compares the whole list: one tag, with its slash kept and not split in two.
    driver.waitFor([&] { return tags->tags() == QStringList{QStringLiteral("trips/2026")}; },
                   QStringLiteral("the tag chip"));
    auto* spaceField = panel->spaceField();
    E2E_CHECK(spaceField != nullptr, "the panel offers a space");
    driver.click(spaceField);
    auto* research = driver.find<mirt::ui_kit::AnchoredDropdownListItem>(
        [](auto* item) { return item->labelText() == QStringLiteral("Research"); },
        QStringLiteral("the Research entry"));
    driver.shot(QStringLiteral("space-list"));
    driver.click(research);
    // A single save covers both the tag and the space.
    save(driver, field);
    driver.waitFor(
        [&] {
            // Both values are read from the same reply, so they must hold at the same moment.
            const QJsonObject note = stored(api, id);
            return note.value(QStringLiteral("spaceName")).toString() ==
                       QStringLiteral("Research") &&
                   note.value(QStringLiteral("tags")).toArray() ==
                       QJsonArray{QStringLiteral("trips/2026")};
        },
        QStringLiteral("the saved tags and space (stored: %1)")
            .arg(QString::fromUtf8(QJsonDocument(stored(api, id)).toJson(QJsonDocument::Compact))));
    driver.shot(QStringLiteral("saved"));
}

// Qt Test runs each private slot as a test. Q_OBJECT in a .cpp file needs the .moc include at the
// end.
class PropertiesScenario final : public QObject {
    Q_OBJECT
private slots:
    void frontMatterTagsAndSpace()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("properties_edit"));
    }
};

E2E_REGISTER_SCENARIO(PropertiesScenario)
#include "properties_scenario.moc"
