/*
 * Runs the font bootstrap in the background, one pass at a time, and falls back to the calling
 * side when the worker fails. The network settings, the optional runner and the completion of the
 * current pass live in one shared object without a lock, so scheduling and the setters belong on
 * the same thread. The setters affect passes scheduled afterwards.
 */
#include "fonts/remote_fonts_background_sync.h"

#include "fonts/remote_fonts_bootstrap.h"
#include "platform/logging.h"

#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcFontsBackgroundSync, "mirt.fonts.sync")

namespace {

struct BackgroundSyncSlots {
    RemoteFontsNetwork network = RemoteFontsNetwork::standard();
    RemoteFontsBackgroundSync::WorkerRunner runner;
    std::optional<platform::SharedCompletion> inFlight;
};

BackgroundSyncSlots& backgroundSyncSlots()
{
    static BackgroundSyncSlots shared;
    return shared;
}

QFuture<void> startOnWorker(std::function<void()> job)
{
    const auto& runner = backgroundSyncSlots().runner;
    if (runner) {
        return runner(std::move(job));
    }
    return QtConcurrent::run(std::move(job));
}

} // namespace

void RemoteFontsBackgroundSync::setNetwork(RemoteFontsNetwork network)
{
    backgroundSyncSlots().network = std::move(network);
}

void RemoteFontsBackgroundSync::setWorkerRunnerForTesting(WorkerRunner runner)
{
    backgroundSyncSlots().runner = std::move(runner);
}

platform::SharedCompletion RemoteFontsBackgroundSync::schedule(const QString& basePath)
{
    BackgroundSyncSlots& state = backgroundSyncSlots();
    // A call during a running pass joins it and gets its completion; the new basePath is then
    // ignored.
    if (state.inFlight && !state.inFlight->isFinished()) {
        return *state.inFlight;
    }
    platform::SharedCompletion done;
    // Stored before the pass starts, because the pass may end before runPass returns and clears
    // this slot itself.
    state.inFlight = done;
    (void)runPass(basePath, done);
    return done;
}

// Both parameters are taken by value: the coroutine outlives the call to schedule, and a reference
// could dangle after the first suspension.
QCoro::Task<void> RemoteFontsBackgroundSync::runPass(QString basePath,
                                                     platform::SharedCompletion done)
{
    // The worker gets the folder's path and its own copy of the network settings; it builds
    // every service it uses itself.
    const RemoteFontsNetwork network = backgroundSyncSlots().network;
    bool ranOnWorker = false;
    try {
        QFuture<void> pass = startOnWorker([basePath, network] {
            RemoteFontsBootstrap(network).run(basePath);
        });
        co_await pass;
        pass.waitForFinished(); // raises what escaped the worker
        ranOnWorker = true;
    } catch (...) {
        platform::Logging::logFailure(
            lcFontsBackgroundSync(),
            QStringLiteral("Background font sync failed, running it on the main thread: "),
            std::current_exception());
    }
    // Repeats the whole pass and blocks this thread meanwhile. A second failure is only logged, so
    // done finishes either way and says nothing about success.
    if (!ranOnWorker) {
        try {
            RemoteFontsBootstrap(network).run(basePath);
        } catch (...) {
            platform::Logging::logFailure(lcFontsBackgroundSync(),
                                          QStringLiteral("Font sync on the main thread failed: "),
                                          std::current_exception());
        }
    }
    BackgroundSyncSlots& state = backgroundSyncSlots();
    // The slot is cleared before finish(), so code woken by the completion can schedule a new pass
    // at once.
    if (state.inFlight && state.inFlight->sameAs(done)) {
        state.inFlight.reset();
    }
    done.finish();
}

} // namespace mirt::fonts
