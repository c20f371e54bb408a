// The editor's hot path: the highlight analysis after every change, cursor context after every
// caret move, and the preview's HTML, each beside cmark-gfm on the same text in the same
// process (its parse for the analysis and cursor context, its parse and HTML render for the
// HTML, rendered with our own scan and with the editor's analysis given). Then the analysis
// and the HTML of adversarial texts, the shapes that make a Markdown parser slow, each beside
// cmark-gfm on the same text. The figure tracked is the ratio
// ("x_cmark" counters: our time / cmark's time); the reference is timed outside the measured
// time, so that fast operations are not drowned by it, and beside every run where it is about
// as quick. Both are timed in the thread's CPU time
// (page faults included), which a busy machine disturbs far less than the wall clock.

#include "markdown/markdown_analyzer.h"
#include "markdown/markdown_html_renderer.h"
#include "markdown/markdown_scanner.h"
#include "markdown/shared_highlight_buffer.h"
#include "markdown/text_encoding.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace vesko::markdown;

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread, in seconds.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr std::size_t kFullSize = SharedHighlightBuffer::kMaxCodeUnits;

// Mixed prose, lists, tables, code and Chinese text, repeated up to size code units.
std::u16string note(std::size_t size)
{
    const std::u16string unit = toUtf16(
        "## 第一章 Section heading\n\n"
        "Some prose with **strong**, *italic*, `code`, a [link](https://example.com) and math "
        "$a^2+b^2$. 中文段落，包含一些汉字和标点符号。😀 More text follows here to make the "
        "paragraph a little longer, as notes usually are.\n\n"
        "- [ ] open task with ~~strike~~\n- [x] done task\n  - nested item\n\n"
        "| name | value |\n|:-----|------:|\n| 甲 | 1 |\n| beta | **2** |\n\n"
        "```cpp\nint main() { return 0; }\n```\n\n"
        "> A quote with a footnote[^1].\n\n[^1]: The footnote.\n\n");
    std::u16string text;
    text.reserve(size);
    while (text.size() + unit.size() <= size) {
        text += unit;
    }
    text.append(size - text.size(), u'x');
    return text;
}

const std::vector<std::size_t> kSizes = {10'000, 100'000, 1'000'000, kFullSize};

// `unit` repeated up to size code units, the rest filled with `fill`.
std::string repeated(std::string_view unit, std::size_t size, char fill = 'a')
{
    std::string text;
    text.reserve(size);
    while (text.size() + unit.size() <= size) {
        text += unit;
    }
    text.append(size - text.size(), fill);
    return text;
}

// Lines produced by line(k) for k = 0, 1, … up to size code units.
std::string lines(std::size_t size, const std::function<std::string(std::size_t)>& line)
{
    std::string text;
    for (std::size_t k = 0;; ++k) {
        const std::string next = line(k);
        if (text.size() + next.size() > size) {
            break;
        }
        text += next;
    }
    text.append(size - text.size(), '\n');
    return text;
}

// Texts (ASCII, so UTF-8 bytes and UTF-16 units agree) that drive a parser to its worst case.
// Measured at the full size and a quarter of it, except where cmark-gfm itself is quadratic:
// those run at full size / divisor, so that the reference finishes.
struct Adversary {
    const char* name;
    std::string (*make)(std::size_t size);
    std::size_t divisor = 1;
};

const Adversary kAdversaries[] = {
    {"quote_line", [](std::size_t n) { return std::string(n, '>'); }},
    {"quote_spaced", [](std::size_t n) { return repeated("> ", n); }},
    {"quote_stairs",
     [](std::size_t n) {
         return lines(n, [](std::size_t k) { return std::string(k % 4000 + 1, '>') + " a\n"; });
     }},
    {"strong_runs", [](std::size_t n) { return repeated("a**", n); }},
    {"emphasis_nested",
     [](std::size_t n) {
         const std::size_t half = n / 2;
         return repeated("*a ", half) + repeated(" a*", n - half);
     }},
    {"list_line", [](std::size_t n) { return repeated("- ", n); }},
    {"list_stairs",
     [](std::size_t n) {
         return lines(n, [](std::size_t k) { return std::string(2 * (k % 1200), ' ') + "- a\n"; });
     }},
    {"list_blank_lines",
     [](std::size_t n) {
         std::string text;
         for (std::size_t k = 0; k < 300; ++k) {
             text += std::string(2 * k, ' ') + "- a\n";
         }
         return text + std::string(n - text.size(), '\n');
     }},
    {"brackets_open", [](std::size_t n) { return std::string(n, '['); }},
    {"brackets_words", [](std::size_t n) { return repeated("[a ", n); }},
    {"images_open", [](std::size_t n) { return repeated("![", n); }},
    {"brackets_close", [](std::size_t n) { return repeated("a]", n); }},
    {"link_openers_emphasis", [](std::size_t n) { return repeated("[*a", n); }},
    {"backticks_unclosed",
     [](std::size_t n) {
         std::string text;
         for (std::size_t k = 1; text.size() + k + 1 <= n; ++k) {
             text += 'a';
             text.append(k, '`');
         }
         return text + std::string(n - text.size(), 'a');
     }},
    {"backticks_single", [](std::size_t n) { return repeated("`a", n); }},
    {"autolink_parens",
     [](std::size_t n) { return "http://a.b/" + std::string(n - 11, ')'); }, 64},
    {"emails_chained", [](std::size_t n) { return "x" + repeated("@a", n - 1); }, 16},
    {"single_line",
     [](std::size_t n) { return repeated("word **strong** *em* `code` ~~s~~ $m$ x^2^ ", n); }},
    {"single_line_links",
     [](std::size_t n) { return repeated("a **b** [c](/d) ", n); }, 8},
};

cmark_parser* newCmarkParser(int options)
{
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    return parser;
}

// One cmark-gfm run on the text: its parse, and with html its HTML render too.
double cmarkSeconds(const std::string& utf8, bool html)
{
    const double start = threadSeconds();
    const int options = CMARK_OPT_FOOTNOTES | (html ? CMARK_OPT_SOURCEPOS : 0);
    cmark_parser* parser = newCmarkParser(options);
    cmark_parser_feed(parser, utf8.data(), utf8.size());
    cmark_node* root = cmark_parser_finish(parser);
    benchmark::DoNotOptimize(root);
    if (html) {
        char* rendered = cmark_render_html(root, options, cmark_parser_get_syntax_extensions(parser));
        benchmark::DoNotOptimize(rendered);
        std::free(rendered);
    }
    cmark_node_free(root);
    cmark_parser_free(parser);
    return threadSeconds() - start;
}

// The median of a few cmark-gfm runs (one when a run takes over a second), taken once before
// the measured loop.
double referenceSeconds(const std::string& utf8, bool html)
{
    std::vector<double> runs;
    const auto start = Clock::now();
    while (runs.empty() ||
           (Clock::now() - start < std::chrono::seconds(1) &&
            (runs.size() < 3 ||
             (runs.size() < 15 && Clock::now() - start < std::chrono::milliseconds(300))))) {
        runs.push_back(cmarkSeconds(utf8, html));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Times the body per iteration and sets the counters beside the reference. A reference about
// as quick as the body is timed again right after each of its runs (outside the measured
// time), and the ratio is the median of those pairs: this machine's speed can change by half
// from one second to the next, which a reference timed only before the loop would put into
// the ratio.
template <class Body>
void measure(benchmark::State& state, const std::u16string& text, bool htmlReference, Body body)
{
    const std::string utf8 = toUtf8(text);
    double reference = referenceSeconds(utf8, htmlReference);
    const double warmStart = threadSeconds();
    body(); // the editor analyses one note again and again: measure with warm buffers
    const double once = threadSeconds() - warmStart;
    const bool paired = reference <= 0.25 && reference <= 8 * once;
    std::vector<double> references;
    std::vector<double> ratios;
    double ours = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        body();
        const double elapsed = threadSeconds() - start;
        ours += elapsed;
        state.SetIterationTime(elapsed);
        if (paired) {
            const double beside = cmarkSeconds(utf8, htmlReference);
            references.push_back(beside);
            ratios.push_back(beside > 0 ? elapsed / beside : 0);
        }
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    double ratio = reference > 0 ? ours / n / reference : 0;
    if (!ratios.empty()) {
        reference = median(references);
        ratio = median(ratios);
    }
    state.counters["cmark_ms"] = reference * 1e3;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["x_cmark"] = ratio;
    state.counters["units"] = static_cast<double>(text.size());
}

void BM_Analysis(benchmark::State& state)
{
    const std::u16string text = note(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    measure(state, text, false, [&] {
        analyzer.forgetTree(); // a full analysis, not the unchanged text's reuse
        benchmark::DoNotOptimize(analyzer.analyze(text, 5, 5, out.data(), out.size()));
    });
}

// The first analysis a process makes: every buffer is new, so its pages are touched for the
// first time, which the warm loop above never sees. Each measurement runs in a fresh process
// (core_markdown_cold_child, beside this program), which is handed the text, analyses it cold
// and then warm, and reports both.
bool coldAndWarmSeconds(const std::u16string& text, double& cold, double& warm)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return false;
    }
    std::string child(self, static_cast<std::size_t>(length));
    child = child.substr(0, child.rfind('/') + 1) + "core_markdown_cold_child";
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        for (const int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
            close(end);
        }
        execl(child.c_str(), child.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    const auto* bytes = reinterpret_cast<const char*>(text.data());
    std::size_t left = text.size() * sizeof(char16_t);
    while (pid > 0 && left > 0) {
        const ssize_t sent = write(toChild[1], bytes, left);
        if (sent <= 0) {
            break;
        }
        bytes += sent;
        left -= static_cast<std::size_t>(sent);
    }
    close(toChild[1]);
    std::string reply;
    char chunk[256];
    for (ssize_t got; (got = read(fromChild[0], chunk, sizeof chunk)) > 0;) {
        reply.append(chunk, static_cast<std::size_t>(got));
    }
    close(fromChild[0]);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return false;
    }
    return std::sscanf(reply.c_str(), "%lf %lf", &cold, &warm) == 2;
}

void BM_ColdAnalysis(benchmark::State& state)
{
    const std::u16string text = note(static_cast<std::size_t>(state.range(0)));
    const double cmark = referenceSeconds(toUtf8(text), false);
    double cold = 0;
    double warm = 0;
    for (auto _ : state) {
        double first = 0;
        double second = 0;
        if (!coldAndWarmSeconds(text, first, second)) {
            state.SkipWithError("the cold analysis process failed");
            return;
        }
        cold += first;
        warm += second;
        state.SetIterationTime(first);
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["cold_ms"] = cold / n * 1e3;
    state.counters["warm_ms"] = warm / n * 1e3;
    state.counters["x_warm"] = warm > 0 ? cold / warm : 0;
    state.counters["cmark_ms"] = cmark * 1e3;
    state.counters["units"] = static_cast<double>(text.size());
}

// A keystroke's incremental analysis in the middle of a note of one shape: prose in
// paragraphs (where the re-scan stays around the edit), a top-level list and a quote without
// blank lines, and a fence that is never closed. Beside it the full analysis of the same text
// and the units the keystroke re-scanned.
struct KeystrokeShape {
    const char* name;
    std::string (*make)(std::size_t size);
};

const KeystrokeShape kKeystrokeShapes[] = {
    {"paragraphs", [](std::size_t n) { return repeated("A paragraph of a few words.\n\n", n, '\n'); }},
    {"list_without_blank_lines",
     [](std::size_t n) { return repeated("- an item of a few words\n", n, '\n'); }},
    {"quote_without_blank_lines",
     [](std::size_t n) { return repeated("> a quoted line of words\n", n, '\n'); }},
    {"open_fence", [](std::size_t n) { return "```\n" + repeated("a line of code\n", n - 4, '\n'); }},
};

void BM_Keystroke(benchmark::State& state)
{
    const KeystrokeShape& shape = kKeystrokeShapes[state.range(0)];
    std::u16string text = toUtf16(shape.make(static_cast<std::size_t>(state.range(1))));
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    // The full analysis warm, as the keystrokes are.
    (void)analyzer.analyze(text, 0, 0, out.data(), out.size());
    analyzer.forgetTree();
    const double fullStart = threadSeconds();
    (void)analyzer.analyze(text, 0, 0, out.data(), out.size());
    const double full = threadSeconds() - fullStart;
    // Inside the word of the middle line: typed, then deleted again, so the text stays the same.
    const std::size_t at = text.find(u' ', text.size() / 2) + 2;
    double ours = 0;
    std::size_t scanned = 0;
    bool typed = false;
    for (auto _ : state) {
        if (typed) {
            text.erase(at, 1);
        } else {
            text.insert(at, 1, u'x');
        }
        typed = !typed;
        const auto caret = static_cast<std::uint32_t>(at + (typed ? 1 : 0));
        const double start = threadSeconds();
        benchmark::DoNotOptimize(analyzer.analyze(text, caret, caret, out.data(), out.size()));
        const double elapsed = threadSeconds() - start;
        ours += elapsed;
        scanned += analyzer.lastScannedUnits();
        state.SetIterationTime(elapsed);
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["full_ms"] = full * 1e3;
    state.counters["x_full"] = full > 0 ? ours / n / full : 0;
    state.counters["scanned_units"] = static_cast<double>(scanned) / n;
    state.counters["units"] = static_cast<double>(text.size());
    state.SetLabel(shape.name);
}

void keystrokeShapes(benchmark::internal::Benchmark* b)
{
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(std::size(kKeystrokeShapes)); ++k) {
        for (const std::size_t size : {std::size_t{100'000}, std::size_t{1'000'000}}) {
            b->Args({k, static_cast<std::int64_t>(size)});
        }
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_CursorContext(benchmark::State& state)
{
    const std::u16string text = note(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    (void)analyzer.analyze(text, 0, 0, out.data(), out.size());
    const std::uint64_t hash = analyzer.contentsHash();
    const auto caret = static_cast<std::uint32_t>(text.size() / 2);
    measure(state, text, false,
            [&] { benchmark::DoNotOptimize(analyzer.cursorContext(hash, caret, caret)); });
}

void BM_Html(benchmark::State& state)
{
    const std::u16string text = note(static_cast<std::size_t>(state.range(0)));
    measure(state, text, true, [&] { benchmark::DoNotOptimize(MarkdownHtmlRenderer::render(text)); });
}

// The live preview's path: the editor's analysis of the text is at hand, so the render scans
// nothing itself.
void BM_HtmlWithAnalysis(benchmark::State& state)
{
    const std::u16string text = note(static_cast<std::size_t>(state.range(0)));
    MarkdownScanner scanner;
    MarkdownDocument document;
    scanner.scan(text, document);
    measure(state, text, true,
            [&] { benchmark::DoNotOptimize(MarkdownHtmlRenderer::render(text, document)); });
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const std::size_t size : kSizes) {
        b->Arg(static_cast<std::int64_t>(size));
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Adversarial text number range(0) at range(1) code units.
std::u16string adversary(const benchmark::State& state)
{
    const Adversary& adversary = kAdversaries[state.range(0)];
    return toUtf16(adversary.make(static_cast<std::size_t>(state.range(1))));
}

void BM_AdversarialAnalysis(benchmark::State& state)
{
    const std::u16string text = adversary(state);
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    const auto caret = static_cast<std::uint32_t>(text.size() / 2);
    measure(state, text, false, [&] {
        analyzer.forgetTree();
        benchmark::DoNotOptimize(analyzer.analyze(text, caret, caret, out.data(), out.size()));
    });
    state.SetLabel(kAdversaries[state.range(0)].name);
}

void BM_AdversarialHtml(benchmark::State& state)
{
    const std::u16string text = adversary(state);
    measure(state, text, true, [&] { benchmark::DoNotOptimize(MarkdownHtmlRenderer::render(text)); });
    state.SetLabel(kAdversaries[state.range(0)].name);
}

// Every adversary at a quarter and at the full size, so that growth shows beside the ratio.
void adversaries(benchmark::internal::Benchmark* b)
{
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(std::size(kAdversaries)); ++k) {
        const std::size_t full = kFullSize / kAdversaries[k].divisor;
        for (const std::size_t size : {full / 4, full}) {
            b->Args({k, static_cast<std::int64_t>(size)});
        }
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Analysis)->Apply(sizes);
BENCHMARK(BM_ColdAnalysis)
    ->Arg(static_cast<std::int64_t>(kFullSize))
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Apply(keystrokeShapes);
BENCHMARK(BM_CursorContext)->Apply(sizes);
BENCHMARK(BM_Html)->Apply(sizes);
BENCHMARK(BM_HtmlWithAnalysis)->Apply(sizes);
BENCHMARK(BM_AdversarialAnalysis)->Apply(adversaries);
BENCHMARK(BM_AdversarialHtml)->Apply(adversaries);
