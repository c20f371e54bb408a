/*
 * Runs a script on a thread and JavaScript engine of its own while the calling thread waits as its
 * watchdog. run() starts the thread; runOnThisThread() builds the engine and event loop there and
 * lets the prelude step the rewritten script as a generator until the host has a result or an
 * error. Both threads share a RunControl, through which the watchdog interrupts the engine and
 * quits the loop, and a RunOutcome, read only once the thread has ended. Shared pointers hold
 * both, since a run blocked in `send` may outlive run(); its thread then passes to StoppedThreads.
 */
#include "scripts/script_runner.h"

#include "scripts/script_source_transform.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJSEngine>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace vesko::scripts {

namespace {

// Builds `editor` over the host and answers the driver that runs a generator body to its end
// and reports the outcome to the host.
const char* const kPrelude = R"JS((function (host, global) {
  "use strict";
  function send(type, params) {
    var command = JSON.stringify({ type: String(type), params: params === undefined ? {} : params });
    var reply = host.send(command);
    if (!reply.ok) return Promise.reject(new Error(reply.error));
    if (reply.answer === null || reply.answer === undefined) return Promise.resolve(null);
    try { return Promise.resolve(JSON.parse(reply.answer)); } catch (e) { return Promise.reject(e); }
  }
  Object.defineProperty(global, "editor", { value: Object.freeze({ send: send }) });
  return function (body) {
    new Promise(function (resolve, reject) {
      var it = body();
      function step(method, value) {
        var r;
        try { r = it[method](value); } catch (e) { reject(e); return; }
        if (r.done) { resolve(r.value); return; }
        Promise.resolve(r.value).then(function (v) { step("next", v); },
                                      function (e) { step("throw", e); });
      }
      step("next", undefined);
    }).then(function (v) { host.resolve(v === undefined || v === null ? null : String(v)); },
            function (e) { host.reject(String(e)); });
  };
}))JS";

QString errorText(const QJSValue& error)
{
    QString text = error.toString();
    const QJSValue line = error.property(QStringLiteral("lineNumber"));
    if (line.isNumber())
        text += QStringLiteral(" (line %1)").arg(line.toInt());
    return text;
}

// What the watchdog reaches of a run while it lasts.
struct RunControl {
    // Guards both pointers. The script's thread clears them under it before the engine and loop
    // are destroyed, so a non-null pointer stays valid while the lock is held.
    std::mutex mutex;
    QJSEngine* engine = nullptr;
    QEventLoop* loop = nullptr;
    std::atomic<bool> sending{false};
};

// Threads of runs that were reported stopped while still blocked in `send`. A running QThread
// must not be destroyed, so they wait here and are deleted by a later run once they ended.
// Never destroyed itself: at exit some may still be blocked.
class StoppedThreads final {
public:
    static void keep(std::unique_ptr<QThread> thread)
    {
        StoppedThreads& self = instance();
        const std::lock_guard lock(self.m_mutex);
        self.reapLocked();
        self.m_threads.push_back(thread.release());
    }
    static void reap()
    {
        StoppedThreads& self = instance();
        const std::lock_guard lock(self.m_mutex);
        self.reapLocked();
    }

private:
    static StoppedThreads& instance()
    {
        static auto* threads = new StoppedThreads;
        return *threads;
    }
    // The caller holds m_mutex. Threads still running stay in the list for a later call.
    void reapLocked()
    {
        std::erase_if(m_threads, [](QThread* thread) {
            if (!thread->isFinished())
                return false;
            thread->wait();
            delete thread;
            return true;
        });
    }

    std::mutex m_mutex;
    std::vector<QThread*> m_threads;
};

struct RunOutcome {
    bool failed = false;
    std::optional<QString> result;
    QString error;
};

void runOnThisThread(const QString& script, const ScriptHost::Send& send, RunControl& control,
                     RunOutcome& outcome)
{
    // Locals are destroyed in reverse order, so the engine goes before the loop and the host that
    // its script refers to.
    ScriptHost host(send);
    QEventLoop loop;
    QJSEngine engine;
    // The host lives on this stack; owned by JavaScript, it could be deleted by the garbage
    // collector.
    QJSEngine::setObjectOwnership(&host, QJSEngine::CppOwnership);
    engine.installExtensions(QJSEngine::ConsoleExtension);
    QObject::connect(&host, &ScriptHost::finished, &loop, &QEventLoop::quit);
    {
        const std::lock_guard lock(control.mutex);
        control.engine = &engine;
        control.loop = &loop;
    }
    const auto finish = [&] {
        const std::lock_guard lock(control.mutex);
        control.engine = nullptr;
        control.loop = nullptr;
    };

    const QJSValue prelude = engine.evaluate(QString::fromUtf8(kPrelude));
    const QJSValue drive = prelude.call({engine.newQObject(&host), engine.globalObject()});
    if (!drive.isCallable()) {
        finish();
        outcome.failed = true;
        outcome.error = errorText(drive);
        return;
    }
    // The opening wrapper shares the script's first line, so reported line numbers match the
    // script's own. The newline before the closing brace keeps a trailing `//` comment from
    // swallowing it. Evaluation only defines the generator function; the driver runs it.
    const QJSValue body = engine.evaluate(
        QStringLiteral("(function* () {") + ScriptSourceTransform::rewriteAwait(script) +
            QStringLiteral("\n})"),
        QStringLiteral("script"), 1);
    if (body.isError()) {
        finish();
        outcome.failed = true;
        outcome.error = errorText(body);
        return;
    }
    // Runs the body at most up to its first `yield`; later steps and the report to the host need
    // the loop. An interrupted engine may never settle the host, so the loop is not entered then.
    const QJSValue started = drive.call({body});
    // Promise reactions run as events of this thread's loop.
    if (!started.isError() && !host.settled() && !engine.isInterrupted())
        loop.exec();
    finish();
    if (started.isError() && !host.settled()) {
        outcome.failed = true;
        outcome.error = errorText(started);
    } else if (!host.settled()) {
        outcome.failed = true;
        outcome.error = QStringLiteral("script ended without finishing");
    } else {
        outcome.failed = host.failed();
        outcome.error = host.error();
        outcome.result = host.result();
    }
}

} // namespace

std::chrono::milliseconds ScriptRunner::timeLimit()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VESKO_SCRIPT_TIME_LIMIT_MS", &ok);
    return ok && ms > 0 ? std::chrono::milliseconds(ms) : kDefaultTimeLimit;
}

std::optional<QString> ScriptRunner::run(const QString& script, const ScriptHost::Send& send,
                                         std::chrono::milliseconds limit,
                                         const std::function<void()>& abandonSend,
                                         std::chrono::milliseconds stopGrace)
{
    StoppedThreads::reap();
    auto control = std::make_shared<RunControl>();
    auto outcome = std::make_shared<RunOutcome>();
    // Holds copies of `send` and the control block, because a stopped run may still use them after
    // run() has thrown.
    const ScriptHost::Send watchedSend = [send, control](const QString& commandJson) {
        control->sending = true;
        const auto done = qScopeGuard([&control] { control->sending = false; });
        return send(commandJson);
    };
    std::unique_ptr<QThread> thread(QThread::create([script, watchedSend, control, outcome] {
        runOnThisThread(script, watchedSend, *control, *outcome);
    }));
    thread->setObjectName(QStringLiteral("vesko-script"));
    thread->start();
    bool timedOut = false;
    bool waitingForEditor = false;
    if (!thread->wait(QDeadlineTimer(limit))) {
        timedOut = true;
        // Read before abandonSend, which may let `send` return and clear the flag, losing the
        // reason for the message.
        waitingForEditor = control->sending;
        {
            const std::lock_guard lock(control->mutex);
            if (control->engine)
                control->engine->setInterrupted(true);
            // Queued, because the loop belongs to the script's thread; a quit posted before exec()
            // still takes effect, while a direct call would be lost.
            if (control->loop)
                QMetaObject::invokeMethod(control->loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        // The interrupt takes effect only once the script is back in the engine.
        if (abandonSend)
            abandonSend();
        if (!thread->wait(QDeadlineTimer(stopGrace))) {
            waitingForEditor = true;
            StoppedThreads::keep(std::move(thread));
        }
    }
    // A run that passed its limit fails even if the script settled during the grace time.
    if (timedOut) {
        const double seconds = static_cast<double>(limit.count()) / 1000.0;
        QString text = QStringLiteral("script stopped after %1 seconds").arg(seconds);
        if (waitingForEditor)
            text += QStringLiteral(": the editor did not answer");
        throw std::runtime_error(text.toStdString());
    }
    if (outcome->failed)
        throw std::runtime_error(outcome->error.toStdString());
    return outcome->result;
}

} // namespace vesko::scripts
