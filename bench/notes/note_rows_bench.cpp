// The note list's rows: paging to 100,000 rows in pages of 50 (the core's page size), and one
// editor save patched in at row 50,000. Each figure has a CopyingVector twin: the same work on
// a plain vector that is copied whole on every change, as a list held in one immutable vector
// would be; the pair shows what the shared pages save.

#include "notes/note_rows.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using mirt::core_bridge::CoreList;
using mirt::core_bridge::NoteItem;
using mirt::notes::NoteRows;

// Should stay a multiple of the page size: pages() builds whole pages only, so 100,020 rows would
// become 100,050.
constexpr int kRows = 100'000;
constexpr int kPage = 50;

// Builds the 50 rows numbered from start, so pages whose starts lie 50 apart neither overlap nor
// leave gaps.
std::vector<NoteItem> pageAt(int start)
{
    static const CoreList<QString> tags(std::vector<QString>{QStringLiteral("work/plan")});
    std::vector<NoteItem> page;
    page.reserve(kPage);
    for (int i = start; i < start + kPage; ++i) {
        NoteItem item;
        item.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        item.title = QStringLiteral("Note %1").arg(i);
        item.summary = QStringLiteral("A summary of note %1 as the list shows it").arg(i);
        item.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
        item.updatedAt = item.createdAt;
        item.tags = tags;
        page.push_back(std::move(item));
    }
    return page;
}

const std::vector<std::vector<NoteItem>>& pages()
{
    // Built on the first call and kept: 2,000 pages, the last starting at row 99,950. The
    // benchmarks call this before their timed loops, so making the strings is not measured.
    static const std::vector<std::vector<NoteItem>> all = [] {
        std::vector<std::vector<NoteItem>> list;
        for (int start = 0; start < kRows; start += kPage) {
            list.push_back(pageAt(start));
        }
        return list;
    }();
    return all;
}

// Changes a copy and keeps its id, as a save does; the source row stays as it was.
NoteItem patched(const NoteItem& row)
{
    NoteItem next = row;
    next.title = QStringLiteral("Saved title");
    next.updatedAt = QStringLiteral("2026-01-02T00:00:00Z");
    return next;
}

void BM_PageTo100k_NoteRows(benchmark::State& state)
{
    (void)pages();
    for (auto _ : state) {
        NoteRows rows;
        for (const auto& page : pages()) {
            // Each append yields a new list that takes the old one's place, 2,000 times per pass.
            rows = rows.appended(page);
        }
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_PageTo100k_NoteRows)->Unit(benchmark::kMillisecond);

void BM_PageTo100k_CopyingVector(benchmark::State& state)
{
    (void)pages();
    for (auto _ : state) {
        std::vector<NoteItem> rows;
        for (const auto& page : pages()) {
            // Copies every row gathered so far before adding 50. Over one pass that is 50 × (0 + 1
            // + ... + 1,999), or 99,950,000 row copies.
            std::vector<NoteItem> next = rows;
            next.insert(next.end(), page.begin(), page.end());
            rows = std::move(next);
        }
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_PageTo100k_CopyingVector)->Unit(benchmark::kMillisecond);

void BM_PatchAt50k_NoteRows(benchmark::State& state)
{
    NoteRows rows;
    for (const auto& page : pages()) {
        rows = rows.appended(page);
    }
    for (auto _ : state) {
        // The lookup by id belongs to the figure, since a save knows the note and not its
        // position.
        const qsizetype at = rows.indexOf(rows.at(kRows / 2).id);
        // The result is dropped and rows stays unchanged, so each pass patches the same list.
        NoteRows next = rows.replaced(at, patched(rows.at(at)));
        benchmark::DoNotOptimize(next.size());
    }
}
BENCHMARK(BM_PatchAt50k_NoteRows)->Unit(benchmark::kMicrosecond);

void BM_PatchAt50k_CopyingVector(benchmark::State& state)
{
    std::vector<NoteItem> rows;
    for (const auto& page : pages()) {
        rows.insert(rows.end(), page.begin(), page.end());
    }
    for (auto _ : state) {
        const QString& id = rows[kRows / 2].id;
        // A linear search that passes 50,000 rows before the match. The ids share their first 24
        // characters, so they differ only near the end. The reference to the id stays valid
        // because rows is not modified in the loop.
        const auto at = std::find_if(rows.begin(), rows.end(),
                                     [&](const NoteItem& item) { return item.id == id; });
        std::vector<NoteItem> next = rows;
        next[static_cast<size_t>(at - rows.begin())] = patched(*at);
        benchmark::DoNotOptimize(next.size());
    }
}
BENCHMARK(BM_PatchAt50k_CopyingVector)->Unit(benchmark::kMicrosecond);

} // namespace
