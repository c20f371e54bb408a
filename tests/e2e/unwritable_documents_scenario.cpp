// A documents folder that cannot be written: the program says so, names the folder, and does
// not claim that another window uses it. Root may write into any folder, so a stage run by
// root acts as an ordinary user (its display connection is made by then).
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "main_window.h"
#include "other_language_texts.h"
#include "ui_kit/app_alert_dialog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOrdinaryUser = 65534;

void actAsOrdinaryUser()
{
    if (::geteuid() != 0)
        return;
    if (::setegid(kOrdinaryUser) != 0 || ::seteuid(kOrdinaryUser) != 0)
        throw E2eFailure("root could not act as an ordinary user");
}

} // namespace

E2E_STAGE("unwritable_documents")
{
    actAsOrdinaryUser();
    const QString root = E2eDriver::documentsRoot();
    // Nothing may be written into the folder, the consent's policy file included.
    driver.launch({.acceptConsent = false,
                   .waitForReady = false,
                   .keepStoredTheme = false,
                   .expectWindow = false});
    auto* dialog = driver.find<mirt::ui_kit::AppAlertDialog>(
        {}, QStringLiteral("the notice about the documents folder"), 30000);
    const QString title = dialog->title();
    const QString text = dialog->text();
    driver.report(QStringLiteral("title"), title);
    driver.report(QStringLiteral("text"), text);
    E2E_CHECK(title == QStringLiteral("Cannot write to the documents folder"), title);
    E2E_CHECK(text.contains(root) && text.contains(QStringLiteral("cannot create or write files")),
              text);
    for (const ShownText& shown : shownTexts(true)) {
        E2E_CHECK(!shown.text.contains(QStringLiteral("Another Mirt Note window")) &&
                      !shown.text.contains(QStringLiteral("already running")),
                  shown.where + QStringLiteral(": ") + shown.text);
    }
    E2E_CHECK(!driver.window().isVisible(), "the main window gives way to the notice");

    driver.click(driver.findButton(QStringLiteral("OK")));
    driver.waitFor([&] { return driver.visible<mirt::ui_kit::AppAlertDialog>().isEmpty(); },
                   QStringLiteral("the notice to close"));
}

class UnwritableDocumentsScenario final : public QObject {
    Q_OBJECT
private slots:
    void anUnwritableFolderIsNamedAndNotTakenForAnotherWindow()
    {
        E2eHome home;
        const QString root = home.documentsRoot();
        QVERIFY(QDir().mkpath(root));
        if (::geteuid() == 0) {
            // The stage acts as an ordinary user: the rest of its home must stay usable to it.
            QVERIFY(QDir().mkpath(home.path(QStringLiteral("config"))));
            QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0777) == 0);
            QDirIterator folders(home.path(), QDir::Dirs | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
            while (folders.hasNext())
                QVERIFY(::chmod(QFile::encodeName(folders.next()).constData(), 0777) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0500) == 0);

        E2E_RUN(home, QStringLiteral("unwritable_documents"));
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0700) == 0);
        // Nothing was left behind in the folder: no lock, no log, no notes.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

E2E_REGISTER_SCENARIO(UnwritableDocumentsScenario)
#include "unwritable_documents_scenario.moc"
