// The core library missing at start: the failure screen says so, Retry while it is still
// missing keeps saying so, and Retry once the library is put back starts the program.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "shell/fatal_core_bootstrap_screen.h"
#include "shell/home_screen.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTest>

namespace {

const QString kLibraryFile = QStringLiteral("libvesko_core.so");

mirt::shell::FatalCoreBootstrapScreen* failureScreen(E2eDriver& driver)
{
    return driver.find<mirt::shell::FatalCoreBootstrapScreen>(
        {}, QStringLiteral("the failure screen"), 30000);
}

} // namespace

E2E_STAGE("missing_core")
{
    const QString folder = qEnvironmentVariable("VESKO_CORE_DIR");
    driver.launch();
    auto* screen = failureScreen(driver);
    driver.findText(QStringLiteral("Unable to start the app"));
    E2E_CHECK(screen->detail().contains(QDir(folder).filePath(kLibraryFile)),
              QStringLiteral("the details name the library looked for: ") + screen->detail());
    driver.shot(QStringLiteral("failure"));

    // Still missing: Retry ends on the same screen with the same reason.
    driver.click(screen->retryButton());
    driver.waitFor([&] { return !screen->isRetrying() && screen->retryButton()->isEnabled(); },
                   QStringLiteral("the retry to end"), 30000);
    screen = failureScreen(driver);
    E2E_CHECK(screen->detail().contains(kLibraryFile), "the reason stays after a failed retry");
    driver.report(QStringLiteral("still_missing"), true);

    // The scenario puts the library back, as a user repairing the installation would.
    driver.waitFor([&] { return QFile::exists(QDir(folder).filePath(kLibraryFile)); },
                   QStringLiteral("the library to be put back"), 30000);
    driver.click(screen->retryButton());
    driver.find<mirt::shell::HomeScreen>({}, QStringLiteral("the home screen after Retry"), 30000);
    driver.waitFor([&] { return driver.visible<mirt::shell::FatalCoreBootstrapScreen>().isEmpty(); },
                   QStringLiteral("the failure screen to go"));
    driver.settle(500);
    driver.shot(QStringLiteral("home"));

    // The core now answers: a note is written and saved.
    newNote(driver);
    driver.type(QStringLiteral("Back in business"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the note to be saved"));
    driver.shot(QStringLiteral("saved"));
}

class MissingCoreScenario final : public QObject {
    Q_OBJECT
private slots:
    void retryStartsTheProgramOnceTheLibraryIsBack()
    {
        E2eHome home;
        const QString folder = home.path(QStringLiteral("core"));
        QVERIFY(QDir().mkpath(folder));
        // The suite's environment names the build's library folder.
        const QString real =
            QDir(qEnvironmentVariable("VESKO_CORE_DIR")).filePath(QStringLiteral("libvesko_core.so"));
        QVERIFY2(QFile::exists(real), qPrintable(real));

        QProcessEnvironment extra;
        extra.insert(QStringLiteral("VESKO_CORE_DIR"), folder);
        E2eProgram program(home, QStringLiteral("missing_core"), {}, extra);
        QVERIFY2(program.waitForReport(QStringLiteral("still_missing")),
                 program.failure().constData());
        QVERIFY(QFile::link(real, QDir(folder).filePath(QStringLiteral("libvesko_core.so"))));
        QVERIFY2(program.finish(), program.failure().constData());
    }
};

E2E_REGISTER_SCENARIO(MissingCoreScenario)
#include "missing_core_scenario.moc"
