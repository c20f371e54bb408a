// The memory of the real window with one note and its live preview open, beside the same window
// with the note open and the preview closed, in one run:
//   BM_PreviewMemory — pss_preview_MB and pss_note_MB are the proportional sets of the program
//   and all its web engine helper processes summed (shared pages counted once), ratio their
//   quotient; target_MB is the ceiling the preview's window is held to. pss_hidden_MB is the
//   window after the preview was shown and then closed for longer than the pool's discard delay
//   (the run waits that long), hidden_ratio its quotient with the never-opened window, reopen_ms
//   the time the preview then takes to show the note again. uss_* are the pages private to the
//   program's processes, which other programs mapping the same libraries do not move.
// Each iteration starts the program four times on a fresh private home: a first start (consent,
// schema), then the note without and with the preview, then with the preview shown and closed.
// The window needs a display:
//   xvfb-run -a -s "-screen 0 1440x900x24" build/release/bench/preview/preview_memory_bench
// VESKO_BENCH_VERBOSE=1 prints each process's share.

#include "../program_environment.h"
#include "../stage_report.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// 0.8 of the 324 MB the window took before its web engine was tuned.
constexpr double kTargetMb = 0.8 * 324.0;

class BenchHome {
public:
    BenchHome()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        QDir().mkpath(path("home"));
        QDir().mkpath(path("documents"));
    }

    [[nodiscard]] QString path(const char* relative) const
    {
        return m_dir.filePath(QString::fromLatin1(relative));
    }

    [[nodiscard]] QProcessEnvironment environment() const
    {
        return mirt::bench::programEnvironment(m_dir, QStringLiteral(VESKO_BUILD_CORE_DIR));
    }

private:
    QTemporaryDir m_dir;
};

struct StageFigures {
    double pssMb = 0;
    double ussMb = 0;
    double reopenMs = 0;
};

// Runs the program's figures stage in `mode` on `home`. Throws with the program's output when it
// fails.
StageFigures runStage(const BenchHome& home, const QString& mode)
{
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.setWorkingDirectory(home.path("home"));
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(MIRT_E2E_PROGRAM),
                  {QStringLiteral("--stage"), QStringLiteral("startup_figures"), mode});
    QByteArray output;
    // The process count is the stage's last report; the program is ended there, its note saved.
    bool measured = false;
    while (process.state() != QProcess::NotRunning && !measured && clock.elapsed() < 180000) {
        process.waitForReadyRead(50);
        output += process.readAll();
        measured = output.contains("E2E-REPORT processes ");
    }
    process.kill();
    process.waitForFinished();
    output += process.readAll();
    if (!measured)
        throw std::runtime_error("the program's stage failed:\n" + output.toStdString());
    if (std::getenv("VESKO_BENCH_VERBOSE") != nullptr) {
        const QJsonObject parts = mirt::bench::stageReport(output, "pss_by_process_kb").toObject();
        for (auto it = parts.begin(); it != parts.end(); ++it)
            std::printf("  %-8s %-28s %8.1f MB\n", qPrintable(mode), qPrintable(it.key()),
                        it.value().toDouble() / 1024.0);
    }
    return {mirt::bench::stageReport(output, "pss_total_kb").toDouble() / 1024.0,
            mirt::bench::stageReport(output, "uss_total_kb").toDouble() / 1024.0,
            mirt::bench::stageReport(output, "reopen_ms").toDouble()};
}

void BM_PreviewMemory(benchmark::State& state)
{
    StageFigures preview;
    StageFigures note;
    StageFigures hidden;
    const auto add = [](StageFigures& sum, const StageFigures& run) {
        sum.pssMb += run.pssMb;
        sum.ussMb += run.ussMb;
        sum.reopenMs += run.reopenMs;
    };
    try {
        for (auto _ : state) {
            BenchHome home;
            (void)runStage(home, QStringLiteral("home")); // the first start
            add(note, runStage(home, QStringLiteral("note")));
            add(preview, runStage(home, QStringLiteral("preview")));
            add(hidden, runStage(home, QStringLiteral("preview_hidden")));
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const double runs = double(state.iterations());
    state.counters["pss_preview_MB"] = preview.pssMb / runs;
    state.counters["pss_note_MB"] = note.pssMb / runs;
    state.counters["pss_hidden_MB"] = hidden.pssMb / runs;
    state.counters["uss_note_MB"] = note.ussMb / runs;
    state.counters["uss_hidden_MB"] = hidden.ussMb / runs;
    state.counters["reopen_ms"] = hidden.reopenMs / runs;
    state.counters["ratio"] = note.pssMb > 0 ? preview.pssMb / note.pssMb : 0;
    state.counters["hidden_ratio"] = note.pssMb > 0 ? hidden.pssMb / note.pssMb : 0;
    state.counters["target_MB"] = kTargetMb;
    std::printf("preview open: %.1f MB, preview closed: %.1f MB, ratio %.2f, target <= %.1f MB\n",
                preview.pssMb / runs, note.pssMb / runs,
                note.pssMb > 0 ? preview.pssMb / note.pssMb : 0, kTargetMb);
    std::printf("preview shown, then hidden past the delay: %.1f MB (%.2f of never opened; "
                "private pages %.1f MB against %.1f MB); shown again in %.0f ms\n",
                hidden.pssMb / runs, note.pssMb > 0 ? hidden.pssMb / note.pssMb : 0,
                hidden.ussMb / runs, note.ussMb / runs, hidden.reopenMs / runs);
}

} // namespace

BENCHMARK(BM_PreviewMemory)->Unit(benchmark::kSecond)->Iterations(2);

int main(int argc, char** argv)
{
    // QProcess wants an application object on this thread.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
