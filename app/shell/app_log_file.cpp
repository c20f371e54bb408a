#include "shell/app_log_file.h"

#include "platform/file_modes.h"
#include "shell/app_logs_cleanup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <mutex>

namespace mirt::shell {

namespace {

// Lines kept while no documents root is known; start-up's first failures come before it.
constexpr qsizetype kMaxHeldLines = 2000;

struct LogFileState {
    std::mutex mutex;
    QString root;
    QStringList held;
    bool holding = false;
    QDate day;
    QFile file;
    AppLogFile::Clock clock;
    QtMessageHandler console = nullptr;
    bool installed = false;
    bool handlerSet = false;
};

LogFileState& logState()
{
    // Never destroyed: lines may still arrive while static objects are torn down.
    static auto* state = new LogFileState();
    return *state;
}

// A line written while one is being written (the file's own warnings) goes to the console only.
thread_local bool t_writing = false;

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    }
    return "LOG";
}

// Opens the file of `day`, owner-only from its creation on: lines may name notes and folders.
// A file of the day left readable by an earlier version is narrowed too.
void openDay(LogFileState& state, const QDate& day)
{
    state.file.close();
    state.day = day;
    const QString path = AppLogFile::filePath(state.root, day);
    QDir().mkpath(QFileInfo(path).absolutePath());
    state.file.setFileName(path);
    if (state.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                        platform::FileModes::kOwnerOnly)) {
        state.file.setPermissions(platform::FileModes::kOwnerOnly);
    }
}

QString formatLine(QtMsgType type, const QMessageLogContext& context, const QString& message,
                   const QDateTime& now)
{
    return QStringLiteral("%1 %2 %3: %4\n")
        .arg(now.toString(Qt::ISODateWithMs), QLatin1String(levelName(type)),
             QLatin1String(context.category ? context.category : "default"),
             AppLogFile::redact(message));
}

// Appends `text` to the file of `now`'s day, opening it first when the day changed.
void append(LogFileState& state, const QDateTime& now, const QString& text)
{
    if (now.date() != state.day || !state.file.isOpen()) {
        openDay(state, now.date());
    }
    if (state.file.isOpen()) {
        state.file.write(text.toUtf8());
        state.file.flush();
    }
}

void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogFileState& state = logState();
    std::lock_guard lock(state.mutex);
    const QDateTime now = state.clock ? state.clock() : QDateTime::currentDateTime();
    if (state.installed) {
        append(state, now, formatLine(type, context, message, now));
    } else if (state.holding && state.held.size() < kMaxHeldLines) {
        state.held << formatLine(type, context, message, now);
    }
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!t_writing) {
        t_writing = true;
        writeLine(type, context, message);
        t_writing = false;
    }
    const QtMessageHandler console = logState().console;
    if (console != nullptr) {
        console(type, context, message);
    }
}

} // namespace

void AppLogFile::holdLinesUntilInstalled()
{
    LogFileState& state = logState();
    {
        std::lock_guard lock(state.mutex);
        if (state.installed) {
            return;
        }
        state.holding = true;
        if (state.handlerSet) {
            return;
        }
        state.handlerSet = true;
    }
    state.console = qInstallMessageHandler(&handleMessage);
}

void AppLogFile::install(const QString& documentsRoot)
{
    LogFileState& state = logState();
    {
        std::lock_guard lock(state.mutex);
        state.root = documentsRoot;
        state.file.close();
        state.day = QDate();
        state.installed = true;
        state.holding = false;
        if (!state.held.isEmpty()) {
            const QDateTime now = state.clock ? state.clock() : QDateTime::currentDateTime();
            append(state, now, state.held.join(QString()));
            state.held.clear();
        }
        if (state.handlerSet) {
            return;
        }
        state.handlerSet = true;
    }
    state.console = qInstallMessageHandler(&handleMessage);
}

void AppLogFile::uninstallForTesting()
{
    LogFileState& state = logState();
    {
        std::lock_guard lock(state.mutex);
        if (!state.handlerSet) {
            return;
        }
        state.installed = false;
        state.holding = false;
        state.handlerSet = false;
        state.held.clear();
        state.file.close();
        state.day = QDate();
    }
    qInstallMessageHandler(state.console);
    state.console = nullptr;
}

void AppLogFile::setClockForTesting(Clock clock)
{
    LogFileState& state = logState();
    std::lock_guard lock(state.mutex);
    state.clock = std::move(clock);
}

QString AppLogFile::filePath(const QString& documentsRoot, const QDate& day)
{
    return QDir(appLogsDirectory(documentsRoot))
        .filePath(QStringLiteral("mirt-note-%1.log").arg(day.toString(Qt::ISODate)));
}

QString AppLogFile::redact(const QString& text)
{
    static const QRegularExpression bearer(QStringLiteral(R"((\bBearer\s+)[^\s"',;]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // "Authorization: <scheme> <credentials>" of any scheme; "Basic <base64>" anywhere else,
    // where the capital keeps the plain word "basic" of prose readable.
    static const QRegularExpression authorization(
        QStringLiteral(R"((\bAuthorization["']?\s*[:=]\s*["']?(?:[A-Za-z]+\s+)?)[^\s"',;]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression basic(QStringLiteral(R"((\bBasic\s+)[A-Za-z0-9+/=._~-]+)"));
    static const QRegularExpression assignment(
        // The secret word anywhere in the key: accessToken, secretKey, X-Session-Token…, or a
        // key that ends in a key: manage_key, X-Api-Key, accessKey (but not "monkey").
        QStringLiteral(R"((\b(?:[\w-]*(?:token|password|passwd|secret|api[_-]?key)[\w-]*|)"
                       R"([\w-]*(?:[_-]key|(?-i:[a-z0-9]Key))(?![\w-]))["']?\s*[:=]\s*["']?))"
                       R"([^\s"',;}&]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(authorization, QStringLiteral("\\1<redacted>"));
    masked.replace(bearer, QStringLiteral("\\1<redacted>"));
    masked.replace(basic, QStringLiteral("\\1<redacted>"));
    masked.replace(assignment, QStringLiteral("\\1<redacted>"));
    return masked;
}

} // namespace mirt::shell
