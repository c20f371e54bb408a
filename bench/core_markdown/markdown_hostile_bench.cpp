// Hostile texts at length. First the long run of what tests/core_markdown/markdown_bridge_test.cpp
// sends through the binding in a few hundred cases: thousands of random and mutated notes (lone
// surrogates, noncharacters, brackets, carets, footnotes, links and code spans), here straight
// into the engine (analysis, cursor context, parent range, the preview's HTML), every HTML
// checked for valid UTF-8. Then growth: the analysis and the HTML of shapes that make a Markdown
// parser super-linear (open and nested brackets, links after open images, many "[^", footnote
// labels across lines, escaped and entity carets, long backtick runs, runs of "*" and "_") at n and
// at 8n code units. "growth" is t(8n) / (8 t(n)): about 1 when the work is linear, 8 when it is
// quadratic. Every figure stands beside cmark-gfm on the same texts in the same process (its
// parse for the analysis, its parse and HTML render for the HTML), in the thread's CPU time,
// as in markdown_bench.cpp.

#include "markdown/markdown_analyzer.h"
#include "markdown/markdown_html_renderer.h"
#include "markdown/shared_highlight_buffer.h"
#include "markdown/text_encoding.h"
#include "vesko/wire/utf8.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesko::markdown;

namespace {

using Clock = std::chrono::steady_clock;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The median of a few runs of body (one when a run takes over a second).
template <class Body> double medianSeconds(Body body)
{
    std::vector<double> runs;
    const auto start = Clock::now();
    while (runs.empty() ||
           (Clock::now() - start < std::chrono::seconds(1) &&
            (runs.size() < 3 ||
             (runs.size() < 15 && Clock::now() - start < std::chrono::milliseconds(300))))) {
        const double before = threadSeconds();
        body();
        runs.push_back(threadSeconds() - before);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// A line "<key> <n> kB" of /proc/self/status, in KiB.
long statusKiB(const char* key)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kib = -1;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, key, keyLength) == 0) {
            kib = std::strtol(line + keyLength, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

// The memory one run of body adds at its peak, in MiB. It runs in a child process whose free
// heap has gone back to the system and whose high-water mark is reset, so that what an earlier
// run left free does not hide this one's growth. Buffers an earlier run kept for the thread
// are still there, as they are in the program.
template <class Body> double peakMiB(Body body)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear); // resets the high-water mark
            std::fclose(clear);
        }
        const long before = statusKiB("VmRSS:");
        body();
        const long peak = statusKiB("VmHWM:");
        const double mib = before < 0 || peak < 0 ? -1 : static_cast<double>(peak - before) / 1024.0;
        const bool written = write(fds[1], &mib, sizeof mib) == sizeof mib;
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    double mib = -1;
    if (pid < 0 || read(fds[0], &mib, sizeof mib) != sizeof mib) {
        mib = -1;
    }
    close(fds[0]);
    if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
    return mib;
}

// One cmark-gfm run on the text: its parse, and with html its HTML render too.
void runCmark(const std::string& utf8, bool html)
{
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_FOOTNOTES | (html ? CMARK_OPT_SOURCEPOS : 0);
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, utf8.data(), utf8.size());
    cmark_node* root = cmark_parser_finish(parser);
    benchmark::DoNotOptimize(root);
    if (html) {
        char* rendered =
            cmark_render_html(root, options, cmark_parser_get_syntax_extensions(parser));
        benchmark::DoNotOptimize(rendered);
        std::free(rendered);
    }
    cmark_node_free(root);
    cmark_parser_free(parser);
}

bool isValidUtf8(const std::string& text)
{
    return vesko::wire::isValidUtf8(reinterpret_cast<const std::uint8_t*>(text.data()),
                                    text.size());
}

// --- Random and mutated notes ---------------------------------------------------------------

const std::vector<std::u16string>& hostilePieces()
{
    static const std::vector<std::u16string> pieces = [] {
        std::vector<std::u16string> list;
        for (const char* utf8 :
             {"[^", "[^a]", "[^😀]", "]", "[", "](", ")", "](http://a.b/[^c)", "![", "^", "\\^",
              "&#94;", "&Hat;", "&amp;", "`", "``", "```\n", "<", ">", "<http://x/[^y>", "*",
              "_", "~~", "$", "$$", "\n", "\n\n", "\r\n", "> ", "- ", "1. ", "    ", "\t", "|",
              "|---|\n", "[^a]: note\n", "[^😀]: 注\n", "[x]: /u\n", "---\n", "word", " ", "😀",
              "中文", "é", "\\", "www.a.b"}) {
            list.push_back(toUtf16(utf8));
        }
        for (const char16_t unit :
             {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF', u'\xFDD0', u'\xFDD1', u'\xFFFE', u'\0'}) {
            list.push_back(std::u16string(1, unit));
        }
        return list;
    }();
    return pieces;
}

// A new text of pieces (half of them the ones a footnote label is cut around), or the last one
// mutated: a piece put in anywhere, a stretch cut out or doubled, a code unit replaced.
std::u16string nextHostileText(std::mt19937& random, const std::u16string& last)
{
    static const std::u16string around[] = {u"[^", u"]", u"\n", u"😀", u"中", u"é"};
    const auto below = [&random](std::size_t bound) {
        return bound == 0 ? std::size_t{0} : static_cast<std::size_t>(random() % bound);
    };
    const auto& pieces = hostilePieces();
    if (last.empty() || random() % 3 == 0) {
        std::u16string text;
        for (std::size_t k = 1 + below(40); k > 0; --k) {
            text += random() % 2 == 0 ? around[below(std::size(around))]
                                      : pieces[below(pieces.size())];
        }
        return text;
    }
    std::u16string text = last;
    for (std::size_t k = 1 + below(4); k > 0; --k) {
        const std::size_t at = below(text.size() + 1);
        switch (random() % 4) {
        case 0:
            text.insert(at, pieces[below(pieces.size())]);
            break;
        case 1:
            text.erase(at, below(8));
            break;
        case 2:
            text.insert(at, text.substr(at, below(16)));
            break;
        default:
            if (at < text.size()) {
                text[at] = static_cast<char16_t>(random());
            }
            break;
        }
    }
    return text.substr(0, 4000);
}

void BM_RandomTexts(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::mt19937 random(20261217);
    std::vector<std::u16string> texts;
    std::vector<std::string> utf8;
    std::size_t units = 0;
    for (std::u16string text; texts.size() < count;) {
        text = nextHostileText(random, text);
        texts.push_back(text);
        utf8.push_back(toUtf8(text));
        units += text.size();
    }
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    bool failed = false;
    const auto runAll = [&] {
        for (std::size_t i = 0; i < texts.size() && !failed; ++i) {
            const std::u16string& text = texts[i];
            const auto middle = static_cast<std::uint32_t>(text.size() / 2);
            benchmark::DoNotOptimize(
                analyzer.analyze(text, middle, middle, out.data(), out.size()));
            const std::uint64_t hash = analyzer.contentsHash();
            benchmark::DoNotOptimize(analyzer.cursorContext(hash, 0, middle));
            benchmark::DoNotOptimize(analyzer.parentRange(hash, middle, middle));
            const MarkdownPreviewFragmentResult fragment = analyzer.previewFragment();
            if (!fragment.ok || !isValidUtf8(fragment.html)) {
                state.SkipWithError(("text " + std::to_string(i) +
                                     " gave no valid HTML: " + fragment.error.value_or(""))
                                        .c_str());
                failed = true;
            }
        }
    };
    const double reference = medianSeconds([&] {
        for (const std::string& text : utf8) {
            runCmark(text, true);
        }
    });
    runAll();
    double ours = 0;
    for (auto _ : state) {
        if (failed) {
            break;
        }
        const double start = threadSeconds();
        runAll();
        const double elapsed = threadSeconds() - start;
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["texts"] = static_cast<double>(texts.size());
    state.counters["units"] = static_cast<double>(units);
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["cmark_ms"] = reference * 1e3;
    state.counters["x_cmark"] = reference > 0 ? ours / n / reference : 0;
}

// --- Growth on pathological shapes ---------------------------------------------------------

// `unit` repeated up to size bytes, the rest filled with 'a'.
std::string repeated(std::string_view unit, std::size_t size)
{
    std::string text;
    text.reserve(size);
    while (text.size() + unit.size() <= size) {
        text += unit;
    }
    text.append(size - text.size(), 'a');
    return text;
}

// Lines of one, two, three … quote markers (`>` or `> `), each closed by `tail`, up to size bytes: every
// line nests one quote deeper than the one before.
std::string quoteStairs(std::size_t size, std::string_view tail, std::string_view marker = ">")
{
    std::string text;
    for (std::size_t depth = 1;; ++depth) {
        if (text.size() + depth * marker.size() + tail.size() + 1 > size) {
            break;
        }
        for (std::size_t k = 0; k < depth; ++k) {
            text += marker;
        }
        text += tail;
        text += '\n';
    }
    text.append(size - text.size(), '\n');
    return text;
}

struct Shape {
    const char* name;
    std::string (*make)(std::size_t size);
    // cmark-gfm is quadratic on some shapes: those run at sizes / divisor, so that it finishes.
    std::size_t divisor = 1;
};

const Shape kShapes[] = {
    {"brackets_open", [](std::size_t n) { return std::string(n, '['); }, 8},
    {"brackets_nested",
     [](std::size_t n) { return std::string(n / 2, '[') + "a" + std::string(n / 2, ']'); }, 8},
    {"carets_open", [](std::size_t n) { return repeated("[^", n); }, 8},
    {"carets_words", [](std::size_t n) { return repeated("[^a ", n); }, 8},
    {"carets_nested", [](std::size_t n) { return repeated("[[^", n); }, 8},
    {"footnotes_across_lines", [](std::size_t n) { return repeated("[^😀\n^1:] ", n); }},
    {"footnotes_defined",
     [](std::size_t n) { return "[^a]: note\n\n" + repeated("x [^a] ", n - 12); }},
    {"carets_escaped_and_entities", [](std::size_t n) { return repeated("[\\^a [&#94;b ", n); }, 8},
    {"backticks_long",
     [](std::size_t n) { return std::string(n / 2, '`') + "a" + std::string(n / 2 - 1, '`'); }},
    {"backticks_growing",
     [](std::size_t n) {
         std::string text;
         for (std::size_t k = 1; text.size() + k + 1 <= n; ++k) {
             text += 'a';
             text.append(k, '`');
         }
         return text + std::string(n - text.size(), 'a');
     }},
    {"stars", [](std::size_t n) { return std::string(n, '*'); }},
    {"underscores", [](std::size_t n) { return std::string(n, '_'); }},
    {"stars_and_words", [](std::size_t n) { return repeated("*a _b ", n); }, 4},
    {"emphasis_nested",
     [](std::size_t n) {
         const std::size_t half = n / 2;
         return repeated("*_a ", half) + repeated(" a_*", n - half);
     }, 4},
    {"quotes_deepening", [](std::size_t n) { return quoteStairs(n, " a"); }},
    {"quotes_deepening_spaced", [](std::size_t n) { return quoteStairs(n, " a", "> "); }},
    {"images_open", [](std::size_t n) { return repeated("![", n); }},
    {"images_words", [](std::size_t n) { return repeated("![a ", n); }},
    {"images_lines", [](std::size_t n) { return repeated("![\n", n); }},
    {"images_empty_open", [](std::size_t n) { return repeated("![](", n); }},
    {"images_nested",
     [](std::size_t n) { return repeated("![", n / 2) + repeated("](a)", n - n / 2); }},
    {"links_after_open_images",
     [](std::size_t n) { return repeated("![", n / 2) + repeated("[a](b)", n - n / 2); }, 16},
    {"strong_runs", [](std::size_t n) { return repeated("a**", n); }},
    {"emphasis_nested_stars",
     [](std::size_t n) {
         const std::size_t half = n / 2;
         return repeated("*a ", half) + repeated(" a*", n - half);
     }},
    {"code_spans", [](std::size_t n) { return repeated("`a", n); }},
    {"code_spans_spaced", [](std::size_t n) { return repeated("`a ", n); }},
    // With math, so that the HTML takes our own scan as well.
    {"quotes_deepening_math", [](std::size_t n) { return quoteStairs(n, " $a$"); }},
    // One line of quote markers; blocks of 100 quotes (a node and a tag per code unit).
    {"quotes_line", [](std::size_t n) { return std::string(n, '>'); }},
    {"quote_blocks", [](std::size_t n) { return repeated(std::string(100, '>') + "\n\n", n); }},
    {"links", [](std::size_t n) { return repeated("[a](b) ", n); }},
    // cmark-gfm's time grows with the square of a row's cells.
    {"table_wide",
     [](std::size_t n) {
         const std::size_t columns = n / 6;
         return repeated("|a", 2 * columns) + "|\n" + repeated("|-", 2 * columns) + "|\n" +
                repeated("|b", n - 4 * columns - 2);
     }, 32},
    {"table_row_wide", [](std::size_t n) { return "|a|b|\n|-|-|\n" + repeated("|c", n - 12); }, 32},
};

constexpr std::size_t kLargeSize = SharedHighlightBuffer::kMaxCodeUnits;

template <class Body> void measureGrowth(benchmark::State& state, bool htmlReference, Body body)
{
    const Shape& shape = kShapes[state.range(0)];
    const std::size_t large = kLargeSize / shape.divisor;
    const std::u16string smallText = toUtf16(shape.make(large / 8));
    const std::u16string largeText = toUtf16(shape.make(large));
    const std::string smallUtf8 = toUtf8(smallText);
    const std::string largeUtf8 = toUtf8(largeText);
    const double sizeRatio =
        static_cast<double>(largeText.size()) / static_cast<double>(smallText.size());

    const double cmarkSmall = medianSeconds([&] { runCmark(smallUtf8, htmlReference); });
    double cmarkLarge = medianSeconds([&] { runCmark(largeUtf8, htmlReference); });
    const double oursSmall = medianSeconds([&] { body(smallText); });
    const double warmStart = threadSeconds();
    body(largeText);
    const double once = threadSeconds() - warmStart;
    // As in markdown_bench.cpp: a reference about as quick as our run is timed again after each
    // of our runs, and the ratio is the median of those pairs, so that a change of the
    // machine's speed between the two does not go into it.
    const bool paired = cmarkLarge <= 0.25 && cmarkLarge <= 8 * once;
    std::vector<double> references;
    std::vector<double> ratios;
    double ours = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        body(largeText);
        const double elapsed = threadSeconds() - start;
        ours += elapsed;
        state.SetIterationTime(elapsed);
        if (paired) {
            const double before = threadSeconds();
            runCmark(largeUtf8, htmlReference);
            const double beside = threadSeconds() - before;
            references.push_back(beside);
            ratios.push_back(beside > 0 ? elapsed / beside : 0);
        }
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double oursLarge = ours / n;
    double ratio = cmarkLarge > 0 ? oursLarge / cmarkLarge : 0;
    if (!ratios.empty()) {
        std::sort(references.begin(), references.end());
        std::sort(ratios.begin(), ratios.end());
        cmarkLarge = references[references.size() / 2];
        ratio = ratios[ratios.size() / 2];
    }
    state.counters["units"] = static_cast<double>(largeText.size());
    state.counters["ours_ms"] = oursLarge * 1e3;
    state.counters["ours_growth"] = oursSmall > 0 ? oursLarge / oursSmall / sizeRatio : 0;
    state.counters["cmark_ms"] = cmarkLarge * 1e3;
    state.counters["cmark_growth"] = cmarkSmall > 0 ? cmarkLarge / cmarkSmall / sizeRatio : 0;
    state.counters["x_cmark"] = ratio;
    state.SetLabel(shape.name);
}

// The analysis, then cursor context and the parent range at the middle.
void BM_GrowthAnalysis(benchmark::State& state)
{
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    measureGrowth(state, false, [&](const std::u16string& text) {
        const auto middle = static_cast<std::uint32_t>(text.size() / 2);
        analyzer.forgetTree();
        benchmark::DoNotOptimize(analyzer.analyze(text, middle, middle, out.data(), out.size()));
        const std::uint64_t hash = analyzer.contentsHash();
        benchmark::DoNotOptimize(analyzer.cursorContext(hash, middle, middle));
        benchmark::DoNotOptimize(analyzer.parentRange(hash, middle, middle));
    });
}

// With the peak memory of one render beside cmark-gfm's (parse and HTML), and the size of the
// HTML: the renderer's memory is meant to stay a small multiple of what it writes.
void BM_GrowthHtml(benchmark::State& state)
{
    bool valid = true;
    std::size_t htmlBytes = 0;
    measureGrowth(state, true, [&](const std::u16string& text) {
        const std::string html = MarkdownHtmlRenderer::render(text);
        valid = valid && isValidUtf8(html);
        htmlBytes = html.size();
        benchmark::DoNotOptimize(html.data());
    });
    if (!valid) {
        state.SkipWithError("the HTML is not valid UTF-8");
    }
    const Shape& shape = kShapes[state.range(0)];
    const std::u16string text = toUtf16(shape.make(kLargeSize / shape.divisor));
    const std::string utf8 = toUtf8(text);
    state.counters["ours_peak_MiB"] =
        peakMiB([&] { benchmark::DoNotOptimize(MarkdownHtmlRenderer::render(text).data()); });
    state.counters["cmark_peak_MiB"] = peakMiB([&] { runCmark(utf8, true); });
    state.counters["html_MiB"] = static_cast<double>(htmlBytes) / (1024.0 * 1024.0);
}

void shapes(benchmark::internal::Benchmark* b)
{
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(std::size(kShapes)); ++k) {
        b->Arg(k);
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_RandomTexts)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowthAnalysis)->Apply(shapes);
BENCHMARK(BM_GrowthHtml)->Apply(shapes);
