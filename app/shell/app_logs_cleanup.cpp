/*
 * Deletes old log files from the "logs" folder and reports how many went and how many could not be
 * handled. The scheduling function runs the blocking clean-up on a worker thread and packs its
 * result, or the exception it threw, into one Outcome. A future watcher brings that Outcome back
 * to the calling thread, where exactly one of the two callbacks is chosen, and skipped if it is
 * null.
 */
#include "shell/app_logs_cleanup.h"

#include "platform/logging.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <system_error>

namespace mirt::shell {

namespace fs = std::filesystem;

QString appLogsDirectory(const QString& documentsRoot)
{
    return documentsRoot + QStringLiteral("/logs");
}

AppLogsCleanupResult cleanupStaleAppLogs(const QString& documentsRoot, fs::file_time_type now)
{
    AppLogsCleanupResult result;
    const fs::path folder = appLogsDirectory(documentsRoot).toStdU16String();
    std::error_code error;
    // A missing folder gives the empty result instead of an exception, and so does a "logs" that
    // is itself a link.
    if (!fs::is_directory(fs::symlink_status(folder, error))) {
        return result;
    }
    const fs::file_time_type cutoff = now - kAppLogsMaxAge;

    // The iterator throws when the folder cannot be read; that fails the whole clean-up.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code entryError;
        // symlink_status: a link is looked at as a link and passed over.
        if (!fs::is_regular_file(entry.symlink_status(entryError))) {
            if (entryError) {
                ++result.failed;
            }
            continue;
        }
        const fs::file_time_type modified = entry.last_write_time(entryError);
        if (entryError) {
            ++result.failed;
            continue;
        }
        // A file modified exactly 720 hours before `now` is still kept; only a strictly older one
        // is removed.
        if (modified >= cutoff) {
            continue;
        }
        // remove() returns false without an error when the file has already gone, and that counts
        // as failed too.
        if (fs::remove(entry.path(), entryError) && !entryError) {
            ++result.deleted;
        } else {
            ++result.failed;
        }
    }
    return result;
}

void scheduleStaleAppLogsCleanup(
    const QString& documentsRoot, std::function<void(AppLogsCleanupResult)> onResult,
    std::function<void(std::exception_ptr error, QString stackTrace)> onError)
{
    struct Outcome {
        AppLogsCleanupResult result;
        std::exception_ptr error;
        QString stackTrace;
    };
    // Created on the calling (GUI) thread, so the answer is handed over there.
    auto* watcher = new QFutureWatcher<Outcome>();
    // Connected before setFuture(), so a clean-up that finishes at once is not missed.
    QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, watcher,
                     [watcher, onResult = std::move(onResult), onError = std::move(onError)] {
                         const Outcome outcome = watcher->result();
                         watcher->deleteLater();
                         if (outcome.error) {
                             if (onError) {
                                 onError(outcome.error, outcome.stackTrace);
                             }
                         } else if (onResult) {
                             onResult(outcome.result);
                         }
                     });
    // The root is captured by value because the worker may still run after the caller's string is
    // gone.
    watcher->setFuture(QtConcurrent::run([documentsRoot] {
        Outcome outcome;
        try {
            outcome.result = cleanupStaleAppLogs(documentsRoot);
        } catch (...) {
            // The exception travels as a value, so watcher->result() does not rethrow it inside
            // the finished handler.
            outcome.error = std::current_exception();
            outcome.stackTrace = platform::Logging::captureStackTrace();
        }
        return outcome;
    }));
}

} // namespace mirt::shell
