/*
 * Runs the start-up sequence with fake steps and checks which of them ran, in what order, and what
 * the outcome and the window hold afterwards. A Recorder supplies the steps: they note their calls
 * in one list, and switches set before the run make chosen steps fail. run() clears the failure of
 * an earlier start, drives the coroutine on the event loop and returns its outcome, which tests
 * compare with the recorded list. The steps point back to their Recorder, so it has to outlive
 * them.
 */
#include "analytics/analytics_lifecycle_host.h"
#include "platform/in_memory_secure_store.h"
#include "platform/method_channel.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "shell/app_engine_view.h"
#include "shell/startup.h"

#include <QPromise>
#include <QTest>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

using namespace mirt;
using shell::StartupSteps;

namespace {

// The co_return is never reached, but it makes the function a coroutine. The exception is then
// stored in the task and comes out where the task is awaited, not at the call.
QCoro::Task<void> fail(const char* message)
{
    throw std::runtime_error(message);
    co_return;
}

QCoro::Task<void> succeed()
{
    co_return;
}

// Fake steps that record what ran, so the order and the skips can be checked.
struct Recorder {
    // Names are noted before a step can fail, so a failing step is listed too. initLibrary adds
    // its root after a colon, as in initLibrary:/tmp/docs.
    QStringList calls;
    int documentLookups = 0;
    // One answer for each lookup; when they run out, the last one repeats. An empty answer makes
    // the lookup throw, so a single empty string fails the first look and the second.
    QStringList documentAnswers{QStringLiteral("/tmp/docs")};
    bool failCoreLibInit = false;
    bool failInitLibrary = false;
    bool failLocalApi = false;
    bool failResources = false;
    QString seededFailure;
    shell::DocumentsRootLock::Outcome rootLock = shell::DocumentsRootLock::Outcome::acquired;
    // Kept apart from calls, so installing the log file does not show in the compared step order.
    QStringList logFileRoots;
    // When set, the time-zone lookup waits for it.
    std::shared_ptr<QPromise<void>> timeZoneAnswer;

    StartupSteps steps()
    {
        // Starts from the standard steps and replaces them one by one; a step added to the
        // standard set would run for real here until it is replaced as well.
        StartupSteps s = StartupSteps::standard();
        s.coreLibInit = [this] {
            calls << "coreLibInit";
            return failCoreLibInit ? fail("no library") : succeed();
        };
        s.initTimeZone = [this]() -> QCoro::Task<void> {
            calls << "initTimeZone";
            if (timeZoneAnswer) {
                co_await timeZoneAnswer->future();
                calls << "timeZoneAnswered";
            }
        };
        s.getAppDocumentsDirectory = [this]() -> QCoro::Task<QString> {
            calls << "documents";
            const int i = documentLookups++;
            const QString answer = documentAnswers.value(i, documentAnswers.last());
            if (answer.isEmpty()) {
                throw std::runtime_error("no documents folder");
            }
            co_return answer;
        };
        s.lockDocumentsRoot = [this](QString) { return rootLock; };
        s.documentsRootUnavailable = [this](QString root, shell::DocumentsRootLock::Outcome why) {
            calls << QStringLiteral("unavailable:%1:%2").arg(root).arg(int(why));
        };
        s.installLogFile = [this](QString root) { logFileRoots << root; };
        s.bootstrapDocumentsFiles = [this](QString) {
            calls << "resources";
            return failResources ? fail("copy failed") : succeed();
        };
        s.initLibrary = [this](QString root) {
            calls << "initLibrary:" + root;
            return failInitLibrary ? fail("init failed") : succeed();
        };
        s.localApiStart = [this]() -> QCoro::Task<QString> {
            calls << "localApi";
            if (failLocalApi) {
                throw std::runtime_error("port busy");
            }
            co_return QStringLiteral("127.0.0.1:1");
        };
        s.scheduleStaleAppLogsCleanup = [this](QString) { calls << "logCleanup"; };
        s.restoreLastEditorSession = [this](platform::ProviderContainer&) {
            calls << "restoreSession";
            return succeed();
        };
        s.refreshRecentNotes = [this](platform::ProviderContainer&) {
            calls << "recentNotes";
            return succeed();
        };
        // Turns the exception back into its message, so that tests can compare it with the error
        // text in the outcome. The message stays empty when start-up does not call this step.
        s.seedPendingInitLibraryFailure = [this](std::exception_ptr error, QString) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                seededFailure = QString::fromUtf8(e.what());
            }
        };
        return s;
    }
};

shell::StartupOutcome run(shell::AppEngineView& view, Recorder& recorder)
{
    // The failure is kept outside the view, so one left by an earlier test could carry over into
    // this run.
    shell::resetStartupFailureForTesting();
    std::optional<shell::StartupOutcome> outcome;
    auto task = [&]() -> QCoro::Task<void> {
        outcome = co_await shell::runStartup(view, recorder.steps());
    }();
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 5000)) {
        // QVERIFY cannot be used in a function that returns a value, so a start that hangs for
        // five seconds ends the whole program.
        qFatal("start-up did not complete");
    }
    return outcome.value();
}

} // namespace

class StartupTest final : public QObject {
    Q_OBJECT
private slots:
    // Set before the first view is built, so that start-up runs only when a test begins it with
    // its fake steps.
    void initTestCase() { shell::AppEngineView::setAutoStart(false); }

    void healthyStartRunsEveryStepInOrder()
    {
        shell::AppEngineView view;
        Recorder recorder;
        const auto outcome = run(view, recorder);
        QVERIFY(outcome.state.isReady);
        QCOMPARE(outcome.state.documentsPath, QStringLiteral("/tmp/docs"));
        QCOMPARE(recorder.calls, QStringList({"coreLibInit", "initTimeZone", "documents",
                                              "resources", "initLibrary:/tmp/docs", "localApi",
                                              "logCleanup", "restoreSession", "recentNotes"}));
        QVERIFY(recorder.seededFailure.isEmpty());
        QVERIFY(view.rootView());
        QCOMPARE(recorder.logFileRoots, QStringList{"/tmp/docs"});
        // Usage analytics ride in the frame's analytics host.
        const auto* analytics = view.rootView()->findChild<analytics::AnalyticsLifecycleHost*>();
        QVERIFY(analytics);
        QCOMPARE(analytics->parent()->objectName(), QStringLiteral("AnalyticsLifecycleHost"));
    }

    // A test program that builds the real window gives it a secure store without a keyring.
    void aTestProgramOverridesProvidersBeforeAnythingReadsThem()
    {
        shell::AppEngineView view;
        Recorder recorder;
        bool builtBeforeRead = false;
        shell::setContainerPreparationForTesting([&](platform::ProviderContainer& container) {
            // An override has to come before the provider's first read, so the hook notes whether
            // the store had already been built by then.
            builtBeforeRead = !container.exists(platform::secureStoreProvider);
            container.overrideWith(platform::secureStoreProvider, [](platform::ProviderContainer&) {
                return std::make_unique<platform::InMemorySecureStore>();
            });
        });
        const auto outcome = run(view, recorder);
        // The hook refers to locals of this test and would outlast it, so it is cleared before
        // they go away.
        shell::setContainerPreparationForTesting({});
        QVERIFY(outcome.state.isReady);
        QVERIFY(builtBeforeRead);
        QVERIFY(dynamic_cast<platform::InMemorySecureStore*>(
            &outcome.container->read(platform::secureStoreProvider)));
    }

    void theFirstFrameDoesNotWaitForTheTimeZone()
    {
        shell::AppEngineView view;
        Recorder recorder;
        recorder.timeZoneAnswer = std::make_shared<QPromise<void>>();
        recorder.timeZoneAnswer->start();
        shell::resetStartupFailureForTesting();
        std::optional<shell::StartupOutcome> outcome;
        auto task = [&]() -> QCoro::Task<void> {
            outcome = co_await shell::runStartup(view, recorder.steps());
        }();
        // The time-zone answer is still open here. If start-up waited for it, the outcome would
        // not arrive and this would time out.
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
        QVERIFY(outcome->state.isReady);
        QVERIFY(view.rootView() != nullptr);
        QVERIFY(!recorder.calls.contains(QStringLiteral("timeZoneAnswered")));

        recorder.timeZoneAnswer->finish();
        QTRY_VERIFY(recorder.calls.contains(QStringLiteral("timeZoneAnswered")));
    }

    // Held by another copy or not writable: the user is told which, and the core is not
    // touched either way.
    void aRootThatCannotBeTakenStopsBeforeTheCore_data()
    {
        QTest::addColumn<int>("why");
        QTest::newRow("held elsewhere") << int(shell::DocumentsRootLock::Outcome::heldElsewhere);
        QTest::newRow("not writable") << int(shell::DocumentsRootLock::Outcome::notWritable);
    }

    void aRootThatCannotBeTakenStopsBeforeTheCore()
    {
        QFETCH(int, why);
        shell::AppEngineView view;
        Recorder recorder;
        recorder.rootLock = shell::DocumentsRootLock::Outcome(why);
        const auto outcome = run(view, recorder);
        QVERIFY(!outcome.state.isReady);
        // The whole list is compared: nothing follows the notice, not even the restore steps that
        // still run after other failures. No window content is built, and no log file goes into a
        // root that start-up does not hold.
        QCOMPARE(recorder.calls,
                 QStringList({"coreLibInit", "initTimeZone", "documents",
                              QStringLiteral("unavailable:/tmp/docs:%1").arg(why)}));
        QVERIFY(view.rootView() == nullptr);
        QVERIFY(recorder.logFileRoots.isEmpty());
    }

    void failureRouting_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("documentsPath");
        QTest::addColumn<QStringList>("mustNotRun");
        // The documents folder is still looked up after the library failed, so the outcome can
        // carry a path along with the error.
        QTest::newRow("library missing: second look finds the root")
            << 0 << "no library"
            << "/tmp/docs" << QStringList{"initTimeZone", "resources", "localApi", "logCleanup"};
        QTest::newRow("documents root unavailable twice")
            << 1 << "no documents folder"
            << "" << QStringList{"resources", "localApi", "logCleanup"};
        QTest::newRow("core initialisation fails")
            << 2 << "init failed"
            << "/tmp/docs" << QStringList{"localApi", "logCleanup"};
    }

    void failureRouting()
    {
        QFETCH(int, scenario);
        QFETCH(QString, error);
        QFETCH(QString, documentsPath);
        QFETCH(QStringList, mustNotRun);

        shell::AppEngineView view;
        Recorder recorder;
        recorder.failCoreLibInit = scenario == 0;
        if (scenario == 1) {
            recorder.documentAnswers = {QString()};
        }
        recorder.failInitLibrary = scenario == 2;

        const auto outcome = run(view, recorder);
        QVERIFY(!outcome.state.isReady);
        QCOMPARE(outcome.state.errorText(), error);
        QCOMPARE(outcome.state.documentsPath, documentsPath);
        QCOMPARE(recorder.seededFailure, error);
        // The comparison is by whole entries, so initLibrary, which is recorded with its root,
        // could not be listed by its bare name.
        for (const QString& step : mustNotRun) {
            QVERIFY2(!recorder.calls.contains(step), qPrintable(step));
        }
        // The restore steps read only files and preferences, so they run anyway.
        QVERIFY(recorder.calls.contains("restoreSession"));
        QVERIFY(recorder.calls.contains("recentNotes"));
        // Unlike a root that cannot be taken, these failures still build the window's content.
        QVERIFY(view.rootView());
    }

    void nonFatalFailuresKeepTheCoreReady()
    {
        shell::AppEngineView view;
        Recorder recorder;
        recorder.failLocalApi = true;
        recorder.failResources = true;
        const auto outcome = run(view, recorder);
        // Each failing step is followed by one that must still run: resources by initLibrary, the
        // local API by the log cleanup.
        QVERIFY(outcome.state.isReady);
        QVERIFY(recorder.calls.contains("initLibrary:/tmp/docs"));
        QVERIFY(recorder.calls.contains("logCleanup"));
    }

    void readyIsSentOnceAfterTheFirstPaintedFrame()
    {
        shell::AppEngineView view;
        view.resize(400, 300);
        int readyCount = 0;
        view.messenger().setMessageHandler(
            QStringLiteral("loading_complete"),
            [&](const QByteArray& message, const platform::BinaryReply&) {
                if (platform::MethodChannel::decodeCall(message).method == "ready") {
                    ++readyCount;
                }
            });
        Recorder recorder;
        (void)run(view, recorder);
        // Start-up is complete but the view has not been shown, so ready must not have been sent
        // yet.
        QCOMPARE(readyCount, 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(readyCount, 1);
        // Further paints, each followed by a turn of the event loop, would bring out a second
        // message if ready were tied to every frame.
        for (int i = 0; i < 5; ++i) {
            view.rootView()->repaint();
            QTest::qWait(10);
        }
        QCOMPARE(readyCount, 1);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
