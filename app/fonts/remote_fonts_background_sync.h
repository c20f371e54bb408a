#pragma once

#include "fonts/remote_fonts_network.h"
#include "platform/shared_completion.h"

#include <QFuture>
#include <QString>
#include <functional>

namespace mirt::fonts {

// Runs the synchronisation pass in a background worker, one at a time in the process: a
// request while a pass runs shares that pass's end. When the worker cannot be used, the pass
// runs on the interface thread instead. Call from the interface thread.
class RemoteFontsBackgroundSync final {
public:
    // Starts a job on a worker; raises or answers a failed future when it cannot.
    using WorkerRunner = std::function<QFuture<void>(std::function<void()> job)>;

    // The completion of the pass in flight, or of a new one on `basePath`; never fails.
    [[nodiscard]] static platform::SharedCompletion schedule(const QString& basePath);

    // What a pass needs besides the folder; only copies of these cross into the worker.
    static void setNetwork(RemoteFontsNetwork network);
    // Tests replace the worker facility; none restores the thread pool.
    static void setWorkerRunnerForTesting(WorkerRunner runner);

private:
    static QCoro::Task<void> runPass(QString basePath, platform::SharedCompletion done);
};

} // namespace mirt::fonts
