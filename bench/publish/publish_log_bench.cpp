// The publish log viewer on a 100,000-line log of mixed levels, each step beside QPlainTextEdit
// doing the same on the same file in this process: opening (read, filter, set, first paint), a
// poll that adds 50 lines (apply and repaint), a level toggle and a jump to the end.
// Target: the poll within a 16 ms frame and no slower than the reference.
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "publish/logs/publish_log_document.h"
#include "publish/logs/publish_log_editing_controller.h"
#include "publish/logs/publish_log_editor.h"
#include "publish/logs/publish_log_file_reader.h"
#include "publish/logs/publish_log_level.h"
#include "publish/logs/publish_log_level_filter_repository.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace mirt::publish;

namespace {

// Counts log entries, not lines of text: logLines() adds an indented continuation line for each
// multiple of 97. Entries 0 to 99,999 hold 1,031 such multiples, so the file starts with 101,031
// lines.
constexpr int kLogLines = 100000;
constexpr int kPollLines = 50;
constexpr QSize kViewSize(1000, 700);

// Builds the text for entries first to first + count - 1. Level and continuation depend only on
// the entry's number, so a log grown in pieces has the same bytes as one written in a single call.
QByteArray logLines(int first, int count)
{
    // INFO fills three of the six places, so switching that level off affects half of the entries.
    static const char* levels[] = {"INFO", "DEBUG", "INFO", "WARN", "INFO", "ERROR"};
    QByteArray text;
    for (int i = first; i < first + count; ++i) {
        text += "2026-12-16T10:00:00.000+00:00 " + QByteArray(levels[i % 6]) +
                " GET /notes/page-" + QByteArray::number(i) + ".html 200 in 3 ms\n";
        // At most one multiple of 97 falls into a poll of 50 entries, so a poll adds 50 or 51
        // lines. The first one covers 100,000 to 100,049 and holds 100,007 = 97 x 1,031, which
        // makes 51.
        if (i % 97 == 0)
            text += "    at render (site_renderer.cpp:120)\n";
    }
    return text;
}

// A log file in a private folder, grown by each poll.
struct LogFile {
    LogFile()
    {
        path = dir.filePath(QStringLiteral("preview.log"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(logLines(0, kLogLines));
    }
    // Appends the next 50 entries and also returns them, because the QPlainTextEdit twin is handed
    // the bytes while the viewer has to read them from the file. The local QFile closes on return,
    // so the lines are in the file before the caller polls.
    QByteArray grow()
    {
        const QByteArray lines = logLines(next, kPollLines);
        next += kPollLines;
        QFile file(path);
        file.open(QIODevice::Append);
        file.write(lines);
        return lines;
    }
    // The folder is removed with this object, so a LogFile has to outlive the viewer reading from
    // it. The benchmarks declare it first for that reason.
    QTemporaryDir dir;
    QString path;
    // Number of the next entry to write. It starts where the constructor's entries end, so the
    // level and continuation patterns run on without a break.
    int next = kLogLines;
};

// Reads on the calling thread, so that a read completes inside the benchmark's iteration.
class SameThreadReader final : public PublishLogFileReader {
public:
    // There is no co_await in the body, so the file has been read by the time the caller gets the
    // task back. The request is taken by value and lives in the coroutine's own frame.
    QCoro::Task<PublishLogReadResult> read(PublishLogReadRequest request) override
    {
        co_return readNow(request);
    }
};

struct ViewerUnderTest {
    explicit ViewerUnderTest(const QString& path)
    {
        // Called before the editor is built, since several viewers are made in one process and one
        // benchmark toggles the level filter.
        PublishLogLevelFilterRepository::resetCache();
        PublishLogEditor::Options options;
        options.initialLogPath = path;
        PublishLogEditor::Services services;
        services.reader = std::make_shared<SameThreadReader>();
        // No poll timer runs: the benchmark polls itself.
        services.timers = [](std::chrono::milliseconds, bool, std::function<void()>) {
            return std::unique_ptr<PublishLogTimer>(new IdleTimer);
        };
        editor = std::make_unique<PublishLogEditor>(std::move(options), std::move(services));
        editor->resize(kViewSize);
        editor->show();
        frame = QImage(kViewSize, QImage::Format_ARGB32_Premultiplied);
    }
    // Brings the field up to date first, then draws its viewport into the image, so a step's
    // figure covers the drawing and not only the change of state.
    void paint()
    {
        editor->codeEditor()->field()->flushFrame();
        editor->codeEditor()->field()->viewport()->render(&frame);
    }
    struct IdleTimer final : PublishLogTimer {
        void start() override {}
        void stop() override {}
        // Stays false even after start(), because this timer never fires.
        [[nodiscard]] bool isActive() const override { return false; }
    };
    std::unique_ptr<PublishLogEditor> editor;
    QImage frame;
};

struct ReferenceUnderTest {
    ReferenceUnderTest()
    {
        QFont font(QStringLiteral("Source Code Pro"));
        font.setPixelSize(12);
        edit.setFont(font);
        edit.setReadOnly(true);
        // Without wrapping, each log line stays one row, so the reference spends no time on
        // breaking lines at the view's width.
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(kViewSize);
        edit.show();
        frame = QImage(kViewSize, QImage::Format_ARGB32_Premultiplied);
    }
    void paint()
    {
        // No event loop runs inside the timed loops, so updates the edit has posted to itself are
        // delivered here, before the drawing.
        QCoreApplication::sendPostedEvents();
        edit.viewport()->render(&frame);
    }
    QPlainTextEdit edit;
    QImage frame;
};

// Uses the same readNow() as SameThreadReader, so both sides pay the same price for reading the
// file.
QStringList readAllLines(const QString& path)
{
    PublishLogReadRequest request;
    request.path = path;
    return PublishLogFileReader::readNow(request).lines;
}

void BM_LogViewer_Open(benchmark::State& state)
{
    LogFile file;
    for (auto _ : state) {
        // The viewer is built, shown and destroyed inside the loop body, so all of that counts
        // towards opening. Only writing the log file stays outside.
        ViewerUnderTest viewer(file.path);
        (void)viewer.editor->reloadFromDisk();
        viewer.paint();
        benchmark::DoNotOptimize(viewer.editor->editController().lineCount());
    }
}

void BM_QPlainTextEdit_Open(benchmark::State& state)
{
    LogFile file;
    for (auto _ : state) {
        ReferenceUnderTest reference;
        const QStringList lines = readAllLines(file.path);
        // All levels are enabled, yet the lines still pass through filterLines(), so that opening
        // includes a filter step here too.
        reference.edit.setPlainText(PublishLogLevels::filterLines(lines, PublishLogLevels::all()).join(u'\n'));
        reference.paint();
        benchmark::DoNotOptimize(reference.edit.blockCount());
    }
}

void BM_LogViewer_Poll50(benchmark::State& state)
{
    LogFile file;
    ViewerUnderTest viewer(file.path);
    (void)viewer.editor->reloadFromDisk();
    viewer.paint();
    for (auto _ : state) {
        // Writing the new lines is the logging program's work and not the viewer's, so the clock
        // stands still while the file grows.
        state.PauseTiming();
        file.grow();
        state.ResumeTiming();
        (void)viewer.editor->refresh();
        viewer.paint();
    }
    state.counters["lines"] = viewer.editor->editController().lineCount();
}

void BM_QPlainTextEdit_Poll50(benchmark::State& state)
{
    LogFile file;
    ReferenceUnderTest reference;
    reference.edit.setPlainText(readAllLines(file.path).join(u'\n'));
    reference.paint();
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray added = file.grow();
        state.ResumeTiming();
        // The reference is handed the new text: it reads nothing.
        QString text = QString::fromUtf8(added);
        // appendPlainText() starts a new paragraph by itself. With the last newline kept, each
        // poll would leave an empty block at the end.
        text.chop(1);
        reference.edit.appendPlainText(text);
        reference.paint();
    }
    state.counters["lines"] = reference.edit.blockCount();
}

void BM_LogViewer_LevelToggle(benchmark::State& state)
{
    LogFile file;
    ViewerUnderTest viewer(file.path);
    (void)viewer.editor->reloadFromDisk();
    viewer.paint();
    for (auto _ : state) {
        // Each pass flips the level once, so hiding and showing take turns. The even count of 10
        // passes weighs both directions equally in the mean.
        viewer.editor->toggleLogLevelFilter(PublishLogLevel::info);
        viewer.paint();
    }
}

void BM_QPlainTextEdit_LevelToggle(benchmark::State& state)
{
    LogFile file;
    // Read once before the loop: a toggle filters lines already in memory and sets the whole
    // document again, with no file access in the figure.
    const QStringList lines = readAllLines(file.path);
    ReferenceUnderTest reference;
    reference.edit.setPlainText(lines.join(u'\n'));
    reference.paint();
    PublishLogLevelSet enabled = PublishLogLevels::all();
    for (auto _ : state) {
        if (enabled.contains(PublishLogLevel::info))
            enabled.removeAll(PublishLogLevel::info);
        else
            enabled = PublishLogLevels::all();
        reference.edit.setPlainText(PublishLogLevels::filterLines(lines, enabled).join(u'\n'));
        reference.paint();
    }
}

void BM_LogViewer_JumpToEnd(benchmark::State& state)
{
    LogFile file;
    ViewerUnderTest viewer(file.path);
    (void)viewer.editor->reloadFromDisk();
    viewer.paint();
    mirt::engine::CodeField* field = viewer.editor->codeEditor()->field();
    bool toEnd = true;
    for (auto _ : state) {
        // The layout is brought up to date before its extent is asked for. If there is no extent,
        // value_or(0) turns the jump into one to the top.
        field->layout().ensureLayout();
        field->scroller().jumpVertical(toEnd ? field->layout().maxVerticalScrollExtent().value_or(0)
                                             : 0);
        // Alternating makes each pass a real move. A second jump to the end in a row would have
        // nothing to scroll.
        toEnd = !toEnd;
        viewer.paint();
    }
}

void BM_QPlainTextEdit_JumpToEnd(benchmark::State& state)
{
    LogFile file;
    ReferenceUnderTest reference;
    reference.edit.setPlainText(readAllLines(file.path).join(u'\n'));
    reference.paint();
    QScrollBar* bar = reference.edit.verticalScrollBar();
    bool toEnd = true;
    for (auto _ : state) {
        bar->setValue(toEnd ? bar->maximum() : 0);
        toEnd = !toEnd;
        reference.paint();
    }
}

} // namespace

BENCHMARK(BM_LogViewer_Open)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QPlainTextEdit_Open)->Unit(benchmark::kMillisecond)->Iterations(5);
// The fixed count matters here because each pass lengthens the log. Both twins add 5,000 entries
// in 100 passes, whereas automatic counts would let the faster one run on a longer log.
BENCHMARK(BM_LogViewer_Poll50)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_QPlainTextEdit_Poll50)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_LogViewer_LevelToggle)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_QPlainTextEdit_LevelToggle)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LogViewer_JumpToEnd)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_QPlainTextEdit_JumpToEnd)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform when it is constructed. A
    // value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argv first, so the check for unrecognized arguments below
    // doesn't trip over them.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
