#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace mirt::shell {

// Keeps a copy of every log line that reaches the console in a file of the day in the
// documents root's "logs" folder (the folder the 30-day clean-up empties): one file per local
// day, so a file stops changing once its day is over and ages out by itself. Secrets are masked
// before a line is written. Thread-safe: lines may come from any thread.
class AppLogFile final {
public:
    using Clock = std::function<QDateTime()>;

    // Keeps the lines logged from now on until install() knows where to write them (at most a
    // few thousand); start-up calls it first, so an early failure reaches the file too.
    static void holdLinesUntilInstalled();
    // Starts writing below `documentsRoot` (again for a new root), the held lines first; the
    // console keeps its lines.
    static void install(const QString& documentsRoot);
    // Stops writing and gives the console handler back; for tests.
    static void uninstallForTesting();
    // Replaces the clock that picks the day's file (null: the system clock); for tests.
    static void setClockForTesting(Clock clock);

    // The file that lines written on `day` go to.
    [[nodiscard]] static QString filePath(const QString& documentsRoot, const QDate& day);
    // The text with credentials masked: those of "Authorization:", "Bearer" and "Basic", and
    // the values of token, password and secret names and of names ending in a key (api_key,
    // X-Manage-Key, accessKey).
    [[nodiscard]] static QString redact(const QString& text);
};

} // namespace mirt::shell
