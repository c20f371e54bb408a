// The editor's hot path: the highlight analysis after every change, cursor context after every
// caret move, and the preview's HTML, each beside cmark-gfm parsing the same text in the same
// process. The figure tracked is the ratio ("x_cmark" counters: our time / cmark's time).

#include "markdown/markdown_analyzer.h"
#include "markdown/markdown_html_renderer.h"
#include "markdown/shared_highlight_buffer.h"
#include "markdown/text_encoding.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vesko::markdown;

namespace {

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

const std::vector<std::size_t> kSizes = {10'000, 100'000, 1'000'000,
                                         SharedHighlightBuffer::kMaxCodeUnits};

double cmarkSeconds(const std::string& utf8)
{
    cmark_gfm_core_extensions_ensure_registered();
    const auto start = std::chrono::steady_clock::now();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, utf8.data(), utf8.size());
    cmark_node* root = cmark_parser_finish(parser);
    benchmark::DoNotOptimize(root);
    cmark_node_free(root);
    cmark_parser_free(parser);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the measured body and, per iteration, cmark-gfm on the same text; reports the ratio.
template <class Body> void measure(benchmark::State& state, const std::u16string& text, Body body)
{
    const std::string utf8 = toUtf8(text);
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ours += elapsed;
        state.SetIterationTime(elapsed);
        state.PauseTiming();
        reference += cmarkSeconds(utf8);
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["cmark_ms"] = reference / n * 1e3;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["x_cmark"] = reference > 0 ? ours / reference : 0;
    state.counters["units"] = static_cast<double>(text.size());
}

void BM_Analysis(benchmark::State& state)
{
    const std::u16string text = note(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    measure(state, text, [&] {
        benchmark::DoNotOptimize(analyzer.analyze(text, 5, 5, out.data(), out.size()));
    });
}

void BM_CursorContext(benchmark::State& state)
{
    const std::u16string text = note(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    (void)analyzer.analyze(text, 0, 0, out.data(), out.size());
    const std::uint64_t hash = analyzer.contentsHash();
    const auto caret = static_cast<std::uint32_t>(text.size() / 2);
    measure(state, text, [&] { benchmark::DoNotOptimize(analyzer.cursorContext(hash, caret, caret)); });
}

void BM_Html(benchmark::State& state)
{
    const std::u16string text = note(static_cast<std::size_t>(state.range(0)));
    measure(state, text, [&] { benchmark::DoNotOptimize(MarkdownHtmlRenderer::render(text)); });
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const std::size_t size : kSizes) {
        b->Arg(static_cast<std::int64_t>(size));
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Analysis)->Apply(sizes);
BENCHMARK(BM_CursorContext)->Apply(sizes);
BENCHMARK(BM_Html)->Apply(sizes);
