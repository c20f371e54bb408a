// Notes export and import on a generated library (1,000 notes of about 2 KB, a tenth of them
// Chinese, in three spaces with nested tags; VESKO_BENCH_NOTES changes the count). Each figure
// has a reference run on the same input in the same process:
//   BM_Export        vs BM_ExportRef_Libzip: bare libzip writing the very same file names and
//                    bytes into a zip (what an export cannot do with less work);
//   BM_Import        vs BM_ImportRef_CreateMany: the store's batch creation of the same notes in
//                    batches of 500 (what an import cannot do with less work).
// Targets: export within 3x of its reference, import within 2x.

#include "exchange/notes_exporter.h"
#include "exchange/notes_importer.h"
#include "store/notes_store.h"
#include "store/uuid.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <zip.h>

namespace {

using namespace vesko;

std::size_t benchNoteCount()
{
    if (const char* text = std::getenv("VESKO_BENCH_NOTES")) {
        const long value = std::strtol(text, nullptr, 10);
        if (value > 0)
            return static_cast<std::size_t>(value);
    }
    return 1000;
}

std::filesystem::path benchFolder(const std::string& prefix)
{
    const auto path = std::filesystem::temp_directory_path() / (prefix + store::Uuid::v4());
    std::filesystem::create_directories(path);
    return path;
}

std::string benchText(std::mt19937& rng, bool chinese)
{
    static const std::vector<std::string> words = {
        "note", "plan", "archive", "market", "review", "garden", "signal", "window", "ledger",
        "vector", "summer", "orbit", "module", "harbor", "letter", "stone", "river", "bridge"};
    static const std::vector<std::string> hanzi = {"笔记", "计划", "归档", "市场", "回顾",
                                                   "花园", "信号", "窗口", "账本", "项目"};
    std::string text = chinese ? "# 笔记 " : "# Note ";
    text += std::to_string(rng()) + "\n\n";
    while (text.size() < 2048) {
        text += chinese ? hanzi[rng() % hanzi.size()] : words[rng() % words.size()];
        text += (rng() % 12 == 0) ? (chinese ? "。\n" : ".\n") : (chinese ? "" : " ");
    }
    return text;
}

// The notes once, as the store takes them, and a store on its own root that holds them.
struct BenchLibrary {
    BenchLibrary()
    {
        std::mt19937 rng(11);
        const std::size_t count = benchNoteCount();
        for (std::size_t i = 0; i < count; ++i) {
            store::NoteCreateIn in;
            const bool chinese = i % 10 == 0;
            in.content = benchText(rng, chinese);
            in.title = chinese ? "笔记 " + std::to_string(i) : "Note " + std::to_string(i);
            in.pinned = i % 50 == 0;
            in.tags = {"area/" + std::to_string(i % 7), "ROOT/project/" + std::to_string(i % 13)};
            in.meta = R"({"n":)" + std::to_string(i) + R"(,"f":1.5,"s":"x"})";
            notes.push_back(std::move(in));
        }
        root = benchFolder("exchange-bench-src-");
        store = openStore(root);
        std::vector<std::string> spaceIds;
        for (const char* name : {"Work", "Life", "工作"})
            spaceIds.push_back(store->spaceCreate(name));
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (i % 4 != 0)
                notes[i].spaceId = spaceIds[i % spaceIds.size()];
        }
        for (std::size_t start = 0; start < notes.size(); start += 500) {
            const std::vector<store::NoteCreateIn> batch(
                notes.begin() + static_cast<std::ptrdiff_t>(start),
                notes.begin() + static_cast<std::ptrdiff_t>(std::min(start + 500, notes.size())));
            (void)store->noteCreateMany(batch);
        }
        archive = exchange::NotesExporter::exportNotes(*store, {});
        // The same archive kept aside: later exports prune older ones.
        kept = root / "kept-archive.zip";
        std::filesystem::copy_file(archive, kept);
        readEntries();
    }
    ~BenchLibrary()
    {
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static std::unique_ptr<store::NotesStore> openStore(const std::filesystem::path& at)
    {
        store::NotesStoreOptions options;
        options.durableCommits = false;
        return std::make_unique<store::NotesStore>(at, options);
    }

    // The names and bytes the export wrote, for the bare libzip reference.
    void readEntries()
    {
        int error = 0;
        zip_t* zip = zip_open(kept.c_str(), ZIP_RDONLY, &error);
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
            std::string bytes(static_cast<std::size_t>(stat.size), '\0');
            zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
            zip_fread(file, bytes.data(), bytes.size());
            zip_fclose(file);
            entries.emplace_back(stat.name, std::move(bytes));
        }
        zip_discard(zip);
    }

    std::vector<store::NoteCreateIn> notes;
    std::filesystem::path root;
    std::unique_ptr<store::NotesStore> store;
    std::filesystem::path archive;
    std::filesystem::path kept;
    std::vector<std::pair<std::string, std::string>> entries;
};

BenchLibrary& benchLibrary()
{
    static BenchLibrary library;
    return library;
}

void BM_Export(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    for (auto _ : state) {
        const auto path = exchange::NotesExporter::exportNotes(*library.store, {});
        benchmark::DoNotOptimize(path);
    }
    state.counters["notes"] = static_cast<double>(library.notes.size());
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_ExportRef_Libzip(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    const auto target = library.root / "reference.zip";
    for (auto _ : state) {
        int error = 0;
        zip_t* zip = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& [name, bytes] : library.entries) {
            zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
            zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        zip_close(zip);
    }
    state.counters["notes"] = static_cast<double>(library.entries.size());
}
BENCHMARK(BM_ExportRef_Libzip)->Unit(benchmark::kMillisecond);

// Every iteration starts on an empty documents root, made outside the timing.
template <typename Run> void importLike(benchmark::State& state, Run&& run)
{
    for (auto _ : state) {
        state.PauseTiming();
        const auto root = benchFolder("exchange-bench-dst-");
        auto target = BenchLibrary::openStore(root);
        state.ResumeTiming();
        run(*target);
        state.PauseTiming();
        target.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        state.ResumeTiming();
    }
    state.counters["notes"] = static_cast<double>(benchLibrary().notes.size());
}

void BM_Import(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    importLike(state, [&library](store::NotesStore& target) {
        const auto result = exchange::NotesImporter::importNotes(target, library.kept, {});
        if (result.addedCount != library.notes.size())
            std::abort();
    });
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_ImportRef_CreateMany(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    importLike(state, [&library](store::NotesStore& target) {
        // The spaces the import creates by name, then the same notes in the same batches.
        std::vector<std::string> spaceIds;
        for (const char* name : {"Work", "Life", "工作"})
            spaceIds.push_back(target.spaceCreate(name));
        std::vector<store::NoteCreateIn> batch;
        batch.reserve(500);
        for (std::size_t i = 0; i < library.notes.size(); ++i) {
            store::NoteCreateIn in = library.notes[i];
            in.id = store::Uuid::v4();
            if (in.spaceId)
                in.spaceId = spaceIds[i % spaceIds.size()];
            batch.push_back(std::move(in));
            if (batch.size() == 500 || i + 1 == library.notes.size()) {
                (void)target.noteCreateMany(batch);
                batch.clear();
            }
        }
    });
}
BENCHMARK(BM_ImportRef_CreateMany)->Unit(benchmark::kMillisecond);

} // namespace
