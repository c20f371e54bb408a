// Rendering a site of 1,000 notes (about 2 KB each: headings, a code block, a table) with the
// built-in theme, beside the core's Markdown to HTML conversion of the same texts: the
// reference. Target: the whole site within 1.5x the conversion. BM_Publish_PageAfterChange is
// one page request after one note changed (the other notes come from the cache): well within
// a 16 ms frame.

#include "markdown/markdown_html_renderer.h"
#include "markdown/text_encoding.h"
#include "publish/site_renderer.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using vesko::publish::SiteRenderer;
using vesko::publish::ThemePackage;

std::vector<vesko::store::PublishNote> benchNotes()
{
    std::vector<vesko::store::PublishNote> notes;
    for (int i = 0; i < 1000; ++i) {
        vesko::store::PublishNote note;
        note.id = "note-" + std::to_string(i);
        note.title = "Note number " + std::to_string(i);
        note.tags = {"site/section" + std::to_string(i % 10)};
        note.updatedMs = 1;
        note.historyId = "h";
        std::string& text = note.content;
        text = "# " + note.title + "\n\n";
        while (text.size() < 1800) {
            text += "## Part\n\nSome *emphasis*, `code` and a [link](https://example.com/) in a "
                    "paragraph that runs on for a while to fill the note.\n\n";
        }
        text += "```cpp\nint main() { return 0; }\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
        notes.push_back(std::move(note));
    }
    return notes;
}

vesko::store::PublishSite benchSite()
{
    vesko::store::PublishSite site;
    site.id = 1;
    site.title = "Bench";
    site.contentTagRoot = "site";
    return site;
}

void BM_Publish_MarkdownOnly(benchmark::State& state)
{
    const auto notes = benchNotes();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& note : notes) {
            bytes += vesko::markdown::MarkdownHtmlRenderer::render(
                         vesko::markdown::toUtf16(note.content))
                         .size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Publish_MarkdownOnly)->Unit(benchmark::kMillisecond);

void BM_Publish_RenderSite(benchmark::State& state)
{
    const auto notes = benchNotes();
    for (auto _ : state) {
        // A fresh renderer: nothing cached.
        SiteRenderer renderer(benchSite(), ThemePackage::builtIn());
        benchmark::DoNotOptimize(renderer.renderAll(notes).size());
    }
}
BENCHMARK(BM_Publish_RenderSite)->Unit(benchmark::kMillisecond);

void BM_Publish_PageAfterChange(benchmark::State& state)
{
    auto notes = benchNotes();
    SiteRenderer renderer(benchSite(), ThemePackage::builtIn());
    (void)renderer.renderAll(notes);
    std::int64_t version = 1;
    for (auto _ : state) {
        notes[500].updatedMs = ++version;
        notes[500].content += "x";
        benchmark::DoNotOptimize(renderer.page(notes, "section0/note-number-500.html"));
    }
}
BENCHMARK(BM_Publish_PageAfterChange)->Unit(benchmark::kMillisecond);

} // namespace
