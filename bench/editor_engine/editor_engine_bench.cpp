// The engine's hot paths on two 1 MB texts (20,000 short lines, 100 long lines), each printed
// beside a reference doing the same work on the same text in this process.
#include "editor_engine/model/code_chunk_controller.h"
#include "editor_engine/model/code_find_controller.h"
#include "editor_engine/model/code_find_search.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/code_line_extension.h"
#include "editor_engine/model/default_code_chunk_analyzer.h"
#include "editor_engine/model/line_height_cache.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace mirt::engine;

namespace {

// One line of code-like text with five occurrences of "the" and brackets on it.
QString snippet(int n)
{
    // The number is padded with zeros to five digits, so for 0 to 99,999 each snippet has the same
    // 60 characters, and lines built from it don't grow with their index: 7 gives the_00007. Its
    // own brackets close again, so a snippet never changes the bracket depth of what follows.
    return QStringLiteral("    if (the_%1[i] == the) { return the(the + x); } // the")
        .arg(n, 5, 10, QLatin1Char('0'));
}

// About 1 MB with five "the" on every line of 50 characters and bracket blocks over lines:
// 20,000 lines in blocks of four, or 100 lines of 10,000 characters opening and closing a
// block in turn. "needle" appears ten times.
QString makeText(bool longLines)
{
    QStringList lines;
    const int lineCount = longLines ? 100 : 20000;
    for (int line = 0; line < lineCount; ++line) {
        QString text;
        if (longLines) {
            // Even lines end in an open brace and the odd line after each closes it, so the 100
            // lines form 50 blocks of two lines. The brace pieces contain no "the", which leaves
            // the number of matches at 180 * 5 on every line.
            if (line % 2 == 1)
                text += QStringLiteral("} ");
            for (int part = 0; part < 180; ++part)
                text += snippet(line * 180 + part);
            if (line % 2 == 0)
                text += QStringLiteral(" {");
        } else if (line % 4 == 0) {
            text = QStringLiteral("  the_block_%1(the, the, the, the) {").arg(line);
        } else if (line % 4 == 3) {
            text = QStringLiteral("  } // the the the the the");
        } else {
            text = snippet(line);
        }
        if (line % (lineCount / 10) == 5)
            text += QStringLiteral(" needle");
        lines.append(text);
    }
    return lines.join(u'\n');
}

const QString& text(int kind)
{
    // Both texts are built on the first call, whichever kind it asks for. The benchmarks therefore
    // call this before their timed loop. The strings live until the program ends, so callers may
    // hold the returned reference.
    static const QString shortLines = makeText(false);
    static const QString longLines = makeText(true);
    return kind == 0 ? shortLines : longLines;
}

const char* kindName(int kind)
{
    return kind == 0 ? "20k lines" : "100 long lines";
}

// An editing controller with what an editor view hangs on it: the fold controller, a closed
// find controller and the line height cache reconciled on every change of the lines.
struct EngineEditor {
    // The fold and find controllers are built on the controller, so it has to be declared before
    // them: members are built in order of declaration and destroyed in reverse.
    explicit EngineEditor(const QString& initial)
        : controller(CodeLineExtension::codeLines(initial)),
          chunks(std::make_unique<CodeChunkController>(controller)),
          find(CodeFindController::create(controller))
    {
        // The cache starts with one entry count taken from the initial lines, so the first
        // reconcile has a state that matches the previous lines it is given.
        heights.resetAll(controller.codeLines().length(), 20, 800);
        listener = makeListener([this] {
            // Only a change of the lines reaches the cache; a change of the selection alone leaves
            // the lines equal and stops here. The closure holds this, so the editor must stay at
            // its address while the controller can call it.
            const auto& previous = controller.preValue();
            if (previous && !(previous->codeLines == controller.codeLines()))
                heights.reconcile(previous->codeLines, controller.codeLines());
        });
        controller.addListener(listener);
        // Undo history starts empty, so the first timed edit works under the same conditions as a
        // freshly opened text.
        controller.clearHistory();
    }

    CodeLineEditingControllerImpl controller;
    std::unique_ptr<CodeChunkController> chunks;
    std::unique_ptr<CodeFindController> find;
    LineHeightCache heights;
    Listener listener;
};

struct ReferenceEditor {
    explicit ReferenceEditor(const QString& initial)
    {
        // The text goes in first, as setPlainText resets the undo history. Undo stays enabled so
        // that the document pays for recording its edits, and because several benchmarks restore
        // the text with it.
        document.setPlainText(initial);
        document.setUndoRedoEnabled(true);
    }
    QTextCursor cursorAt(int line, int column)
    {
        QTextCursor cursor(document.findBlockByNumber(line));
        // A QTextCursor position counts from the start of the document, so the column is added to
        // the block's own start: column 3 of a block starting at 1000 is 1003. The column must lie
        // within the line, or the cursor lands in a later block.
        cursor.setPosition(cursor.block().position() + column);
        return cursor;
    }
    QTextDocument document;
};

int middleLine(int kind)
{
    return kind == 0 ? 10000 : 50;
}

// Types one character by handing the controller the line's whole new text with the caret behind
// the letter: "abcd" at column 2 becomes "abxcd" with the caret at 3. Building that string is part
// of the timed work, so on the long text it includes copying a line of over 10,000 characters.
void typeAt(CodeLineEditingController& controller, int line, int column)
{
    const QString current = controller.codeLines()[line].text();
    controller.setSelection(CodeLineSelection::fromPosition({line, column}));
    controller.edit({current.left(column) + u'x' + current.mid(column),
                     TextSelection::collapsed(column + 1), TextRange::empty()});
}

void Engine_TypeMiddle(benchmark::State& state)
{
    EngineEditor editor(text(int(state.range(0))));
    const int line = middleLine(int(state.range(0)));
    const int column = int(editor.controller.codeLines()[line].text().size() / 2);
    // A copy of the text and selection from before the loop. Putting it back untimed after each
    // pass makes every pass type into the same line at the same length, instead of one that grows.
    const CodeLineEditingValue start = editor.controller.value();
    for (auto _ : state) {
        typeAt(editor.controller, line, column);
        state.PauseTiming();
        editor.controller.setValue(start);
        state.ResumeTiming();
    }
}

void Reference_TypeMiddle(benchmark::State& state)
{
    ReferenceEditor editor(text(int(state.range(0))));
    const int line = middleLine(int(state.range(0)));
    // QTextBlock::length() counts the block separator, so the column can be one past the engine's:
    // 40 / 2 = 20 against 39 / 2 = 19 on the short text. Both are inside the line.
    const int column = editor.document.findBlockByNumber(line).length() / 2;
    for (auto _ : state) {
        QTextCursor cursor = editor.cursorAt(line, column);
        cursor.insertText(QStringLiteral("x"));
        state.PauseTiming();
        cursor.deletePreviousChar();
        // Both the insertion and its removal are recorded for undo; dropping them keeps the
        // history from growing with the number of iterations.
        editor.document.clearUndoRedoStacks();
        state.ResumeTiming();
    }
}

void Engine_TypeEnd(benchmark::State& state)
{
    EngineEditor editor(text(int(state.range(0))));
    // The last line is the closing line of a block in both texts: 19999 leaves 3 when divided by
    // 4, and 99 is odd.
    const int line = editor.controller.codeLines().length() - 1;
    const int column = int(editor.controller.codeLines()[line].text().size());
    const CodeLineEditingValue start = editor.controller.value();
    for (auto _ : state) {
        typeAt(editor.controller, line, column);
        state.PauseTiming();
        editor.controller.setValue(start);
        state.ResumeTiming();
    }
}

void Reference_TypeEnd(benchmark::State& state)
{
    ReferenceEditor editor(text(int(state.range(0))));
    for (auto _ : state) {
        QTextCursor cursor(&editor.document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("x"));
        state.PauseTiming();
        cursor.deletePreviousChar();
        editor.document.clearUndoRedoStacks();
        state.ResumeTiming();
    }
}

void Engine_Enter(benchmark::State& state)
{
    EngineEditor editor(text(int(state.range(0))));
    const int line = middleLine(int(state.range(0)));
    const int column = int(editor.controller.codeLines()[line].text().size() / 2);
    const CodeLineEditingValue start = editor.controller.value();
    for (auto _ : state) {
        // Placing the caret is timed here because the reference's timed part includes finding its
        // cursor as well.
        editor.controller.setSelection(CodeLineSelection::fromPosition({line, column}));
        editor.controller.applyNewLine();
        state.PauseTiming();
        editor.controller.setValue(start);
        state.ResumeTiming();
    }
}

void Reference_Enter(benchmark::State& state)
{
    ReferenceEditor editor(text(int(state.range(0))));
    const int line = middleLine(int(state.range(0)));
    const int column = editor.document.findBlockByNumber(line).length() / 2;
    for (auto _ : state) {
        QTextCursor cursor = editor.cursorAt(line, column);
        // Enter with the line's indentation carried over, as the engine does.
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("    "));
        state.PauseTiming();
        editor.document.undo();
        editor.document.clearUndoRedoStacks();
        state.ResumeTiming();
    }
}

void Engine_BackspaceJoin(benchmark::State& state)
{
    EngineEditor editor(text(int(state.range(0))));
    const int line = middleLine(int(state.range(0)));
    const CodeLineEditingValue start = editor.controller.value();
    for (auto _ : state) {
        // With the caret at column 0 there is nothing to delete on the line itself, so the
        // backspace removes the line break and joins the line to the one before. That needs a line
        // above 0.
        editor.controller.setSelection(CodeLineSelection::fromPosition({line, 0}));
        editor.controller.deleteBackward();
        state.PauseTiming();
        editor.controller.setValue(start);
        state.ResumeTiming();
    }
}

void Reference_BackspaceJoin(benchmark::State& state)
{
    ReferenceEditor editor(text(int(state.range(0))));
    const int line = middleLine(int(state.range(0)));
    for (auto _ : state) {
        QTextCursor cursor = editor.cursorAt(line, 0);
        // At column 0 the previous character is the block separator, so this merges two blocks.
        // Undo then splits them again, which a plain insertion of text would not do.
        cursor.deletePreviousChar();
        state.PauseTiming();
        editor.document.undo();
        editor.document.clearUndoRedoStacks();
        state.ResumeTiming();
    }
}

QString tenThousandLines()
{
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines.append(snippet(i));
    return lines.join(u'\n');
}

// Times paste, undo and redo as one figure. Pasting 10,000 lines inside a line adds 9,999 lines,
// since the first and last pasted lines join the two halves of the split one.
void Engine_Paste10kLinesUndoRedo(benchmark::State& state)
{
    EngineEditor editor(text(int(state.range(0))));
    const QString pasted = tenThousandLines();
    const int line = middleLine(int(state.range(0)));
    for (auto _ : state) {
        editor.controller.setSelection(CodeLineSelection::fromPosition({line, 3}));
        editor.controller.replaceSelection(pasted);
        editor.controller.undo();
        editor.controller.redo();
        state.PauseTiming();
        // The redo left the pasted lines in, so one more undo takes them out, which relies on the
        // paste being a single undo step. Clearing has to come after it, since it needs the
        // history, and drops the redo step that would keep the pasted text.
        editor.controller.undo();
        editor.controller.clearHistory();
        state.ResumeTiming();
    }
}

void Reference_Paste10kLinesUndoRedo(benchmark::State& state)
{
    ReferenceEditor editor(text(int(state.range(0))));
    const QString pasted = tenThousandLines();
    const int line = middleLine(int(state.range(0)));
    for (auto _ : state) {
        QTextCursor cursor = editor.cursorAt(line, 3);
        cursor.insertText(pasted);
        editor.document.undo();
        editor.document.redo();
        state.PauseTiming();
        editor.document.undo();
        editor.document.clearUndoRedoStacks();
        state.ResumeTiming();
    }
}

void Engine_SetText(benchmark::State& state)
{
    // The braces matter: with parentheses around QString() this would declare a function instead
    // of an editor.
    EngineEditor editor{QString()};
    const QString& whole = text(int(state.range(0)));
    for (auto _ : state) {
        editor.controller.setText(whole);
        state.PauseTiming();
        // Emptying the text untimed makes each timed call fill an empty editor, rather than
        // replace a text equal to the new one.
        editor.controller.setText(QString());
        editor.controller.clearHistory();
        state.ResumeTiming();
    }
}

void Reference_SetText(benchmark::State& state)
{
    QTextDocument document;
    const QString& whole = text(int(state.range(0)));
    for (auto _ : state) {
        document.setPlainText(whole);
        state.PauseTiming();
        document.setPlainText(QString());
        state.ResumeTiming();
    }
}

void findWith(benchmark::State& state, const QString& pattern)
{
    const CodeLines lines = CodeLineExtension::codeLines(text(int(state.range(0))));
    qsizetype matches = 0;
    for (auto _ : state) {
        const auto result = CodeFindSearch::run(lines, CodeLineSelection::zero(), {pattern});
        // A search without a result counts as zero matches. The counter shows the last pass's
        // count, to be held against the reference's: the two times compare only if both found the
        // same.
        matches = result ? result->matches.size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["matches"] = double(matches);
}

void referenceFindWith(benchmark::State& state, const QString& pattern)
{
    QTextDocument document;
    document.setPlainText(text(int(state.range(0))));
    qsizetype matches = 0;
    for (auto _ : state) {
        matches = 0;
        QTextCursor cursor(&document);
        // find() returns a cursor with the match selected, and a search from a cursor with a
        // selection goes on behind it, so each match is counted once. A null cursor means no
        // further match and ends the loop.
        while (!(cursor = document.find(pattern, cursor)).isNull())
            ++matches;
    }
    state.counters["matches"] = double(matches);
}

void Engine_FindRare(benchmark::State& state)
{
    findWith(state, QStringLiteral("needle"));
}

void Reference_FindRare(benchmark::State& state)
{
    referenceFindWith(state, QStringLiteral("needle"));
}

void Engine_FindCommon(benchmark::State& state)
{
    findWith(state, QStringLiteral("the"));
}

void Reference_FindCommon(benchmark::State& state)
{
    referenceFindWith(state, QStringLiteral("the"));
}

void Engine_BracketAnalysis(benchmark::State& state)
{
    const CodeLines lines = CodeLineExtension::codeLines(text(int(state.range(0))));
    const DefaultCodeChunkAnalyzer analyzer;
    qsizetype chunks = 0;
    for (auto _ : state) {
        const auto result = analyzer.run(lines);
        chunks = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["chunks"] = double(chunks);
}

// QTextDocument has no bracket analysis: the reference is one pass over the plain text that
// counts brackets, the least any analysis must do.
void Reference_BracketAnalysis(benchmark::State& state)
{
    const QString& whole = text(int(state.range(0)));
    for (auto _ : state) {
        int depth = 0;
        for (const QChar c : whole) {
            const char16_t u = c.unicode();
            // Each comparison counts as 0 or 1, so an opening bracket adds one, a closing one
            // subtracts one and other characters leave the depth alone. The result is kept from
            // the optimizer, which could otherwise drop the whole pass.
            depth += (u == u'(' || u == u'[' || u == u'{') - (u == u')' || u == u']' || u == u'}');
        }
        benchmark::DoNotOptimize(depth);
    }
}

// Registers an engine benchmark and its reference for both texts. RatioReporter pairs them by the
// name after the prefix, and its "us" columns rely on the microsecond unit set here, so a new pair
// needs both functions, the same suffix and the same arguments.
#define ENGINE_PAIR(name)                                                                          \
    BENCHMARK(Engine_##name)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);                      \
    BENCHMARK(Reference_##name)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)

ENGINE_PAIR(TypeMiddle);
ENGINE_PAIR(TypeEnd);
ENGINE_PAIR(Enter);
ENGINE_PAIR(BackspaceJoin);
ENGINE_PAIR(Paste10kLinesUndoRedo);
ENGINE_PAIR(SetText);
ENGINE_PAIR(FindRare);
ENGINE_PAIR(FindCommon);
ENGINE_PAIR(BracketAnalysis);

// Prints the usual table, then each engine figure beside its reference with their ratio. With
// repetitions the figure is the median (or the mean) of the repetitions, whether the
// repetitions themselves are reported or only their aggregates.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // The run name lacks the aggregate's suffix, so single repetitions and their median
            // and mean meet in one entry. An engine run and its reference arrive in separate
            // calls, so the entries are kept until Finalize.
            Figure& figure = m_figures[run.run_name.str()];
            if (run.run_type == Run::RT_Iteration) {
                figure.sum += run.GetAdjustedRealTime();
                ++figure.count;
            } else if (run.aggregate_unit == benchmark::kTime && run.aggregate_name == "median") {
                figure.median = run.GetAdjustedRealTime();
            } else if (run.aggregate_unit == benchmark::kTime && run.aggregate_name == "mean") {
                figure.mean = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %-15s %14s %14s %8s\n", "operation", "text", "engine us",
                    "reference us", "ratio");
        for (const auto& [name, figure] : m_figures) {
            // A row needs a measured time on both sides. A filter that runs only one of a pair
            // leaves the other out of the map, and the test for a positive reference also protects
            // the division.
            if (name.rfind("Engine_", 0) != 0 || figure.value() < 0)
                continue;
            // "Engine_" has 7 characters: "Engine_TypeMiddle/1" leaves "TypeMiddle/1", which finds
            // "Reference_TypeMiddle/1" and splits into the operation and text kind 1. Each engine
            // benchmark must have the kind as its first argument, as stoi throws on a name without
            // a number.
            const std::string rest = name.substr(7);
            const auto reference = m_figures.find("Reference_" + rest);
            if (reference == m_figures.end() || reference->second.value() <= 0)
                continue;
            const std::size_t slash = rest.find('/');
            const std::string operation = rest.substr(0, slash);
            const int kind = std::stoi(rest.substr(slash + 1));
            std::printf("%-28s %-15s %14.1f %14.1f %8.3f\n", operation.c_str(), kindName(kind),
                        figure.value(), reference->second.value(),
                        figure.value() / reference->second.value());
        }
        std::printf("reference: QTextDocument (bracket analysis: one plain QString pass)\n");
    }

private:
    struct Figure {
        double sum = 0;
        int count = 0;
        double median = -1;
        double mean = -1;
        [[nodiscard]] double value() const
        {
            // The first figure available wins: median, then mean, then the average of the single
            // runs. Repetitions of 10, 12 and 20 average 14, but a reported median makes it 12.
            // Times are not negative, so -1 can stand for nothing measured.
            if (median >= 0)
                return median;
            if (mean >= 0)
                return mean;
            return count > 0 ? sum / count : -1;
        }
    };
    std::map<std::string, Figure> m_figures; // by run name, without the aggregate's suffix
};

} // namespace

int main(int argc, char** argv)
{
    // QTextDocument lays text out with fonts, which need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt has already taken its own options out of the arguments and the library now takes its
    // flags, so what remains is unknown and ends the program before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
