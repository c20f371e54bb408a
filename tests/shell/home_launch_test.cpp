/*
 * Runs the launch sequence of the home screen against a fake editor, a real router and counting
 * services, and checks which step it takes. Consent comes first; then a pending request for a new
 * note wins over the restore, and otherwise the stored session decides between reopening a note
 * and, in a wide window, a blank one. A test sets the fields of its Harness, calls run(), which
 * blocks until the sequence ends, and then reads the counters. Widths of 599 and 600 sit on either
 * side of the narrow and wide behaviour.
 */
#include "qtest_registry.h"
#include "shell/app_routes.h"
#include "shell/home_launch_editor.h"
#include "shell/home_launch_sequence.h"
#include "shell/quick_actions_service.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace mirt::shell;

namespace {

// The note editor as the launch sees it, recording what the launch did.
class FakeLaunchEditor final : public HomeLaunchEditor {
public:
    // Empty means that no session was stored.
    std::optional<HomeLaunchSession> session;
    bool loadFails = false;
    bool explicitBlank = false;
    bool errorWithoutNote = false;
    // Written by setOpenedNoteId, so it stays empty unless the launch opened a note.
    std::optional<QString> opened;
    int loads = 0;
    int clears = 0;
    int blanks = 0;
    int explicitDisabled = 0;

    // Counts before it can throw, so a failed load is counted as well. The exception is held in
    // the task and comes out where the task is awaited.
    QCoro::Task<std::optional<HomeLaunchSession>> loadLastSession() override
    {
        ++loads;
        if (loadFails)
            throw std::runtime_error("session file is broken");
        co_return session;
    }
    QCoro::Task<void> clearLastSession() override
    {
        ++clears;
        co_return;
    }
    QCoro::Task<void> startBlankNoteSession() override
    {
        ++blanks;
        co_return;
    }
    bool isExplicitBlankSession() const override { return explicitBlank; }
    void disableExplicitBlankSession() override
    {
        ++explicitDisabled;
        // Clears the flag as the count goes up, so a later question in the same launch gets the
        // new answer.
        explicitBlank = false;
    }
    bool hasErrorWithoutOpenNote() const override { return errorWithoutNote; }
    std::optional<QString> openedNoteId() const override { return opened; }
    void setOpenedNoteId(const QString& noteId) override { opened = noteId; }
};

} // namespace

// Has to stand outside every namespace, because the macro specialises a Qt template. It lets the
// test data table carry the optional session.
Q_DECLARE_METATYPE(std::optional<HomeLaunchSession>)

class HomeLaunchTest final : public QObject {
    Q_OBJECT

    struct Harness {
        FakeLaunchEditor editor;
        std::unique_ptr<AppRouter> router = AppRoutes::makeRouter();
        QWidget screen;
        // Wide unless a test lowers it before run(); the service reads it at the time of the call.
        double width = 1000;
        int consents = 0;
        int updateChecks = 0;
        int createNotes = 0;
        // The notes the wide editor was asked to restore as a launch does.
        QStringList wideRestores;
        bool createPending = false;
        bool prepareFails = false;
        // Declared last and so destroyed first, as the sequence holds pointers to the editor and
        // the router above.
        std::unique_ptr<HomeLaunchSequence> launch;

        // With the desktop's own quick actions in place of the recorded ones.
        explicit Harness(bool desktopQuickActions = false)
        {
            HomeLaunchSequence::Services services;
            services.ensureConsent = [this](QWidget*) -> QCoro::Task<void> {
                // Consent is granted at once, so a count above one means that a launch asked
                // again.
                ++consents;
                co_return;
            };
            services.scheduleColdStartCheck = [this] { ++updateChecks; };
            services.prepareQuickActions = [this]() -> QCoro::Task<void> {
                if (prepareFails)
                    throw std::runtime_error("launcher gone");
                co_return;
            };
            // Hands out the request and clears it in one step, so it is delivered a single time.
            services.consumeCreateNotePending = [this] {
                const bool pending = createPending;
                createPending = false;
                return pending;
            };
            // Has to replace both services before they are moved into the sequence below.
            if (desktopQuickActions) {
                services.prepareQuickActions = [] {
                    return QuickActionsService::instance().prepare();
                };
                services.consumeCreateNotePending = [] {
                    return QuickActionsService::instance().consumeCreateNotePending();
                };
            }
            services.createNote = [this](QWidget*) -> QCoro::Task<void> {
                ++createNotes;
                co_return;
            };
            // Borrowed pointers: the harness keeps ownership of the editor and the router.
            services.editor = &editor;
            services.router = router.get();
            services.windowWidth = [this](QWidget*) { return width; };
            services.restoreInWideEditor = [this](const QString& id) { wideRestores << id; };
            launch = std::make_unique<HomeLaunchSequence>(std::move(services));
        }
        // Runs an event loop until the task completes and rethrows what escapes it, so an
        // exception that the sequence does not handle fails the test.
        void run() { QCoro::waitFor(launch->run(&screen)); }
    };

    static HomeLaunchSession session(const QString& id, bool resume)
    {
        return HomeLaunchSession{id, resume};
    }

private slots:
    // The blanks column counts the blank notes started, and opened is the note left open, if any.
    void wideRestore_data()
    {
        QTest::addColumn<std::optional<HomeLaunchSession>>("stored");
        QTest::addColumn<bool>("explicitBlank");
        QTest::addColumn<bool>("errorWithoutNote");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<std::optional<QString>>("opened");
        const std::optional<QString> none;
        const std::optional<QString> a(QStringLiteral("a"));
        QTest::newRow("no session") << std::optional<HomeLaunchSession>() << false << false << 1 << none;
        // The user's own blank session is left alone: nothing is reopened and no second blank note
        // is started.
        QTest::newRow("no resume, explicit blank kept")
            << std::optional(session("a", false)) << true << false << 0 << none;
        QTest::newRow("no resume") << std::optional(session("a", false)) << false << false << 1 << none;
        QTest::newRow("resume") << std::optional(session("a", true)) << false << false << 0 << a;
        // The session asks to resume, but the editor reports an error with no note open, so the
        // launch falls back to a blank note.
        QTest::newRow("resume, note failed to load")
            << std::optional(session("a", true)) << false << true << 1 << none;
        QTest::newRow("resume, failed, explicit blank")
            << std::optional(session("a", true)) << true << true << 0 << none;
    }

    // Uses 600, the smallest wide width. A reopened note also has to end the explicit blank
    // session and reach the wide editor, once each.
    void wideRestore()
    {
        QFETCH(std::optional<HomeLaunchSession>, stored);
        QFETCH(bool, explicitBlank);
        QFETCH(bool, errorWithoutNote);
        QFETCH(int, blanks);
        QFETCH(std::optional<QString>, opened);
        Harness h;
        h.width = 600;
        h.editor.session = stored;
        h.editor.explicitBlank = explicitBlank;
        h.editor.errorWithoutNote = errorWithoutNote;
        h.run();
        QCOMPARE(h.editor.blanks, blanks);
        QCOMPARE(h.editor.opened, opened);
        QCOMPARE(h.editor.explicitDisabled, opened ? 1 : 0);
        QCOMPARE(h.wideRestores, opened ? QStringList{*opened} : QStringList());
        // A wide window shows the note in place, so the route stays at home.
        QCOMPARE(h.router->location(), QStringLiteral("/"));
        QCOMPARE(h.consents, 1);
        QCOMPARE(h.updateChecks, 1);
    }

    void narrowRestore_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<QString>("location");
        QTest::newRow("resumes") << true << "/note/n1";
        QTest::newRow("does not resume") << false << "/";
    }

    void narrowRestore()
    {
        QFETCH(bool, resume);
        QFETCH(QString, location);
        Harness h;
        h.width = 599;
        h.editor.session = session(QStringLiteral("n1"), resume);
        // Goes elsewhere and back, so the restore starts from a home route reached by navigation.
        h.router->go(QStringLiteral("/settings"));
        h.router->go(QStringLiteral("/"));
        h.run();
        QCOMPARE(h.router->location(), location);
        QCOMPARE(h.router->stack().front().matchedPath, QStringLiteral("/"));
        if (resume) {
            // The note lies on top of home instead of replacing it, so going back from it has
            // somewhere to land.
            QCOMPARE(h.router->stack().size(), 2);
            QCOMPARE(h.router->current().extra.toString(), QStringLiteral("app_restore"));
        }
        // A narrow window starts no blank note, whether or not it resumes.
        QCOMPARE(h.editor.blanks, 0);
    }

    void pendingCreateNoteRunsInsteadOfTheRestore()
    {
        Harness h;
        h.createPending = true;
        h.prepareFails = true; // logged, the sequence goes on
        h.editor.session = session(QStringLiteral("a"), true);
        h.run();
        QCOMPARE(h.createNotes, 1);
        // The stored session is not even read, though it asks to resume.
        QCOMPARE(h.editor.loads, 0);
        QCOMPARE(h.editor.opened, std::nullopt);
    }

    // No launcher delivers quick actions on the desktop: every launch asks, and reopens the
    // last session.
    void desktopQuickActionsLeaveEveryLaunchToTheRestore()
    {
        // The quick actions service is one instance for the process and keeps its consumed state,
        // so the second round proves that a used-up service does not block the restore.
        for (int launch = 0; launch < 2; ++launch) {
            Harness h(true);
            h.editor.session = session(QStringLiteral("a"), true);
            h.run();
            QVERIFY(QuickActionsService::instance().isConsumed());
            QCOMPARE(h.createNotes, 0);
            QCOMPARE(h.editor.opened, std::optional<QString>(QStringLiteral("a")));
        }
    }

    // The load throws, yet run() returns normally: the stored session is cleared once and no blank
    // note takes its place.
    void failedRestoreClearsTheStoredSession()
    {
        Harness h;
        h.editor.loadFails = true;
        h.run();
        QCOMPARE(h.editor.clears, 1);
        QCOMPARE(h.editor.blanks, 0);
    }

    // Runs the same sequence object twice. At 599 the first run moves to the note's route, so
    // going home in between makes a second restore visible as a changed location.
    void aSecondRunAsksNothingTwice()
    {
        Harness h;
        h.width = 599;
        h.editor.session = session(QStringLiteral("a"), true);
        h.run();
        h.router->go(QStringLiteral("/"));
        h.run();
        QCOMPARE(h.consents, 1);
        QCOMPARE(h.editor.loads, 1);
        QCOMPARE(h.router->location(), QStringLiteral("/"));
        QVERIFY(h.launch->consentChecked());
        QVERIFY(h.launch->launchActionsDone());
    }
};

MIRT_REGISTER_QTEST(HomeLaunchTest)
#include "home_launch_test.moc"
