// What a keystroke costs in the space and tag selector and in the tag field's suggestions on a
// catalogue of 20,000 tags (200 top-level tags with 99 children each), printed beside a plain
// case-insensitive contains loop over the same paths in this process.
#include "spaces/tag_input_suggestions.h"
#include "spaces/tag_selector_tree_state.h"
#include "spaces/tag_selector_visible_rows_builder.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using mirt::core_bridge::TagFlatListItem;
using mirt::spaces::TagInputSuggestions;
using mirt::spaces::TagSelectorTreeState;
using mirt::spaces::TagSelectorVisibleRowsBuilder;

// With kChildrenPerRoot this makes 200 x (1 + 99) = 20,000 tags, the number Finalize() prints as
// fixed text. Change them together.
constexpr int kRoots = 200;
constexpr int kChildrenPerRoot = 99;
// A query as typed: matches one child name in ten under every root.
const QString kQuery = QStringLiteral("Topic-04");

// Lists each top-level tag directly before its children, whose parentId refers to it. Names and
// counts come from the loop numbers alone, so each run measures the same catalogue.
std::vector<TagFlatListItem> makeCatalogue()
{
    std::vector<TagFlatListItem> items;
    items.reserve(kRoots * (kChildrenPerRoot + 1));
    for (int root = 0; root < kRoots; ++root) {
        TagFlatListItem top;
        top.id = QStringLiteral("r%1").arg(root);
        top.name = QStringLiteral("Project-%1").arg(root, 3, 10, QLatin1Char('0'));
        // Full paths end in a slash, for children too: root 7 with child 40 gives
        // Project-007/topic-040/. Paths passed in by the benchmarks, as in kChips, are written
        // without it.
        top.fullPath = top.name + QLatin1Char('/');
        top.noteCount = root % 17;
        items.push_back(top);
        for (int child = 0; child < kChildrenPerRoot; ++child) {
            TagFlatListItem tag;
            tag.id = QStringLiteral("r%1c%2").arg(root).arg(child);
            tag.parentId = top.id;
            tag.name = QStringLiteral("topic-%1").arg(child, 3, 10, QLatin1Char('0'));
            tag.fullPath = top.name + QLatin1Char('/') + tag.name + QLatin1Char('/');
            // Spreads the counts over 0 to 22 without random numbers. Root 7, child 40 gives (217
            // + 40) % 23 = 4.
            tag.noteCount = (root * 31 + child) % 23;
            items.push_back(tag);
        }
    }
    return items;
}

const std::vector<TagFlatListItem>& catalogue()
{
    static const std::vector<TagFlatListItem> items = makeCatalogue();
    return items;
}

// Built from the catalogue on the first call and kept. The benchmarks fetch it before their loops,
// so building it isn't part of a keystroke's figure.
const TagSelectorTreeState& catalogueIndex()
{
    static const TagSelectorTreeState index = TagSelectorTreeState::fromItems(catalogue());
    return index;
}

// Tags the field already holds while suggestions are built. Neither contains the query, so they
// take nothing away from its matches.
const QStringList kChips{QStringLiteral("Project-001"), QStringLiteral("Project-002/topic-003")};

void Ours_RowsForQuery(benchmark::State& state)
{
    const TagSelectorTreeState& index = catalogueIndex();
    for (auto _ : state) {
        // The path passed along, topic-040 under Project-007, is itself one of the query's
        // matches.
        auto rows = TagSelectorVisibleRowsBuilder::build(
            kQuery, false, false, QStringLiteral("Project-007/topic-040"), index);
        benchmark::DoNotOptimize(rows.rows().data());
    }
}

// The empty query filters nothing out, so this shows the cost of the tree before anything is
// typed.
void Ours_RowsWholeTree(benchmark::State& state)
{
    const TagSelectorTreeState& index = catalogueIndex();
    for (auto _ : state) {
        auto rows = TagSelectorVisibleRowsBuilder::build(
            QString(), false, false, QStringLiteral("Project-007/topic-040"), index);
        benchmark::DoNotOptimize(rows.rows().data());
    }
}

void Ours_SuggestionsForQuery(benchmark::State& state)
{
    const TagSelectorTreeState& index = catalogueIndex();
    for (auto _ : state) {
        auto suggestions = TagInputSuggestions::build(std::nullopt, kQuery, index, kChips);
        benchmark::DoNotOptimize(suggestions.data());
    }
}

// Same call as for a typed query but with empty text, the state of a field that has just been
// entered.
void Ours_SuggestionsHotList(benchmark::State& state)
{
    const TagSelectorTreeState& index = catalogueIndex();
    for (auto _ : state) {
        auto suggestions = TagInputSuggestions::build(std::nullopt, QString(), index, kChips);
        benchmark::DoNotOptimize(suggestions.data());
    }
}

// Once per catalogue change, not per keystroke; shown for scale.
void Ours_IndexBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto index = TagSelectorTreeState::fromItems(catalogue());
        benchmark::DoNotOptimize(&index);
    }
}

// The reference: every path tested with a case-insensitive contains, matches collected.
void Reference_PlainContains(benchmark::State& state)
{
    const std::vector<TagFlatListItem>& items = catalogue();
    for (auto _ : state) {
        // Trimmed inside the loop, since a keystroke would pay for that as well.
        const QString query = kQuery.trimmed();
        QStringList matches;
        for (const TagFlatListItem& item : items) {
            // Matches topic-040 to topic-049 under each root, so 2,000 of the 20,000 paths are
            // collected per pass.
            if (item.fullPath.contains(query, Qt::CaseInsensitive)) {
                matches.append(item.fullPath);
            }
        }
        benchmark::DoNotOptimize(matches.data());
    }
}

BENCHMARK(Ours_RowsForQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_RowsWholeTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_SuggestionsForQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_SuggestionsHotList)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_IndexBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(Reference_PlainContains)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each figure beside the reference and against a 16 ms frame.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Keeps one time per benchmark name for the table in Finalize(). Aggregates such as means and
    // failed runs are left out, and with repetitions the last one replaces those before it.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // The time comes in the unit the benchmark was registered with. All of them use
                // microseconds, and the table's headings and its 16,000 for a frame depend on
                // that.
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }

    // The comparison has to wait until all runs are done, because the reference is registered last
    // and its time is missing before then.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto reference = m_times.find("Reference_PlainContains");
        // A filter on the command line can leave the reference out. There is nothing to divide by
        // then, so only the usual table appears.
        if (reference == m_times.end()) {
            return;
        }
        std::printf("\n20,000 tags, query \"%s\"\n", qPrintable(kQuery));
        std::printf("%-28s %12s %14s %8s %12s\n", "operation", "ours us", "reference us", "ratio",
                    "of 16 ms");
        for (const auto& [name, time] : m_times) {
            // Searching backwards from position 0 can only match at the start, so this tests for
            // the prefix. The five characters of Ours_ are cut off again below.
            if (name.rfind("Ours_", 0) != 0) {
                continue;
            }
            // A time of 400 us beside a reference of 800 us prints a ratio of 0.500 and 2.5% of a
            // frame.
            std::printf("%-28s %12.1f %14.1f %8.3f %11.1f%%\n", name.substr(5).c_str(), time,
                        reference->second, time / reference->second, time / 16000.0 * 100.0);
        }
        std::printf("reference: QString::contains(query, Qt::CaseInsensitive) over every path\n");
    }

private:
    // Sorted by name, so the rows of the table come in alphabetical order and not in the order of
    // registration.
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Passed by address, so it has to live until the run is over. It takes the place of the
    // default console output, which it still prints through its base class.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
