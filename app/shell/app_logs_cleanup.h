#pragma once

#include <QString>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>

namespace mirt::shell {

// How many log files a clean-up removed and how many it could not examine or remove.
struct AppLogsCleanupResult {
    int deleted = 0;
    int failed = 0;

    bool operator==(const AppLogsCleanupResult&) const = default;
};

// Log files older than this are removed.
inline constexpr std::chrono::hours kAppLogsMaxAge{24 * 30};

// The folder "logs" of the documents root; nothing is created.
[[nodiscard]] QString appLogsDirectory(const QString& documentsRoot);

// Removes the regular files directly inside "logs" last modified before `now` minus 30 days;
// sub-folders and links are left alone. Throws std::filesystem::filesystem_error when the
// folder cannot be listed. Blocking: run it off the GUI thread.
[[nodiscard]] AppLogsCleanupResult cleanupStaleAppLogs(
    const QString& documentsRoot,
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Runs cleanupStaleAppLogs on a worker thread and returns at once; `onResult` or `onError`
// then runs on the GUI thread (the thread of the application object).
void scheduleStaleAppLogsCleanup(
    const QString& documentsRoot, std::function<void(AppLogsCleanupResult)> onResult,
    std::function<void(std::exception_ptr error, QString stackTrace)> onError);

} // namespace mirt::shell
