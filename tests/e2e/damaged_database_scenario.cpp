// A notes database cut short on disk: the failure screen says in plain words that it is
// damaged, where it is and what to do, shows no exception or stack, and leaves the file exactly
// as it was. Putting back the copy from a backup and pressing Retry brings the notes back.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "notes/note_list_model.h"
#include "notes/note_list_view.h"
#include "other_language_texts.h"
#include "shell/fatal_core_bootstrap_screen.h"
#include "shell/home_screen.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

const QString kTitle = QStringLiteral("Harbour survey");

QString databaseFile(const QString& documentsRoot)
{
    return QDir(documentsRoot).filePath(QStringLiteral("data/notes.db"));
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// A line of a stack trace as the log writes it: a frame address, or a qualified C++ name.
const QRegularExpression kStackLine(QStringLiteral(R"(\[0x[0-9a-f]+\]|\+0x[0-9a-f]+|\w::\w)"));

} // namespace

E2E_STAGE("damaged_database_seed")
{
    driver.launch();
    newNote(driver);
    driver.type(kTitle + QStringLiteral("\nDepths along the north pier"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the note to be saved"));
}

E2E_STAGE("damaged_database_screen")
{
    const QString file = databaseFile(E2eDriver::documentsRoot());
    const QByteArray damagedDigest = digestOf(file);
    driver.launch();
    auto* screen = driver.find<mirt::shell::FatalCoreBootstrapScreen>(
        {}, QStringLiteral("the failure screen"), 30000);
    driver.findText(QStringLiteral("Unable to start the app"));

    QList<ShownText> texts = shownTexts(true);
    // The detail is the text of a read-only field, which the walk leaves out as user data.
    for (const QTextEdit* edit : driver.visible<QTextEdit>())
        texts.append({edit->toPlainText(), edit->objectName()});
    QStringList all;
    for (const ShownText& shown : texts) {
        all << shown.text;
        E2E_CHECK(!shown.text.contains(QStringLiteral("Exception(")),
                  shown.where + QStringLiteral(": ") + shown.text);
        E2E_CHECK(!kStackLine.match(shown.text).hasMatch(),
                  shown.where + QStringLiteral(" shows a stack: ") + shown.text);
    }
    const QString seen = all.join(QLatin1Char('\n'));
    driver.report(QStringLiteral("texts"), seen);
    for (const QString& part :
         {QStringLiteral("The notes database is damaged"), QStringLiteral("Nothing was changed"),
          QStringLiteral("copy from your backup"), QStringLiteral("Database file: ") + file,
          QStringLiteral("Log file: ") + QDir(E2eDriver::documentsRoot()).filePath("logs/")}) {
        E2E_CHECK(seen.contains(part), QStringLiteral("the screen says \"%1\"").arg(part));
    }
    E2E_CHECK(screen->detail().contains(file), screen->detail());
    driver.shot(QStringLiteral("damaged"));
    E2E_CHECK(digestOf(file) == damagedDigest, "the damaged file is left as it was");
    driver.report(QStringLiteral("damaged_shown"), true);

    // The user puts back the copy from the backup (the scenario does) and presses Retry.
    const QString restored = QDir(E2eDriver::documentsRoot()).filePath(QStringLiteral("restored"));
    driver.waitFor([&] { return QFile::exists(restored); },
                   QStringLiteral("the backup to be put back"), 30000);
    driver.click(screen->retryButton());
    // The program comes back where the user left it: the saved note open in the editor (on
    // the narrow page alone, beside the list on the wide one).
    driver.find<mirt::engine::CodeField>(
        [](mirt::engine::CodeField* field) {
            return !field->readOnly() &&
                   field->codes().asString().startsWith(kTitle + QLatin1Char('\n'));
        },
        QStringLiteral("the note from the backup in the editor after Retry"), 30000);
    if (!driver.visible<mirt::shell::HomeScreen>().isEmpty()) {
        auto* list = driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
        driver.waitFor(
            [&] {
                for (int row = 0; row < int(list->model()->noteCount()); ++row)
                    if (list->model()->noteAt(row).title == kTitle)
                        return true;
                return false;
            },
            QStringLiteral("the note from the backup in the list"), 30000);
    }
    driver.shot(QStringLiteral("restored"));
}

class DamagedDatabaseScenario final : public QObject {
    Q_OBJECT
private slots:
    void aDamagedDatabaseIsExplainedLeftAloneAndRecoveredFromABackup()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("damaged_database_seed"));

        const QString file = databaseFile(home.documentsRoot());
        // The program folds its write-ahead log into the file when it closes; a copy of the
        // file alone is the user's backup.
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")) ||
                QFileInfo(file + QStringLiteral("-wal")).size() == 0);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        const QString backup = home.path(QStringLiteral("notes-backup.db"));
        QVERIFY(QFile::copy(file, backup));

        // Cut short, as an interrupted copy or a failing disk leaves it.
        QFile damaged(file);
        const qint64 size = damaged.size();
        QVERIFY(size > 8192);
        QVERIFY(damaged.resize(size / 2));
        const QByteArray damagedDigest = digestOf(file);

        E2eProgram program(home, QStringLiteral("damaged_database_screen"));
        QVERIFY2(program.waitForReport(QStringLiteral("damaged_shown")),
                 program.failure().constData());
        QCOMPARE(digestOf(file), damagedDigest);

        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::copy(backup, file));
        QFile marker(QDir(home.documentsRoot()).filePath(QStringLiteral("restored")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QVERIFY2(program.finish(), program.failure().constData());
    }
};

E2E_REGISTER_SCENARIO(DamagedDatabaseScenario)
#include "damaged_database_scenario.moc"
