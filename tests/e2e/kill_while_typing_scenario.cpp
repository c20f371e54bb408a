// A kill -9 while typing: what was saved stays saved, and the typing that was not saved yet is
// put back at the next start with a notice, ready to be saved.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/editor_recovery_file.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "shell/documents_directory.h"

#include <QTest>

namespace {

const QString kSaved = QStringLiteral("Lab notebook\nSample A weighed 12.5 g");
const QString kTyped = QStringLiteral("\nSample B still on the scale 天平");

using Shown = mirt::editor::NoteEditorSaveButton::Shown;

void waitForSaveButton(E2eDriver& driver, Shown shown, const QString& what)
{
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [shown](auto* button) { return button->shown() == shown; }, what);
}

} // namespace

E2E_STAGE("typing_before_kill")
{
    driver.launch();
    newNote(driver);
    driver.type(kSaved);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    waitForSaveButton(driver, Shown::more, QStringLiteral("the first lines to be saved"));

    driver.type(kTyped);
    waitForSaveButton(driver, Shown::save, QStringLiteral("the new typing to show as unsaved"));
    // What the program keeps on disk for a crash, read as the next start will read it.
    const mirt::editor::EditorRecoveryFile recovery(
        mirt::editor::EditorRecoveryFile::pathIn(mirt::shell::appSupportDirectory()));
    driver.waitFor(
        [&] {
            const auto record = recovery.load();
            return record && record->content == kSaved + kTyped;
        },
        QStringLiteral("the unsaved typing to reach the disk"), 5000);
    driver.shot(QStringLiteral("typing"));
    driver.report(QStringLiteral("typed"), true);
    // The scenario kills the program now; staying alive long enough is all that is left.
    driver.settle(120000);
    throw E2eFailure("the program was not killed");
}

E2E_STAGE("start_after_kill")
{
    driver.launch();
    driver.waitFor([&] { return driver.editorText() == kSaved + kTyped; },
                   QStringLiteral("the note with the unsaved typing put back"), 30000);
    driver.findText(QStringLiteral("Unsaved edits from the last session were restored"));
    waitForSaveButton(driver, Shown::save, QStringLiteral("the put-back typing to be unsaved"));
    driver.shot(QStringLiteral("restored"));
    driver.editor()->setFocus();
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    waitForSaveButton(driver, Shown::more, QStringLiteral("the put-back typing to be saved"));
}

E2E_STAGE("start_after_restore")
{
    driver.launch();
    driver.waitFor([&] { return driver.editorText() == kSaved + kTyped; },
                   QStringLiteral("the saved note"), 30000);
    driver.settle(500);
    E2E_CHECK(!driver.showsText(QStringLiteral("Unsaved edits from the last session")),
              "nothing is put back twice");
    waitForSaveButton(driver, Shown::more, QStringLiteral("the note to show as saved"));
}

class KillWhileTypingScenario final : public QObject {
    Q_OBJECT
private slots:
    void savedTextStaysAndUnsavedTypingComesBack()
    {
        E2eHome home;
        {
            E2eProgram typing(home, QStringLiteral("typing_before_kill"));
            QVERIFY2(typing.waitForReport(QStringLiteral("typed")), typing.failure().constData());
            typing.killHard();
        }
        E2E_RUN(home, QStringLiteral("start_after_kill"));
        E2E_RUN(home, QStringLiteral("start_after_restore"));
    }
};

E2E_REGISTER_SCENARIO(KillWhileTypingScenario)
#include "kill_while_typing_scenario.moc"
