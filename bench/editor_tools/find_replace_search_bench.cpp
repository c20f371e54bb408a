// The find engine (ECMAScript translation, match walk, the results) beside a plain
// QRegularExpression::globalMatch loop over the same text in the same process. The find panel
// searches on every keystroke, so a note of 100 KB must stay well inside a frame. The figure
// tracked is BM_FindEngine's "x_globalMatch" counter: our time / the plain loop's time, both
// run in every iteration and timed in the thread's CPU time, which a busy machine disturbs far
// less than the wall clock.

#include "editor_tools/find/find_replace_logic.h"

#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using mirt::editor_tools::FindReplaceLogic;
using mirt::editor_tools::FindReplaceSearchConfig;

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Markdown-like prose: headings, lists and paragraphs, with a rare word now and then.
QString noteText(int bytes)
{
    static const QStringList lines{
        u"# Weekly notes"_qs,
        u"- the meeting moved to Thursday, bring the draft"_qs,
        u"Some paragraph text about the garden, the weather and the plan for the week."_qs,
        u"1. water the plants and check the soil"_qs,
        u"> quoted line from the letter we got yesterday"_qs,
        u"Another line with a [link](https://example.org) and `code` in it."_qs,
        u"Lines are joined by one line break; some are long enough to be cut in context."_qs,
    };
    QString text;
    int i = 0;
    while (text.size() * 2 < bytes) {
        text += lines[i % lines.size()];
        if (i % 97 == 0)
            text += u" zephyr"_qs;
        text += u'\n';
        ++i;
    }
    return text;
}

struct BenchCase {
    QString query;
    bool regex = false;
    bool word = false;
};

BenchCase benchCase(int64_t index)
{
    switch (index) {
    case 0:
        return {u"zephyr"_qs};              // rare literal
    case 1:
        return {u"e"_qs};                   // common literal
    case 2:
        return {u"the"_qs, false, true};    // whole word
    default:
        return {u"[a-z]{2}"_qs, true};      // regular expression, ~100,000 matches per MB
    }
}

const char* benchName(int64_t index)
{
    static const char* names[] = {"rare_literal", "common_literal", "whole_word", "regex"};
    return names[index];
}

// The reference: compile the same kind of pattern and walk it, keeping only the ranges.
qsizetype plainGlobalMatch(const QString& text, const BenchCase& c)
{
    QString pattern = c.regex ? c.query : QRegularExpression::escape(c.query);
    if (c.word && !c.regex)
        pattern = u"\\b"_qs + pattern + u"\\b"_qs;
    const QRegularExpression regex(pattern, QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::MultilineOption);
    QList<std::pair<qsizetype, qsizetype>> ranges;
    auto it = regex.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ranges.append({m.capturedStart(), m.capturedEnd()});
    }
    return ranges.size();
}

void BM_FindEngine(benchmark::State& state)
{
    const QString text = noteText(int(state.range(0)));
    const BenchCase c = benchCase(state.range(1));
    const FindReplaceSearchConfig config{.query = c.query,
                                         .ignoreCase = true,
                                         .matchWordBoundary = c.word,
                                         .useRegex = c.regex};
    qsizetype found = 0;
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        const auto matches = FindReplaceLogic::performTextSearch(text, config);
        found = matches.size();
        benchmark::DoNotOptimize(found);
        const double elapsed = threadSeconds() - start;
        ours += elapsed;
        state.SetIterationTime(elapsed);
        start = threadSeconds();
        benchmark::DoNotOptimize(plainGlobalMatch(text, c));
        reference += threadSeconds() - start;
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["globalMatch_ms"] = reference / n * 1e3;
    state.counters["x_globalMatch"] = reference > 0 ? ours / reference : 0;
    state.SetLabel(std::string(benchName(state.range(1))) + ", matches " + std::to_string(found));
}

// The walk alone, without building results: where the engine's time goes.
void BM_EcmaWalkOnly(benchmark::State& state)
{
    const QString text = noteText(int(state.range(0)));
    const BenchCase c = benchCase(state.range(1));
    const auto regex = FindReplaceLogic::createRegex(
        FindReplaceLogic::buildRegexPattern({.query = c.query, .matchWordBoundary = c.word, .useRegex = c.regex}),
        true);
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        regex.forEachMatch(text, [&](const QRegularExpressionMatch&) {
            ++found;
            return true;
        });
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::string(benchName(state.range(1))) + ", matches " + std::to_string(found));
}

// The reference alone.
void BM_PlainGlobalMatch(benchmark::State& state)
{
    const QString text = noteText(int(state.range(0)));
    const BenchCase c = benchCase(state.range(1));
    qsizetype found = 0;
    for (auto _ : state) {
        found = plainGlobalMatch(text, c);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::string(benchName(state.range(1))) + ", matches " + std::to_string(found));
}

void sizesAndCases(benchmark::internal::Benchmark* b)
{
    for (const int64_t bytes : {100 * 1024, 1024 * 1024}) {
        for (int64_t c = 0; c < 4; ++c)
            b->Args({bytes, c});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FindEngine)->Apply(sizesAndCases)->UseManualTime();
BENCHMARK(BM_EcmaWalkOnly)->Apply(sizesAndCases);
BENCHMARK(BM_PlainGlobalMatch)->Apply(sizesAndCases);

} // namespace
