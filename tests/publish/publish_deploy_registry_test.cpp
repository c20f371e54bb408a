// The deploy registry against a fake core: one live session per site, events applied in order,
// terminal sessions, history tidying and failure reports.

#include "../core_bridge/await_task.h"
#include "../spaces/test_gate.h"
#include "platform/fake_clock.h"
#include "publish/deploy/publish_deploy_registry.h"

#include <QTest>
#include <limits>
#include <stdexcept>

using namespace mirt::publish;
using namespace mirt::core_bridge;
using mirt::platform::EventStream;
using mirt::platform::FakeClock;
using mirt::testing::await;
using mirt::testing::Gate;

namespace {

// Runs the deploy registry against a scripted core and checks the session it keeps for each site.
// A test starts a deploy through the registry, feeds events into the stream the fake handed out,
// lets the event loop deliver them and then reads the session back. The fake's flags and gate
// choose where a start waits or fails, and they must be set before the call they affect. Fixture
// helpers act on the newest stream, so the order in which sites are started matters.
class FakeDeployCore final : public CoreLibApi {
public:
    std::optional<bool> hasArtifacts = true; // none: the question fails
    Gate* artifactsGate = nullptr;
    bool runFails = false;
    bool pruneFails = false;
    // Holds accepted runs only, in step with the list of streams: entry 0 here belongs to stream 0
    // there.
    QList<std::pair<DeployParams, uint32_t>> runs;
    // The registry gets a copy of the last entry, and tests feed, break or close the run through
    // the one kept here.
    QList<EventStream<DeployEvent>> streams;
    QStringList calls;

    QCoro::Task<bool> publishDistHasArtifacts(uint32_t) override
    {
        // The gate is passed before the answer is read, so a test can hold a start halfway for as
        // long as it needs.
        if (artifactsGate != nullptr) {
            co_await artifactsGate->wait();
        }
        if (!hasArtifacts) {
            throw std::runtime_error("no answer");
        }
        co_return *hasArtifacts;
    }
    EventStream<DeployEvent> deployRun(DeployParams params, uint32_t siteId) override
    {
        // Throws straight from the call, before anything is recorded, so a refused run leaves
        // neither a run nor a stream behind.
        if (runFails) {
            throw std::runtime_error("The core library has not been initialised");
        }
        runs.append({params, siteId});
        streams.append(EventStream<DeployEvent>());
        return streams.last();
    }
    QCoro::Task<uint64_t> deployLogPrune(uint32_t siteId) override
    {
        // Recorded before the possible failure, so the list shows the attempt even when pruning
        // throws.
        calls << QStringLiteral("prune %1").arg(siteId);
        if (pruneFails) {
            throw std::runtime_error("prune failed");
        }
        co_return uint64_t{0};
    }
    QCoro::Task<uint64_t> deployLogMarkInterruptedStale(uint32_t siteId, int64_t startMs) override
    {
        calls << QStringLiteral("stale %1 %2").arg(siteId).arg(startMs);
        co_return uint64_t{0};
    }
};

DeploySettings vercelSettings()
{
    return DeploySettings{}.withPlatformConfig(DeployPlatformKind::vercel,
                                               DeployPlatformConfig{"t", std::nullopt, std::nullopt});
}

} // namespace

class PublishDeployRegistryTest : public QObject {
    Q_OBJECT

private:
    // No test moves this clock, so each registry sees the same start time and the stale call can
    // be compared as fixed text.
    FakeClock m_clock{1'700'000'000'000};
    // Declared before the registry so that it is destroyed after it, because the registry reaches
    // the core through a lambda that dereferences this pointer.
    std::unique_ptr<FakeDeployCore> m_core;
    std::unique_ptr<PublishDeployRegistry> m_registry;
    QStringList m_failures;

    // Starts a Vercel run with fixed names and waits for the outcome. The result says how the
    // start went, not how the deploy ended, since no events have been sent yet.
    DeployStartResult start(int32_t siteId, bool reExport = false)
    {
        return await(m_registry->startDeploy(DeployPlatformKind::vercel, siteId, reExport,
                                             QStringLiteral("prj"), QStringLiteral("Blog"),
                                             vercelSettings()));
    }

    // Sends events on the site's latest stream and lets the registry apply them.
    void send(std::initializer_list<DeployEvent> events)
    {
        // Events go to the newest stream whatever its site, so a test must send a site's events
        // before it starts another one.
        for (const DeployEvent& event : events) {
            m_core->streams.last().add(event);
        }
        // The registry applies events from the event loop, so the loop has to turn before a test
        // may look at the session.
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] DeploySiteSession session(int32_t siteId) const
    {
        return m_registry->state().sessionFor(siteId);
    }

private slots:
    void init()
    {
        // The core comes first because the registry's lambda relies on it, and both are rebuilt so
        // that no session or flag outlives its test.
        m_core = std::make_unique<FakeDeployCore>();
        m_failures.clear();
        m_registry = std::make_unique<PublishDeployRegistry>(
            m_clock, [this]() -> CoreLibApi& { return *m_core; },
            [this](const QString& message) { m_failures << message; });
    }

    void cleanup()
    {
        // The registry goes first, since its lambda would dereference an empty pointer once the
        // core is gone.
        m_registry.reset();
        m_core.reset();
    }

    void aRunGoesThroughItsStepsAndEndsDone()
    {
        QCOMPARE(m_registry->state().registryStartMs, 1'700'000'000'000);
        QCOMPARE(start(4), DeployStartResult::started);
        QCOMPARE(m_core->runs.size(), 1);
        QCOMPARE(m_core->runs[0].first.platform, QStringLiteral("vercel"));
        QCOMPARE(m_core->runs[0].first.remoteSiteId, QStringLiteral("prj"));
        QCOMPARE(m_core->runs[0].second, 4U);
        QCOMPARE(session(4).phase, DeploySessionPhase::running);
        QCOMPARE(session(4).runPhase, DeployRunPhase::preparing);
        QCOMPARE(session(4).remoteSiteName, QStringLiteral("Blog"));
        QCOMPARE(m_registry->state().runningSiteIds(), QSet<int32_t>{4});

        send({DeployEventStarted{"log-1"}, DeployEventPreparing{}, DeployEventPreparingDone{2048},
              DeployEventUploading{1024, 2048, 50}});
        QCOMPARE(session(4).logId, QStringLiteral("log-1"));
        QCOMPARE(session(4).runPhase, DeployRunPhase::uploading);
        QCOMPARE(session(4).percent, 50);
        QCOMPARE(session(4).totalBytes, 2048);
        // Read after the first batch, so the increase of one checked below belongs to the end of
        // the run and not to its earlier steps.
        const int64_t revision = m_registry->state().logListRevision;
        send({DeployEventDeploying{}, DeployEventDone{"https://blog.example", 900}});
        QCOMPARE(session(4).phase, DeploySessionPhase::done);
        // The step is cleared on success, whereas a failed run keeps it to show where it stopped.
        QVERIFY(!session(4).runPhase);
        QCOMPARE(session(4).deployUrl, QStringLiteral("https://blog.example"));
        QCOMPARE(session(4).durationMs, 900);
        // The done event carries no size; the 2048 was remembered from the earlier preparing and
        // uploading events.
        QCOMPARE(session(4).distBytes, 2048);
        QCOMPARE(m_registry->state().logListRevision, revision + 1);
        QVERIFY(m_failures.isEmpty());

        // Acknowledging leaves the site as if it never ran.
        m_registry->acknowledgeTerminalSession(4);
        QCOMPARE(session(4), DeploySiteSession::idle());
        QVERIFY(m_registry->state().runningSiteIds().isEmpty());
    }

    void aDoneWithoutASizeLeavesDistBytesAbsent()
    {
        start(4);
        send({DeployEventStarted{"l"}, DeployEventDone{"u", 1}});
        // With no size reported during the run the value is absent and not 0, so an unknown size
        // cannot be taken for an empty upload.
        QVERIFY(!session(4).distBytes);
    }

    void aSecondStartIsRefusedWhileRunningOrStarting()
    {
        QCOMPARE(start(4), DeployStartResult::started);
        // A copy of the whole session, so the comparison after the refused start catches a change
        // in any field that equality covers.
        const DeploySiteSession running = session(4);
        QCOMPARE(start(4), DeployStartResult::alreadyRunning);
        QCOMPARE(session(4), running);
        // The limit of one run applies per site, so another site may start while the first is
        // still running.
        QCOMPARE(start(5), DeployStartResult::started);
        QCOMPARE(m_core->runs.size(), 2);

        // While the first start still waits for the core, a second one is refused.
        Gate gate;
        m_core->artifactsGate = &gate;
        // The task runs at once up to the gate, so site 6 is already claimed although no run has
        // reached the core.
        auto first = m_registry->startDeploy(DeployPlatformKind::vercel, 6, false, "p", "n",
                                             vercelSettings());
        // This has to be refused before the question about artifacts is asked. If it waited at the
        // gate as well, the await would not finish, because the gate opens on the next line.
        QCOMPARE(start(6), DeployStartResult::alreadyRunning);
        gate.open();
        QCOMPARE(await(std::move(first)), DeployStartResult::started);
        QCOMPARE(m_core->runs.size(), 3);
    }

    void theFirstStepDependsOnExportOutput_data()
    {
        QTest::addColumn<bool>("reExport");
        QTest::addColumn<std::optional<bool>>("hasArtifacts");
        QTest::addColumn<DeployRunPhase>("first");
        QTest::newRow("output kept") << false << std::optional<bool>(true) << DeployRunPhase::preparing;
        QTest::newRow("no output") << false << std::optional<bool>(false) << DeployRunPhase::exporting;
        // An empty optional makes the fake throw. The registry takes a failed question as no
        // output and still starts, beginning with the export.
        QTest::newRow("question failed") << false << std::optional<bool>() << DeployRunPhase::exporting;
        // An explicit re-export outweighs existing output.
        QTest::newRow("re-export") << true << std::optional<bool>(true) << DeployRunPhase::exporting;
    }

    void theFirstStepDependsOnExportOutput()
    {
        QFETCH(bool, reExport);
        QFETCH(std::optional<bool>, hasArtifacts);
        QFETCH(DeployRunPhase, first);
        m_core->hasArtifacts = hasArtifacts;
        QCOMPARE(start(4, reExport), DeployStartResult::started);
        QCOMPARE(session(4).runPhase, first);
        // The flag reaches the core as the caller gave it. In the row without output it stays
        // false although the first step is exporting.
        QCOMPARE(m_core->runs[0].first.reExport, reExport);
    }

    void aRestartAfterDoneStartsFromZero()
    {
        start(4);
        send({DeployEventPreparingDone{10}, DeployEventDone{"u", 1}});
        // The finished session was not acknowledged, so a terminal session alone does not block a
        // new start.
        QCOMPARE(start(4), DeployStartResult::started);
        QCOMPARE(session(4).phase, DeploySessionPhase::running);
        QVERIFY(!session(4).deployUrl);
        // The earlier run had reported 10 bytes, so a zero here shows that its progress was not
        // carried over.
        QCOMPARE(session(4).totalBytes, 0);
        // Late events of the replaced stream change nothing.
        m_core->streams.first().add(DeployEventError{"stale"});
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QCOMPARE(session(4).phase, DeploySessionPhase::running);
    }

    void exportEventsAndExportFailure()
    {
        m_core->hasArtifacts = false;
        start(4);
        send({DeployEventStarted{"l"}, DeployEventExportStarted{"/logs/e.log"},
              DeployEventExporting{3, 2, 5, 1}});
        QVERIFY(session(4).exportEngaged);
        QCOMPARE(session(4).exportDiscovered, 5);
        const int64_t revision = m_registry->state().logListRevision;
        // The log path in the failure replaces the one from the start of the export, and the step
        // stays at exporting.
        send({DeployEventExportFailed{"Export cancelled", "/logs/e2.log", 7}});
        QCOMPARE(session(4).phase, DeploySessionPhase::error);
        QCOMPARE(session(4).errorMessage, QStringLiteral("Export cancelled"));
        QCOMPARE(session(4).exportLogPath, QStringLiteral("/logs/e2.log"));
        QCOMPARE(session(4).exportFailedCount, 7);
        QCOMPARE(session(4).runPhase, DeployRunPhase::exporting);
        QCOMPARE(m_registry->state().logListRevision, revision + 1);
        QCOMPARE(m_failures, QStringList{QStringLiteral("Export cancelled")});
    }

    void exportDoneMovesToPreparingWithThePageCount()
    {
        m_core->hasArtifacts = false;
        start(4);
        send({DeployEventExportDone{12, 5, "/l"}});
        QCOMPARE(session(4).runPhase, DeployRunPhase::preparing);
        QCOMPARE(session(4).exportDownloaded, 12);
        QCOMPARE(session(4).exportLogPath, QStringLiteral("/l"));
    }

    void sizesBeyondTheSignedRangeSaturate()
    {
        start(4);
        // The largest unsigned value is about twice the signed limit, and a plain cast would turn
        // it into -1, so the registry caps it at the signed maximum.
        send({DeployEventPreparingDone{std::numeric_limits<uint64_t>::max()}});
        QCOMPARE(session(4).totalBytes, std::numeric_limits<int64_t>::max());
    }

    void errorsEndTheRun()
    {
        start(4);
        send({DeployEventError{"Vercel: request failed (HTTP 500)"}});
        QCOMPARE(session(4).phase, DeploySessionPhase::error);
        QCOMPARE(m_failures.size(), 1);
        // An error session can be acknowledged just like a finished one.
        m_registry->acknowledgeTerminalSession(4);
        QCOMPARE(session(4).phase, DeploySessionPhase::idle);

        start(5);
        // This failure comes from the stream itself and not from an error event, and it must end
        // the session in the same way.
        m_core->streams.last().addError(mirt::platform::StreamError{"stream broke", nullptr});
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QCOMPARE(session(5).phase, DeploySessionPhase::error);
        QCOMPARE(session(5).errorMessage, QStringLiteral("stream broke"));
    }

    void aStreamEndingWithoutAResultEndsTheSession()
    {
        start(4);
        send({DeployEventStarted{"l"}});
        // Closing without a done or error event would otherwise leave the site marked as running,
        // and further starts would be refused.
        m_core->streams.last().close();
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QCOMPARE(session(4).phase, DeploySessionPhase::error);
        QCOMPARE(session(4).errorMessage, PublishDeployRegistry::endedWithoutResultMessage());
        QCOMPARE(m_failures.size(), 1);

        // After done the closing stream changes nothing.
        start(5);
        send({DeployEventDone{"u", 1}});
        m_core->streams.last().close();
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QCOMPARE(session(5).phase, DeploySessionPhase::done);
        // The single failure is the one from site 4, so closing the stream of the finished run
        // reported nothing more.
        QCOMPARE(m_failures.size(), 1);
    }

    void aRunThatCannotStartIsAnErrorSession()
    {
        m_core->runFails = true;
        const int64_t revision = m_registry->state().logListRevision;
        QCOMPARE(start(4), DeployStartResult::failedToStart);
        QCOMPARE(session(4).phase, DeploySessionPhase::error);
        // The exception's own text is passed on to the session, so the user can see why the start
        // was refused.
        QVERIFY(session(4).errorMessage->contains(QStringLiteral("not been initialised")));
        QCOMPARE(m_failures.size(), 1);
        // The log list is marked as changed even though the core accepted no run.
        QCOMPARE(m_registry->state().logListRevision, revision + 1);
        // A start after the failure is allowed again.
        m_core->runFails = false;
        QCOMPARE(start(4), DeployStartResult::started);
    }

    void acknowledgingARunningSessionDoesNothingDismissingStopsIt()
    {
        start(4);
        // Acknowledging applies to sessions that have ended, so a live run keeps its state.
        m_registry->acknowledgeTerminalSession(4);
        QCOMPARE(session(4).phase, DeploySessionPhase::running);
        m_registry->dismissSession(4);
        QCOMPARE(session(4).phase, DeploySessionPhase::idle);
        // Dismissing also cancels the event stream, so the idle site no longer listens to its
        // former run.
        QVERIFY(m_core->streams.last().isCancelled());
    }

    void preparingTheDialogPrunesThenMarksStale()
    {
        await(m_registry->prepareDialogOpen(9));
        // The stale call carries the registry's start time, which separates runs of this session
        // from those left over by an earlier one.
        QCOMPARE(m_core->calls, (QStringList{"prune 9", "stale 9 1700000000000"}));
        m_core->calls.clear();
        m_core->pruneFails = true;
        await(m_registry->prepareDialogOpen(9));
        // A failed prune neither fails the preparation nor skips the stale step, so both calls
        // appear again.
        QCOMPARE(m_core->calls, (QStringList{"prune 9", "stale 9 1700000000000"}));
    }
};

// No widgets are involved here, so a core application with an event loop is enough.
QTEST_GUILESS_MAIN(PublishDeployRegistryTest)
#include "publish_deploy_registry_test.moc"
