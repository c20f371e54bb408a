// Kills (-9) while typing, several in a row, into a new note and into an existing one: every
// character typed longer ago than the recovery interval comes back at the next start with a
// notice, ready to be saved, listed once after the pinned note, and what was saved stays saved.
// A second documents root beside the first (the same configuration folder) starts on none of
// the first root's notes.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "core_bridge/core_lib.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "notes/note_list_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/recent_notes_environment.h"
#include "notes/recent_opened_notes_file.h"
#include "platform/provider_container.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

using Shown = mirt::editor::NoteEditorSaveButton::Shown;

const QString kRestoredNotice = QStringLiteral("Unsaved edits from the last session were restored");
const QString kPinnedNote = QStringLiteral("Pinned: scale calibration");

void waitForSaveButton(E2eDriver& driver, Shown shown, const QString& what)
{
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [shown](auto* button) { return button->shown() == shown; }, what);
}

// Comfortably more than the recovery file may lag behind the typing.
constexpr int kPastTheRecoveryInterval =
    static_cast<int>(mirt::editor::NoteEditorNotifier::kRecoveryWriteDelay.count()) + 700;

// Watches for the restored-edits notice from the launch on: it shows for a few seconds only,
// and a busy machine can spend longer than that before the put-back text is in the editor.
class NoticeWatch {
public:
    explicit NoticeWatch(E2eDriver& driver)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &driver] {
            if (driver.launched() && driver.showsText(kRestoredNotice)) {
                m_seen = true;
                m_poll.stop();
            }
        });
        m_poll.start(50);
    }
    [[nodiscard]] bool seen() const { return m_seen; }

private:
    QTimer m_poll;
    bool m_seen = false;
};

// A pinned note for the note list to hold above the others.
void seedPinnedNote(E2eDriver& driver)
{
    auto& core = mirt::core_bridge::coreApi();
    mirt::core_bridge::NoteCreateArgs note;
    note.title = kPinnedNote;
    note.content = kPinnedNote + QStringLiteral("\nWeights checked every morning.");
    const QString id =
        awaitTask(driver, core.noteCreate(note), QStringLiteral("the pinned note")).noteId;
    auto pin = [&]() -> QCoro::Task<bool> {
        co_await core.noteMaskAsPinned(id, true);
        co_return true;
    };
    (void)awaitTask(driver, pin(), QStringLiteral("the note to be pinned"));
}

// The note list's rows, pinned ones marked, for failure messages.
QString listedRows(const mirt::notes::NoteListNotifier& list)
{
    QStringList rows;
    list.state().items.forEach([&rows](const mirt::core_bridge::NoteItem& item) {
        rows << (item.isPinned() ? QStringLiteral("*") : QString()) + item.title;
    });
    return rows.join(QStringLiteral(" | "));
}

// The open note is listed once, after the pinned note, and no note is listed twice.
void checkListedOnceAfterThePin(E2eDriver& driver)
{
    mirt::platform::ProviderContainer& container = *driver.container();
    const QString id = container.read(mirt::notes::openedNoteIdProvider).state().value_or(QString());
    E2E_CHECK(!id.isEmpty(), "a note open");
    const auto& list = container.read(mirt::notes::noteListProvider);
    driver.waitFor(
        [&] {
            const auto& state = list.state();
            bool pinned = false;
            state.items.forEach([&pinned](const mirt::core_bridge::NoteItem& item) {
                pinned = pinned || item.title == kPinnedNote;
            });
            return !state.isLoading && pinned && state.items.indexOf(id) >= 0;
        },
        QStringLiteral("the pinned note and the open note listed"), 30000);
    // Time for a further page to come in.
    driver.settle(800);
    const QStringList ids = list.state().items.ids();
    const QString rows = listedRows(list);
    E2E_CHECK(ids.count(id) == 1, QStringLiteral("the open note listed once: ") + rows);
    E2E_CHECK(QSet<QString>(ids.begin(), ids.end()).size() == ids.size(),
              QStringLiteral("no note listed twice: ") + rows);
    E2E_CHECK(list.state().items.at(0).isPinned() && ids.indexOf(id) > 0,
              QStringLiteral("the open note after the pinned one: ") + rows);
}

// Waits for the typing the last kill left, from `expected` on, with its notice, and saves it
// (a note the kill left uncreated comes back created already); it is listed once.
void saveWhatCameBack(E2eDriver& driver, const NoticeWatch& notice, const QString& expected)
{
    driver.waitFor([&] { return driver.editorText().startsWith(expected); },
                   QStringLiteral("the typing before the kill put back: ") + expected, 30000);
    driver.waitFor([&] { return notice.seen(); }, QStringLiteral("the restored-edits notice"));
    driver.shot(QStringLiteral("restored"));
    driver.editor()->setFocus();
    driver.waitFor([&] { return E2eDriver::holdsFocus(driver.editor()); },
                   QStringLiteral("the caret in the put-back note"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    waitForSaveButton(driver, Shown::more, QStringLiteral("the put-back typing to be saved"));
    checkListedOnceAfterThePin(driver);
}

} // namespace

// Arguments: where to type ("new" note or the "open" one), the text the last kill must have
// left (empty on the first start), the text to type and keep, the text typed just before the
// kill. Reports "kept": the editor's text once the kept text had time to reach the disk.
E2E_STAGE("type_until_killed")
{
    const QStringList& arguments = driver.arguments();
    E2E_CHECK(arguments.size() == 4, "four arguments");
    const bool intoNewNote = arguments[0] == QStringLiteral("new");
    const NoticeWatch notice(driver);
    driver.launch();
    if (arguments[1].isEmpty()) {
        seedPinnedNote(driver);
    } else {
        saveWhatCameBack(driver, notice, arguments[1]);
    }
    if (intoNewNote) {
        newNote(driver);
    } else {
        driver.editor()->setFocus();
        driver.waitFor([&] { return E2eDriver::holdsFocus(driver.editor()); },
                       QStringLiteral("the caret in the open note"));
        driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    }
    driver.type(arguments[2]);
    waitForSaveButton(driver, Shown::save, QStringLiteral("the typing to show as unsaved"));
    driver.settle(kPastTheRecoveryInterval);
    driver.report(QStringLiteral("kept"), driver.editorText());
    driver.type(arguments[3]);
    driver.shot(QStringLiteral("typing"));
    driver.report(QStringLiteral("typed"), true);
    // The scenario kills the program now; staying alive long enough is all that is left.
    driver.settle(120000);
    throw E2eFailure("the program was not killed");
}

// Argument: the text the last kill left.
E2E_STAGE("save_after_last_kill")
{
    const NoticeWatch notice(driver);
    driver.launch();
    saveWhatCameBack(driver, notice, driver.arguments().value(0));
}

// Run on a documents root of its own beside the scenario's: the first root's last note means
// nothing here, so the start opens no note, reports no failure and records nothing as recent.
E2E_STAGE("start_on_another_root")
{
    driver.launch();
    mirt::platform::ProviderContainer& container = *driver.container();
    const auto& folders = container.read(mirt::notes::recentNotesEnvironmentProvider);
    const QString recentFile = folders.storageFile();
    const QString root = folders.documentsRootKey();
    // Long enough for a note that fails to load to say so.
    driver.settle(2500);
    driver.shot(QStringLiteral("another-root"));
    E2E_CHECK(!driver.showsText(QStringLiteral("Failed to load note")), "no note failing to load");
    E2E_CHECK(!container.read(mirt::notes::openedNoteIdProvider).state(), "no note open");
    // A narrow window shows the list alone; a wide one shows the blank note beside it.
    E2E_CHECK(driver.variant().narrow() || driver.editorText().isEmpty(), "the blank note shown");
    // What the editor keeps of the notes shown is written by the time the window has gone.
    driver.close();
    QFile file(recentFile);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    E2E_CHECK(mirt::notes::RecentOpenedNotesFile::decodeForRoot(text, root).own.isEmpty(),
              QStringLiteral("no recent note: ") + QString::fromUtf8(text));
}

// Argument: the start of the note's text. It was saved; nothing is put back a second time.
E2E_STAGE("start_after_last_save")
{
    const QString expected = driver.arguments().value(0);
    const NoticeWatch notice(driver);
    driver.launch();
    driver.waitFor([&] { return driver.editorText().startsWith(expected); },
                   QStringLiteral("the saved note"), 30000);
    driver.settle(500);
    E2E_CHECK(!notice.seen(), "nothing is put back twice");
    waitForSaveButton(driver, Shown::more, QStringLiteral("the note to show as saved"));
}

class KillWhileTypingScenario final : public QObject {
    Q_OBJECT
private slots:
    void everyKillKeepsTheTypingBeforeTheRecoveryInterval()
    {
        struct Round {
            const char* where;
            QString kept;
            QString beforeKill;
        };
        // A new note first: never created when the kill comes, so only the recovery file holds
        // it; then the same note reopened, then a second new note and the note again.
        const Round rounds[] = {
            {"new", QStringLiteral("Lab notebook, sample A weighed 12.5 g on the scale"),
             QStringLiteral(" and B")},
            {"open", QStringLiteral("\nSample B still on the scale 天平"), QStringLiteral(" rising")},
            {"new", QStringLiteral("Second page: the centrifuge ran 4 min"), QStringLiteral(" at")},
            {"open", QStringLiteral("\nthen cooled for 10 min 冷却"), QStringLiteral(" more")},
        };
        E2eHome home;
        QString expected;
        for (const Round& round : rounds) {
            E2eProgram typing(home, QStringLiteral("type_until_killed"),
                              {QString::fromLatin1(round.where), expected, round.kept,
                               round.beforeKill});
            QVERIFY2(typing.waitForReport(QStringLiteral("typed")), typing.failure().constData());
            typing.killHard();
            expected = typing.reported(QStringLiteral("kept")).toString();
            QVERIFY2(expected.endsWith(round.kept), qPrintable(expected));
        }
        E2E_RUN(home, QStringLiteral("save_after_last_kill"), {expected});
        QProcessEnvironment anotherRoot;
        anotherRoot.insert(QStringLiteral("MIRT_DOCUMENTS_ROOT"),
                           home.path(QStringLiteral("other-documents")));
        E2eProgram other(home, QStringLiteral("start_on_another_root"), {}, anotherRoot);
        QVERIFY2(other.finish(), other.failure().constData());
        // The first root still starts on its own last note.
        E2E_RUN(home, QStringLiteral("start_after_last_save"), {expected});
    }
};

E2E_REGISTER_SCENARIO(KillWhileTypingScenario)
#include "kill_while_typing_scenario.moc"
