// Typing into the real window, timed from outside beside Kate on the same note in the same run:
// keys go in through the X server (XTEST) and the time to each key's first changed pixel is read
// back from the server, as a user's eye would see it. Per note size (100 KB, 1 MB, 10 MB of
// mixed Markdown), the two programs run in turn, twice each; each run types 100 letters at ten
// a second at the end of the note's third line and reports
//   *_p50_ms / *_p95_ms — from the key's press to its first changed pixel (a key not drawn
//                         within a second counts as a second; *_unpainted counts them);
//   *_cpu_ms_per_key    — the CPU time of the program's process tree over the run, per key.
// Ours is the real window run as a stage of the smoke suite's program (tests/e2e), which
// pastes the note into a new note and watches the caret's line; Kate opens the note as a file
// and its whole window is watched. Kate is not a dependency of the product: set it up once
// with bench/window_typing/setup.sh, then on a display of its own:
//   xvfb-run -a -s "-screen 0 1440x900x24" build/release/bench/window_typing/window_typing_bench
// VESKO_BENCH_CPUS="2,3" pins both programs to those cores (taskset).

#include "../../tests/e2e/e2e_x_typist.h"
#include "../program_environment.h"
#include "../stage_report.h"
#include "window_typing_x.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kKeys = 100;
constexpr int kPeriodMs = 100;
constexpr int kWatchMs = 1000;

// Mixed Markdown of about `bytes`: headings, prose with emphasis, links and code, lists, quotes
// and fenced code, the same for every run.
QByteArray noteText(std::size_t bytes)
{
    std::mt19937 rng(7);
    const std::vector<const char*> words{"river", "ferry", "ledger", "garden", "signal", "paper",
                                         "harbour", "lantern", "orbit", "window", "market",
                                         "station", "copper", "meadow", "thunder", "quiet"};
    const auto word = [&] { return std::string(words[rng() % words.size()]); };
    std::string text = "# Field notes\n\nA first line of prose to type behind.\n";
    for (int line = 0; text.size() < bytes; ++line) {
        if (line % 60 == 0)
            text += "\n## " + word() + " " + word() + "\n\n";
        else if (line % 23 == 0)
            text += "\n```cpp\nint " + word() + " = " + std::to_string(rng() % 1000) + ";\n```\n\n";
        else if (line % 7 == 0)
            text += "- " + word() + " **" + word() + "** and `" + word() + "`\n";
        else if (line % 11 == 0)
            text += "> " + word() + " " + word() + " " + word() + "\n";
        else {
            std::string prose;
            while (prose.size() < 72) {
                const unsigned kind = rng() % 12;
                if (kind == 0)
                    prose += "*" + word() + "* ";
                else if (kind == 1)
                    prose += "[" + word() + "](https://example.org/" + word() + ") ";
                else
                    prose += word() + " ";
            }
            text += prose + "\n";
        }
    }
    return QByteArray::fromStdString(text);
}

// CPU time of `pid` and every process below it, in milliseconds.
double treeCpuMs(qint64 pid)
{
    QHash<qint64, qint64> parents;
    QHash<qint64, double> ticks;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ... utime stime": the name may hold spaces.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        parents.insert(id, fields[1].toLongLong());
        ticks.insert(id, fields[11].toDouble() + fields[12].toDouble());
    }
    QList<qint64> tree{pid};
    double total = 0;
    for (qsizetype i = 0; i < tree.size(); ++i) {
        total += ticks.value(tree[i]);
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (it.value() == tree[i])
                tree.append(it.key());
    }
    return total * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Run {
    std::vector<double> paintedMs;
    double cpuMsPerKey = 0;
};

// Starts `program`, pinned to $VESKO_BENCH_CPUS when it is set.
void startPinned(QProcess& process, const QString& program, const QStringList& arguments)
{
    const QByteArray cpus = qgetenv("VESKO_BENCH_CPUS");
    if (cpus.isEmpty()) {
        process.start(program, arguments);
        return;
    }
    process.start(QStringLiteral("taskset"),
                  QStringList{QStringLiteral("-c"), QString::fromLatin1(cpus), program} + arguments);
}

std::vector<E2eXTypist::Key> letters()
{
    const QByteArray pangram = QByteArrayLiteral("thequickbrownfoxjumpsoverthelazydog");
    std::vector<E2eXTypist::Key> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back({i * kPeriodMs, pangram.at(i % pangram.size())});
    return keys;
}

// Types the letters into `window` while the program `pid` runs.
Run typeInto(unsigned long window, QRect area, qint64 pid)
{
    const double cpuBefore = treeCpuMs(pid);
    E2eXTypist typist(window, area);
    typist.start(letters(), kWatchMs);
    while (!typist.finished())
        QThread::msleep(20);
    const E2eXTypist::Result& result = typist.result();
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    Run run;
    run.paintedMs = result.paintedAfterMs;
    run.cpuMsPerKey = (treeCpuMs(pid) - cpuBefore) / kKeys;
    return run;
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

Run runOurs(const QString& notePath)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    QDir().mkpath(dir.filePath(QStringLiteral("documents")));
    const QString done = dir.filePath(QStringLiteral("done"));
    QProcess process;
    process.setProcessEnvironment(
        mirt::bench::programEnvironment(dir, QStringLiteral(VESKO_BUILD_CORE_DIR)));
    process.setProcessChannelMode(QProcess::MergedChannels);
    startPinned(process, QStringLiteral(MIRT_E2E_PROGRAM),
                QStringList{QStringLiteral("--stage"), QStringLiteral("typing_figures"), notePath,
                            done});
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && !output.contains("E2E-REPORT area ") &&
           clock.elapsed() < 600000) {
        process.waitForReadyRead(50);
        output += process.readAll();
    }
    const QJsonArray area = mirt::bench::stageReport(output, "area").toArray();
    const unsigned long window = mirt::bench::stageReport(output, "window").toString().toULong();
    if (area.size() != 4 || window == 0) {
        stop(process);
        throw std::runtime_error("the program's stage failed:\n" + output.toStdString());
    }
    const Run run = typeInto(window,
                             QRect(area[0].toInt(), area[1].toInt(), area[2].toInt(),
                                   area[3].toInt()),
                             process.processId());
    QFile(done).open(QIODevice::WriteOnly);
    process.waitForFinished(10000);
    stop(process);
    return run;
}

// Waits until `pid` has used no CPU for a second: the note is loaded and drawn.
void waitUntilIdle(qint64 pid, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    double last = treeCpuMs(pid);
    while (clock.elapsed() < timeoutMs) {
        QThread::msleep(1000);
        const double now = treeCpuMs(pid);
        if (now - last < 20)
            return;
        last = now;
    }
}

// Kate goes into the background of its own (a second process shows the window), so its window is
// found by its class and the process by the window.
Run runKate(const QString& notePath)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    QProcess process;
    process.setProcessEnvironment(
        mirt::bench::programEnvironment(dir, QStringLiteral(VESKO_BUILD_CORE_DIR)));
    process.setProcessChannelMode(QProcess::MergedChannels);
    startPinned(process, QStringLiteral("kate"),
                QStringList{QStringLiteral("--new"), QStringLiteral("--block"), notePath});
    QElapsedTimer clock;
    clock.start();
    mirt::bench::TopLevel shown;
    while ((shown.window == 0 || shown.pid == 0) && clock.elapsed() < 120000) {
        QThread::msleep(200);
        shown = mirt::bench::topLevelOfClass("kate");
    }
    const auto end = [&] {
        if (shown.pid > 0)
            ::kill(pid_t(shown.pid), SIGTERM);
        stop(process);
        // The next run must not find this window.
        QElapsedTimer gone;
        gone.start();
        while (mirt::bench::topLevelOfClass("kate").window != 0 && gone.elapsed() < 10000) {
            QThread::msleep(100);
            if (gone.elapsed() > 5000 && shown.pid > 0)
                ::kill(pid_t(shown.pid), SIGKILL);
        }
    };
    if (shown.window == 0 || shown.pid == 0) {
        const QByteArray output = process.readAll();
        end();
        throw std::runtime_error("kate showed no window:\n" + output.toStdString());
    }
    waitUntilIdle(shown.pid, 300000);
    if (!mirt::bench::pressChords(shown.window,
                                  {QStringLiteral("Ctrl+Home"), QStringLiteral("Down"),
                                   QStringLiteral("Down"), QStringLiteral("End"),
                                   QStringLiteral("space")})) {
        end();
        throw std::runtime_error("the X server has no keys for moving the caret");
    }
    waitUntilIdle(shown.pid, 60000);
    const Run run = typeInto(shown.window, mirt::bench::windowArea(shown.window), shown.pid);
    end();
    return run;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(std::ceil(fraction * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

void report(benchmark::State& state, const char* name, const std::vector<Run>& runs)
{
    std::vector<double> painted;
    double cpu = 0;
    int unpainted = 0;
    for (const Run& run : runs) {
        for (const double ms : run.paintedMs) {
            unpainted += ms < 0 ? 1 : 0;
            painted.push_back(ms < 0 ? kWatchMs : ms);
        }
        cpu += run.cpuMsPerKey / double(runs.size());
    }
    const std::string prefix(name);
    state.counters[prefix + "_p50_ms"] = percentile(painted, 0.50);
    state.counters[prefix + "_p95_ms"] = percentile(painted, 0.95);
    state.counters[prefix + "_cpu_ms_per_key"] = cpu;
    state.counters[prefix + "_unpainted"] = unpainted;
}

void BM_TypingBesideKate(benchmark::State& state)
{
    const auto bytes = std::size_t(state.range(0)) * 1000;
    QTemporaryDir dir;
    const QString notePath = dir.filePath(QStringLiteral("note.md"));
    QFile note(notePath);
    if (!note.open(QIODevice::WriteOnly) || note.write(noteText(bytes)) < 0) {
        state.SkipWithError("the note cannot be written");
        return;
    }
    note.close();
    if (!E2eXTypist::available()) {
        state.SkipWithError("no X server with XTEST: run under xvfb-run");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("kate")).isEmpty()) {
        state.SkipWithError("kate is not installed: run bench/window_typing/setup.sh");
        return;
    }
    std::vector<Run> ours;
    std::vector<Run> kate;
    try {
        for (auto _ : state) {
            for (int round = 0; round < 2; ++round) {
                ours.push_back(runOurs(notePath));
                kate.push_back(runKate(notePath));
            }
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    report(state, "ours", ours);
    report(state, "kate", kate);
    state.counters["note_kb"] = double(bytes) / 1000.0;
}

} // namespace

BENCHMARK(BM_TypingBesideKate)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
