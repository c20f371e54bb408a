// Commands as a user reaches them: the palette, a chord recorded on a palette row and used
// (and still there after a restart), a script command of the user's own, and the menu bar.
// The palette needs a window of at least 600 px: a narrow window leaves its key alone and
// reaches commands by their chords, the user's own from their chord file.
#include "commands/command_palette_display_row.h"
#include "commands/command_palette_list_model.h"
#include "commands/command_palette_row_delegate.h"
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// The script reads the text before it inserts, so the number in the stamp is the note's length
// without the stamp itself.
const QString kUserCommands = QStringLiteral(
    "commands:\n"
    "  - id: stamp\n"
    "    title: {en: Stamp the note, zh-CN: 盖章}\n"
    "    description: Adds a stamp where the caret is\n"
    "    script: |\n"
    "      const all = await editor.send('getAllText', {});\n"
    "      await editor.send('insertText', {text: '[stamped ' + all.length + ']'});\n"
    "      return 'ok';\n");

// Shared by the stages: the wide run records it on the palette, the narrow run finds it in a file,
// and the stage after the restart presses it in both.
const QString kChord = QStringLiteral("Ctrl+Alt+J");

// The palette's row whose command id or title is `key`, after the query narrowed the list.
int paletteRow(E2eDriver& driver, QListView* list, const QString& key)
{
    int found = -1;
    // The list is polled because the query takes effect some time after it is typed. The row
    // returned holds only for the current query; another query can move it.
    driver.waitFor(
        [&] {
            const auto* model = qobject_cast<mirt::commands::CommandPaletteListModel*>(list->model());
            if (!model)
                return false;
            for (int row = 0; row < model->rows().size(); ++row) {
                const auto& shown = model->rows().at(row);
                if (shown.commandId == key || shown.title == key) {
                    found = row;
                    return true;
                }
            }
            return false;
        },
        QStringLiteral("the palette row \"%1\"").arg(key));
    return found;
}

// Extends the selection leftwards by characters, not by words, so the caret must stand right after
// the text to select.
void selectWord(E2eDriver& driver, int letters)
{
    for (int i = 0; i < letters; ++i)
        driver.press(Qt::Key_Left, Qt::ShiftModifier);
}

// Opens a menu of the bar by a click on its title and chooses `item` in it.
void chooseFromMenuBar(E2eDriver& driver, const QString& menuName, const QString& item)
{
    QMenuBar* bar = driver.window().menuBar();
    E2E_CHECK(bar && bar->isVisible(), "the window shows its menu bar");
    auto* menu = bar->findChild<QMenu*>(menuName);
    E2E_CHECK(menu != nullptr, QStringLiteral("the menu %1").arg(menuName));
    // The title is an area painted by the bar, not a widget, so the click goes to the bar at the
    // place of the menu's action.
    driver.click(bar, bar->actionGeometry(menu->menuAction()).center());
    driver.waitFor([&] { return menu->isVisible(); }, QStringLiteral("the menu to open"));
    driver.shot(QStringLiteral("menu-") + menuName);
    QAction* chosen = nullptr;
    // An action's text can carry its shortcut after a tab; only the part before the tab is
    // compared with `item`.
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == item)
            chosen = action;
    E2E_CHECK(chosen != nullptr, QStringLiteral("the menu item %1").arg(item));
    driver.click(menu, menu->actionGeometry(chosen).center());
    // Waiting for the menu to close keeps its popup from taking the input that follows.
    driver.waitFor([&] { return !menu->isVisible(); }, QStringLiteral("the menu to close"));
}

} // namespace

E2E_STAGE("commands_palette")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    driver.type(QStringLiteral("Hello world"));

    // A chord recorded on the Bold row's gear.
    QListView* list = openCommandPalette(driver);
    queryCommandPalette(driver, QStringLiteral("bold"));
    const int bold = paletteRow(driver, list, QStringLiteral("editor.cmd.bold"));
    driver.shot(QStringLiteral("palette"));
    // The gear is an area inside the row, not a widget. Its place is computed from the row's
    // rectangle, which is in viewport coordinates, so the click must go to the viewport.
    const QRect gear = mirt::commands::CommandPaletteRowDelegate::gearRect(
        list->visualRect(list->model()->index(bold, 0)));
    driver.click(list->viewport(), gear.center());
    // The popup has to be up before the chord is pressed, or the keys would go to the palette.
    driver.findByName(QStringLiteral("shortcut-recording-popup"));
    driver.press(QKeySequence(kChord));
    auto* preview = qobject_cast<QLabel*>(
        driver.findByName(QStringLiteral("shortcut-recording-preview")));
    // Looks for the chord's last key alone, so the test does not depend on how the modifiers are
    // written.
    driver.waitFor([&] { return preview && preview->text().contains(QLatin1Char('J')); },
                   QStringLiteral("the recorded chord to show"));
    driver.shot(QStringLiteral("recording"));
    driver.press(Qt::Key_Return);
    driver.waitFor(
        [&] { return driver.visible<QWidget>([](QWidget* w) {
                               return w->objectName() == QLatin1String("shortcut-recording-popup");
                           }).isEmpty(); },
        QStringLiteral("the recording to end"));
    // Return ended only the recording; the palette is still open and must close before the note
    // gets the keyboard back.
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the caret back in the note"));

    // The caret still stands after "Hello world", so five steps left select "world".
    selectWord(driver, 5);
    driver.press(QKeySequence(kChord));
    driver.waitFor([&] { return driver.editorText() == QStringLiteral("Hello **world**"); },
                   QStringLiteral("the recorded chord to make the word bold"));

    // The user's own script command, from the palette.
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    list = openCommandPalette(driver);
    queryCommandPalette(driver, QStringLiteral("stamp"));
    (void)paletteRow(driver, list, QStringLiteral("Stamp the note"));
    driver.shot(QStringLiteral("user-command"));
    driver.press(Qt::Key_Return);
    // The note read "Hello **world**" when the script ran: 6 characters for "Hello " and 9 for
    // "**world**" make 15.
    driver.waitFor(
        [&] { return driver.editorText() == QStringLiteral("Hello **world**[stamped 15]"); },
        QStringLiteral("the script command's stamp"));
    driver.shot(QStringLiteral("stamped"));

    // Help in a build without a help page says so instead of doing nothing.
    list = openCommandPalette(driver);
    queryCommandPalette(driver, QStringLiteral("help"));
    (void)paletteRow(driver, list, QStringLiteral("editor.cmd.open_help"));
    driver.press(Qt::Key_Return);
    // This stage sets no MIRT_DOCUMENTATION_URL, which the browser scenario sets before launch to
    // give Help a page.
    driver.findText(QStringLiteral("This build has no help page to open"));
    driver.shot(QStringLiteral("no-help-page"));
}

// A narrow window: the palette key opens nothing and leaves the note as it was; a default chord
// and one of the user's own reach the editor.
E2E_STAGE("commands_narrow_chords")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    driver.type(QStringLiteral("Hello world"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    // There is no event to wait for when nothing should open, so a fixed pause gives a palette the
    // time to appear before its absence is checked.
    driver.settle(400);
    driver.shot(QStringLiteral("palette-key"));
    E2E_CHECK(driver.visible<QWidget>([](QWidget* w) {
                        return w->objectName() == QLatin1String("command-palette");
                    }).isEmpty(),
              "no palette in a narrow window");
    E2E_CHECK(E2eDriver::holdsFocus(field), "the note keeps the keyboard");
    // The typed mark shows that keys still reach the note, and the exact text shows that the
    // palette key left no letter behind.
    driver.type(QStringLiteral("!"));
    E2E_CHECK(driver.editorText() == QStringLiteral("Hello world!"), driver.editorText());

    // Six steps, because the exclamation mark now belongs to the selection: "world!" becomes
    // "*world!*".
    selectWord(driver, 6);
    driver.press(QKeySequence(QStringLiteral("Ctrl+I")));
    driver.waitFor([&] { return driver.editorText() == QStringLiteral("Hello *world!*"); },
                   QStringLiteral("the default italic chord"));
    // Leaves the selection and moves past the closing star, so that the next text lands outside
    // the italic.
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    driver.type(QStringLiteral(" Hello"));
    selectWord(driver, 5);
    driver.press(QKeySequence(kChord));
    driver.waitFor(
        [&] { return driver.editorText() == QStringLiteral("Hello *world!* **Hello**"); },
        QStringLiteral("the user's own chord"));
    driver.shot(QStringLiteral("chords"));
}

// Needs a stage run before it on the same home: that run leaves the note resumed here and the
// chord pressed here.
E2E_STAGE("commands_chord_kept")
{
    driver.launch();
    mirt::engine::CodeField* field = driver.editor(30000);
    // Keys pressed before the editor holds the focus would not reach the note.
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the resumed note's caret"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    driver.type(QStringLiteral(" again"));
    selectWord(driver, 5);
    driver.press(QKeySequence(kChord));
    // Only the end is compared, since the text before it differs: the wide run leaves a stamp
    // there, the narrow one "**Hello**".
    driver.waitFor([&] { return driver.editorText().endsWith(QStringLiteral(" **again**")); },
                   QStringLiteral("the recorded chord after a restart"));
}

E2E_STAGE("commands_menu_bar")
{
    driver.launch();
    chooseFromMenuBar(driver, QStringLiteral("applicationMenu"), QStringLiteral("About Mirt Note"));
    driver.findText(QStringLiteral("Mirt Note"));
    driver.shot(QStringLiteral("about"));
    // Closes the About view before the bar is clicked again.
    driver.press(Qt::Key_Escape);
    chooseFromMenuBar(driver, QStringLiteral("applicationMenu"), QStringLiteral("Settings…"));
    driver.findText(QStringLiteral("Language"));
    driver.shot(QStringLiteral("settings"));
}

// Each test prepares a home and runs stages on it; the stages hold the steps a user takes, and
// what they share passes through that home.
class CommandsScenario final : public QObject {
    Q_OBJECT
private slots:
    void paletteChordAndUserCommand()
    {
        E2eHome home;
        const QString user = QDir(home.documentsRoot()).filePath(QStringLiteral("user"));
        QVERIFY(QDir().mkpath(user));
        QFile file(QDir(user).filePath(QStringLiteral("user_commands.yaml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kUserCommands.toUtf8());
        // Closing writes the buffered text out before the program is started to read it.
        file.close();
        if (E2eVariant::fromEnvironment().narrow()) {
            // The chord a wide window records on the palette, kept in the user's chord file.
            QFile chords(QDir(user).filePath(QStringLiteral("user_command_shortcuts.json")));
            QVERIFY(chords.open(QIODevice::WriteOnly));
            // Stored in lower case, as "ctrl+alt+j", under the same command id that the wide stage
            // looks up on the palette.
            chords.write(QStringLiteral("{\n  \"editor.cmd.bold\": \"%1\"\n}\n")
                             .arg(kChord.toLower())
                             .toUtf8());
            chords.close();
            E2E_RUN(home, QStringLiteral("commands_narrow_chords"));
        } else {
            E2E_RUN(home, QStringLiteral("commands_palette"));
        }
        // Runs in both sizes and must come last, on the same home.
        E2E_RUN(home, QStringLiteral("commands_chord_kept"));
    }

    void menuBar()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("commands_menu_bar"));
    }
};

E2E_REGISTER_SCENARIO(CommandsScenario)
#include "commands_scenario.moc"
