// Keys reach what the user sees: the space picker and the recently opened notes take a choice
// from the keyboard (a panel in a wide window, a bottom sheet in a narrow one), a narrow note
// page goes back to the list by each of its back keys, "Search note list" gives the list's
// search field the keys, the wide window's panels are reached by Tab, Ctrl+Tab and F6 and left
// again, and Ctrl+Q quits over a dialog.
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_api.h"
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "notes/note_list_search_field.h"
#include "notes/recent_opened_notes_content.h"
#include "platform/provider_container.h"
#include "properties/note_meta_section.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_selector_content.h"
#include "spaces/tag_input_widget.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <functional>
#include <optional>

namespace {

struct SeedNote {
    QString title;
    QString body;
};

const SeedNote kHello{QStringLiteral("Hello"), QStringLiteral("hello text")};
const SeedNote kOther{QStringLiteral("Other"), QStringLiteral("other text")};

bool notePageShown(E2eDriver& driver)
{
    return !driver
                .visible<QWidget>([](QWidget* w) {
                    return w->objectName() == QLatin1String("NoteDetailScreen");
                })
                .isEmpty();
}

// Opens `note` from the list and gives its editor the caret, as a click into it does.
mirt::engine::CodeField* openNote(E2eDriver& driver, const SeedNote& note)
{
    driver.clickItem(note.title);
    driver.waitFor([&] { return driver.editorText().contains(note.body); },
                   QStringLiteral("the note \"%1\" to open").arg(note.title));
    mirt::engine::CodeField* field = driver.editor();
    driver.click(field->viewport(), QPoint(field->viewport()->width() / 2, 12));
    E2E_CHECK(E2eDriver::holdsFocus(field), QStringLiteral("the editor of \"%1\" holds the caret")
                                                .arg(note.title));
    return field;
}

// Opens the space picker from the list's title, where a narrow window's app bar has it.
mirt::spaces::SpaceSelectorContent* openSpacePicker(E2eDriver& driver, const QString& title)
{
    driver.click(driver.variant().narrow() ? driver.findByName(QStringLiteral("home-filter-title"))
                                           : driver.findText(title));
    auto* picker = driver.find<mirt::spaces::SpaceSelectorContent>({}, QStringLiteral("the space picker"));
    // The rows are there once the spaces have loaded.
    auto* rows = picker->findChild<QListView*>(QStringLiteral("SpaceSelectorList"));
    E2E_CHECK(rows != nullptr, "the picker has a list");
    driver.waitFor([&] { return rows->isVisible() && rows->model()->rowCount() >= 3; },
                   QStringLiteral("the picker's rows"));
    // It takes the keyboard once it has drawn; keys pressed before would go to the list behind.
    driver.waitFor([&] { return picker->isAncestorOf(QApplication::focusWidget()); },
                   QStringLiteral("the space picker to take the keyboard"));
    return picker;
}

mirt::spaces::FilterType shownFilter(E2eDriver& driver)
{
    return driver.container()->read(mirt::spaces::filterStateProvider).state().type();
}

bool spacePickerShown(E2eDriver& driver)
{
    return !driver.visible<mirt::spaces::SpaceSelectorContent>().isEmpty();
}

bool holdsFocusIn(const QWidget* area)
{
    const QWidget* focus = E2eDriver::focused();
    return area != nullptr && focus != nullptr && (area == focus || area->isAncestorOf(focus));
}

// Presses `key` until `reached` holds, at most `limit` times; fails with `what` otherwise.
void pressUntil(E2eDriver& driver, const QKeySequence& key, const std::function<bool()>& reached,
                int limit, const QString& what)
{
    for (int i = 0; i < limit && !reached(); ++i)
        driver.press(key);
    E2E_CHECK(reached(), what);
}

} // namespace

E2E_STAGE("keys_seed")
{
    driver.launch();
    auto& core = mirt::core_bridge::coreApi();
    for (const SeedNote& seed : {kHello, kOther}) {
        mirt::core_bridge::NoteCreateArgs note;
        note.title = seed.title;
        note.content = QStringLiteral("# %1\n\n%2\n").arg(seed.title, seed.body);
        (void)awaitTask(driver, core.noteCreate(note), QStringLiteral("the note ") + seed.title);
    }
}

E2E_STAGE("keys_choices")
{
    driver.launch();
    const bool narrow = driver.variant().narrow();

    // The space picker: Home and Down move the highlight to the second row, Enter takes it;
    // Escape closes the picker without a choice.
    using mirt::spaces::FilterType;
    mirt::spaces::SpaceSelectorContent* picker = openSpacePicker(driver, QStringLiteral("All Notes"));
    driver.shot(QStringLiteral("space-picker"));
    driver.press(Qt::Key_Home);
    driver.press(Qt::Key_Down);
    E2E_CHECK(picker->focusedIndex() == 1, "Home and Down highlight the picker's second row");
    driver.press(Qt::Key_Return);
    driver.waitFor([&] { return !spacePickerShown(driver) && shownFilter(driver) == FilterType::inbox; },
                   QStringLiteral("Enter to take the inbox"));
    driver.shot(QStringLiteral("inbox"));
    openSpacePicker(driver, QStringLiteral("Inbox"));
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return !spacePickerShown(driver); },
                   QStringLiteral("Escape to close the space picker"));
    E2E_CHECK(shownFilter(driver) == FilterType::inbox, "Escape takes no choice");
    openSpacePicker(driver, QStringLiteral("Inbox"));
    driver.press(Qt::Key_Home);
    driver.press(Qt::Key_Return);
    driver.waitFor([&] { return !spacePickerShown(driver) && shownFilter(driver) == FilterType::all; },
                   QStringLiteral("Enter to take all notes again"));

    // A narrow note page goes back to the list by each back key, with the editor holding the
    // caret; each visit also puts the note among the recently opened.
    struct BackKey {
        QString name;
        QKeySequence chord;
        const SeedNote* note;
    };
    const QList<BackKey> backKeys{
        {QStringLiteral("Escape"), QKeySequence(Qt::Key_Escape), &kOther},
        {QStringLiteral("Alt+Left"), QKeySequence(Qt::ALT | Qt::Key_Left), &kHello},
        {QStringLiteral("Back"), QKeySequence(Qt::Key_Back), &kOther},
    };
    for (const BackKey& back : backKeys) {
        openNote(driver, *back.note);
        if (!narrow)
            continue;
        driver.press(back.chord);
        driver.waitFor([&] { return !notePageShown(driver); },
                       QStringLiteral("%1 to leave the note's page for the list").arg(back.name));
    }

    // The recently opened notes, newest first: Home and Down highlight the one before, Enter
    // opens it; Escape closes the list and leaves the note open.
    openNote(driver, kHello);
    driver.press(QKeySequence(QStringLiteral("Ctrl+E")));
    auto* recent = driver.find<mirt::notes::RecentOpenedNotesContent>(
        [](auto* content) { return !content->rows().isEmpty(); },
        QStringLiteral("the recently opened notes"));
    driver.shot(QStringLiteral("recent-notes"));
    driver.press(Qt::Key_Home);
    driver.press(Qt::Key_Down);
    E2E_CHECK(recent->focusedIndex() == 1, "Home and Down highlight the note opened before");
    driver.press(Qt::Key_Return);
    driver.waitFor([&] { return driver.editorText().contains(kOther.body); },
                   QStringLiteral("Enter to open the highlighted note"));
    E2E_CHECK(driver.visible<mirt::notes::RecentOpenedNotesContent>().isEmpty(),
              "the recently opened notes close on a choice");
    mirt::engine::CodeField* field = driver.editor();
    driver.click(field->viewport(), QPoint(field->viewport()->width() / 2, 12));
    driver.press(QKeySequence(QStringLiteral("Ctrl+E")));
    driver.find<mirt::notes::RecentOpenedNotesContent>({}, QStringLiteral("the recently opened notes"));
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return driver.visible<mirt::notes::RecentOpenedNotesContent>().isEmpty(); },
                   QStringLiteral("Escape to close the recently opened notes"));
    E2E_CHECK(driver.editorText().contains(kOther.body), "the open note stays open");
    E2E_CHECK(!narrow || notePageShown(driver), "Escape closes the list, not the note's page");
    driver.shot(QStringLiteral("recent-closed"));
}


E2E_STAGE("keys_panels")
{
    driver.launch();
    // A narrow window comes back on the note page the last run left open.
    if (driver.variant().narrow() && notePageShown(driver)) {
        driver.focus(driver.editor());
        driver.press(Qt::Key_Escape);
        driver.waitFor([&] { return !notePageShown(driver); }, QStringLiteral("the list"));
    }
    auto* search = qobject_cast<mirt::notes::NoteListSearchField*>(
        driver.findByName(QStringLiteral("note-list-search-field")));
    E2E_CHECK(search != nullptr, "the list has its search field");
    const bool narrow = driver.variant().narrow();
    // "Search note list" takes the keys from wherever they are, by its chord and from the
    // palette, and selects what the field held: the typed word replaces it.
    if (narrow)
        driver.focus(driver.findByName(QStringLiteral("note-list-rows")));
    else
        openNote(driver, kHello);
    const QString noteBefore = narrow ? QString() : driver.editorText();
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    driver.waitFor([&] { return E2eDriver::holdsFocus(search); },
                   QStringLiteral("Ctrl+Shift+F to give the search field the keys"));
    driver.type(QStringLiteral("Hel"));
    E2E_CHECK(search->text() == QStringLiteral("Hel"), "the typed word is in the search field");
    E2E_CHECK(narrow || driver.editorText() == noteBefore, "the note is untouched");
    driver.shot(QStringLiteral("search-chord"));
    if (!narrow) {
        driver.focus(driver.editor());
        openCommandPalette(driver);
        queryCommandPalette(driver, QStringLiteral("Search note list"));
        driver.press(Qt::Key_Return);
        driver.waitFor([&] { return E2eDriver::holdsFocus(search); },
                       QStringLiteral("the palette's command to give the search field the keys"));
        driver.waitFor([&] { return search->textCursor().selectedText() == QStringLiteral("Hel"); },
                       QStringLiteral("the field's text to be selected"));
    }
    driver.press(QKeySequence(QStringLiteral("Ctrl+A")));
    driver.press(Qt::Key_Backspace);
    if (narrow)
        return;

    // From the search field, Tab walks the list to the editor; Ctrl+Tab leaves the editor (Tab
    // indents there) for the properties, where Tab reaches the tags and then the front matter.
    auto* field = driver.editor();
    if (driver.visible<QWidget>([](QWidget* w) {
                  return w->objectName() == QLatin1String("note_editor_properties_panel");
              }).isEmpty())
        openProperties(driver);
    driver.focus(search);
    pressUntil(driver, QKeySequence(Qt::Key_Tab), [&] { return E2eDriver::holdsFocus(field); }, 8,
               QStringLiteral("Tab to reach the editor from the search field"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+Tab")));
    QWidget* properties = driver.findByName(QStringLiteral("note_editor_properties_panel"));
    E2E_CHECK(holdsFocusIn(properties), "Ctrl+Tab leaves the editor for the properties");
    auto* tags = driver.find<mirt::spaces::TagInputWidget>(
        [&](auto* w) { return properties->isAncestorOf(w); }, QStringLiteral("the tag field"));
    pressUntil(driver, QKeySequence(Qt::Key_Tab),
               [&] { return E2eDriver::holdsFocus(tags->newTagField()); }, 6,
               QStringLiteral("Tab to reach the tag field"));
    driver.type(QStringLiteral("kbd"));
    driver.press(Qt::Key_Return);
    driver.waitFor([&] { return tags->tags().contains(QStringLiteral("kbd")); },
                   QStringLiteral("a tag added from the keyboard"));
    auto* meta = driver.find<mirt::properties::NoteMetaSection>(
        [&](auto* w) { return properties->isAncestorOf(w); }, QStringLiteral("the front matter"));
    pressUntil(driver, QKeySequence(Qt::Key_Tab), [&] { return holdsFocusIn(meta); }, 3,
               QStringLiteral("Tab to reach the front matter from the tags"));
    driver.shot(QStringLiteral("meta-reached"));
    // And back: Shift+F6 goes panel by panel to the list, to the control Tab left there.
    QWidget* list = driver.findByName(QStringLiteral("HomeWideListColumn"));
    pressUntil(driver, QKeySequence(QStringLiteral("Shift+F6")), [&] { return holdsFocusIn(list); },
               4, QStringLiteral("Shift+F6 to lead back to the list"));

    // F6 cycles the panels shown: the editor's text, the properties, and round to the list.
    driver.press(Qt::Key_F6);
    E2E_CHECK(E2eDriver::holdsFocus(field), "F6 goes from the list to the editor's text");
    driver.press(Qt::Key_F6);
    E2E_CHECK(holdsFocusIn(properties), "F6 goes on to the properties");
    pressUntil(driver, QKeySequence(Qt::Key_F6), [&] { return holdsFocusIn(list); }, 3,
               QStringLiteral("F6 to come round to the list"));
    driver.press(QKeySequence(QStringLiteral("Shift+F6")));
    E2E_CHECK(!holdsFocusIn(list), "Shift+F6 leaves the list backwards");
    driver.shot(QStringLiteral("panels"));
}

// Quitting from the keyboard over a dialog: the window closes as by its close button (the
// stage then ends cleanly).
E2E_STAGE("keys_quit")
{
    driver.launch();
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+,")));
    driver.findText(QStringLiteral("Settings"));
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+Q")));
    driver.waitFor([&] { return !driver.window().isVisible(); },
                   QStringLiteral("Ctrl+Q to close the window"));
}

class KeyboardScenario final : public QObject {
    Q_OBJECT
private slots:
    void keysTakeChoicesAndGoBack()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("keys_seed"));
        E2E_RUN(home, QStringLiteral("keys_choices"));
        E2E_RUN(home, QStringLiteral("keys_panels"));
        E2E_RUN(home, QStringLiteral("keys_quit"));
    }
};

E2E_REGISTER_SCENARIO(KeyboardScenario)
#include "keyboard_scenario.moc"
