// The real program's start-up and memory, each printed beside the same measure on an empty
// documents root:
//   BM_StartupToHome/notes:0 and /notes:10000 — from starting the process to the home screen
//   showing the note list's first page (manual time: the child's start as this program sees it);
//   BM_Memory/with:0 (the empty home) and /with:1 (one note, the live preview open) — the main
//   process's resident set (rss_MB) and the proportional set of it and the web engine's helper
//   processes together (pss_total_MB).
// Each run is a later start on a private home (a first start, with its consent and schema
// set-up, runs before timing); a run ends once its figures are reported. The window needs a display for the preview:
//   xvfb-run -a -s "-screen 0 1440x900x24" build/release/bench/startup/startup_bench
// VESKO_BENCH_NOTES changes the 10,000.

#include "store/notes_store.h"

#include "../program_environment.h"
#include "../stage_report.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int noteCount()
{
    const char* text = std::getenv("VESKO_BENCH_NOTES");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 10'000;
}

// One user's machine: settings, caches and the documents root under a temporary folder.
class BenchHome {
public:
    explicit BenchHome(int notes)
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        QDir().mkpath(path("home"));
        QDir().mkpath(path("documents"));
        if (notes > 0)
            seed(notes);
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
    // Notes of about 1 KB with a heading, a list and a few tags, written through the store the
    // core opens, in batches of one transaction each.
    void seed(int notes)
    {
        vesko::store::NotesStoreOptions options;
        options.durableCommits = false;
        vesko::store::NotesStore store(path("documents").toStdString(), options);
        const std::string space = store.spaceCreate("Work");
        std::mt19937 rng(11);
        const std::vector<std::string> words{"river", "ferry", "ledger", "garden", "signal",
                                             "paper", "harbour", "lantern", "orbit", "茶叶",
                                             "会议", "记录"};
        std::vector<vesko::store::NoteCreateIn> batch;
        for (int i = 0; i < notes; ++i) {
            vesko::store::NoteCreateIn note;
            std::string text = "# Note " + std::to_string(i) + "\n\n";
            while (text.size() < 1024) {
                text += words[rng() % words.size()];
                text += rng() % 9 == 0 ? "\n- " : " ";
            }
            note.content = std::move(text);
            note.tags = {"area/" + std::to_string(i % 12), "kind/" + std::to_string(i % 5)};
            if (i % 4 == 0)
                note.spaceId = space;
            note.deviceName = "bench";
            batch.push_back(std::move(note));
            if (batch.size() == 2000 || i + 1 == notes) {
                (void)store.noteCreateMany(batch);
                batch.clear();
            }
        }
    }

    QTemporaryDir m_dir;
};

struct StageRun {
    double secondsToHome = 0;
    double rssMb = 0;
    double pssTotalMb = 0;
};

// Runs the program once on `home` as the figures stage; throws with its output on failure.
StageRun runStage(const BenchHome& home, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.setWorkingDirectory(home.path("home"));
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(MIRT_E2E_PROGRAM),
                  QStringList{QStringLiteral("--stage"), QStringLiteral("startup_figures")} +
                      arguments);
    QByteArray output;
    StageRun run;
    // The figures are in once the stage reported its process count (its last report); closing
    // the window is not measured, so the program is ended there (its notes are saved by then).
    bool measured = false;
    while (process.state() != QProcess::NotRunning && !measured && clock.elapsed() < 180000) {
        process.waitForReadyRead(50);
        output += process.readAll();
        if (run.secondsToHome == 0 && output.contains("E2E-REPORT home "))
            run.secondsToHome = double(clock.nsecsElapsed()) / 1e9;
        measured = output.contains("E2E-REPORT processes ");
    }
    process.kill();
    process.waitForFinished();
    output += process.readAll();
    if (!measured || run.secondsToHome == 0)
        throw std::runtime_error("the program's stage failed:\n" + output.toStdString());
    run.rssMb = mirt::bench::stageReport(output, "rss_kb").toDouble() / 1024.0;
    run.pssTotalMb = mirt::bench::stageReport(output, "pss_total_kb").toDouble() / 1024.0;
    return run;
}

void BM_StartupToHome(benchmark::State& state)
{
    const int notes = int(state.range(0));
    std::unique_ptr<BenchHome> home;
    try {
        home = std::make_unique<BenchHome>(notes);
        const QStringList arguments{QStringLiteral("home"),
                                    notes > 0 ? QStringLiteral("notes") : QString()};
        (void)runStage(*home, arguments); // the first start
        for (auto _ : state) {
            const StageRun run = runStage(*home, arguments);
            state.SetIterationTime(run.secondsToHome);
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
    state.counters["notes"] = notes;
}

void BM_Memory(benchmark::State& state)
{
    const bool withNote = state.range(0) != 0;
    double rss = 0;
    double pss = 0;
    try {
        const QStringList arguments{withNote ? QStringLiteral("preview") : QStringLiteral("home")};
        for (auto _ : state) {
            // A fresh home each time, so there is exactly one note.
            state.PauseTiming();
            BenchHome home(0);
            (void)runStage(home, {QStringLiteral("home")}); // the first start
            state.ResumeTiming();
            const StageRun run = runStage(home, arguments);
            rss += run.rssMb;
            pss += run.pssTotalMb;
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
    state.counters["rss_MB"] = benchmark::Counter(rss, benchmark::Counter::kAvgIterations);
    state.counters["pss_total_MB"] = benchmark::Counter(pss, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_StartupToHome)
    ->ArgName("notes")
    ->Arg(0)
    ->Arg(noteCount())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_Memory)->ArgName("with")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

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
