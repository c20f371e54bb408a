// A full disk under the documents root: a save that cannot be written says so plainly, the
// text stays in the editor, and once there is room again it is saved and survives a restart.
// Without root there is no small file system to fill, so the stage caps the size of every
// file its process writes (RLIMIT_FSIZE): each write then fails as it would on a full disk.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "ui_kit/app_snack_bar.h"

#include <QTest>
#include <QToolButton>
#include <csignal>
#include <sys/resource.h>

namespace {

const QString kSaved = QStringLiteral("Trip plan\nDay 1: the coast");
const QString kTyped = QStringLiteral("\nDay 2: the hills 山路");

using Shown = mirt::editor::NoteEditorSaveButton::Shown;

mirt::editor::NoteEditorSaveButton* waitForSaveButton(E2eDriver& driver, Shown shown,
                                                      const QString& what)
{
    return driver.find<mirt::editor::NoteEditorSaveButton>(
        [shown](auto* button) { return button->shown() == shown; }, what);
}

// Every write past the first byte of any file fails with EFBIG instead of ending the process.
void fillTheDisk(rlimit& saved)
{
    std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        throw E2eFailure("getrlimit failed");
    rlimit full = saved;
    full.rlim_cur = 1;
    if (setrlimit(RLIMIT_FSIZE, &full) != 0)
        throw E2eFailure("setrlimit failed");
}

void freeTheDisk(const rlimit& saved)
{
    if (setrlimit(RLIMIT_FSIZE, &saved) != 0)
        throw E2eFailure("setrlimit failed");
}

} // namespace

E2E_STAGE("full_disk_write")
{
    driver.launch();
    newNote(driver);
    driver.type(kSaved);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    waitForSaveButton(driver, Shown::more, QStringLiteral("the first lines to be saved"));

    rlimit saved{};
    fillTheDisk(saved);
    driver.type(kTyped);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    auto* button = waitForSaveButton(driver, Shown::failed, QStringLiteral("the save to fail"));
    // The save asked for says why at once; the button keeps the reason afterwards.
    auto* snack = driver.find<mirt::ui_kit::AppSnackBar>(
        {}, QStringLiteral("a message about the failed save"));
    const QString message = snack->text();
    driver.report(QStringLiteral("message"), message);
    E2E_CHECK(message.startsWith(QStringLiteral("Save failed: ")) &&
                  message.contains(QStringLiteral("disk")) &&
                  message.contains(QStringLiteral("not saved")),
              QStringLiteral("the message names the disk: ") + message);
    E2E_CHECK(button->findChild<QToolButton*>()->toolTip().contains(QStringLiteral("disk")),
              "the save button keeps the reason");
    E2E_CHECK(driver.editorText() == kSaved + kTyped, "the editor keeps the text");

    freeTheDisk(saved);
    // Taken once files can be written again; the message and the button are still up.
    driver.shot(QStringLiteral("failed"));
    driver.click(button->findChild<QToolButton*>());
    waitForSaveButton(driver, Shown::more, QStringLiteral("the save to go through with room again"));
    driver.shot(QStringLiteral("saved"));
}

E2E_STAGE("full_disk_reopen")
{
    driver.launch();
    driver.waitFor([&] { return driver.editorText() == kSaved + kTyped; },
                   QStringLiteral("the whole note after the restart"), 30000);
    waitForSaveButton(driver, Shown::more, QStringLiteral("the note to show as saved"));
}

class FullDiskScenario final : public QObject {
    Q_OBJECT
private slots:
    void aSaveOnAFullDiskFailsPlainlyAndLosesNothing()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("full_disk_write"));
        E2E_RUN(home, QStringLiteral("full_disk_reopen"));
    }
};

E2E_REGISTER_SCENARIO(FullDiskScenario)
#include "full_disk_scenario.moc"
