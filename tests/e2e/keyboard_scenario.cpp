// Keys reach what the user sees: the space picker and the recently opened notes take a choice
// from the keyboard (a panel in a wide window, a bottom sheet in a narrow one), and a narrow
// note page goes back to the list by each of its back keys.
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_api.h"
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "notes/recent_opened_notes_content.h"
#include "platform/provider_container.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_selector_content.h"

#include <QApplication>
#include <QListView>
#include <QTest>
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

class KeyboardScenario final : public QObject {
    Q_OBJECT
private slots:
    void keysTakeChoicesAndGoBack()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("keys_seed"));
        E2E_RUN(home, QStringLiteral("keys_choices"));
    }
};

E2E_REGISTER_SCENARIO(KeyboardScenario)
#include "keyboard_scenario.moc"
