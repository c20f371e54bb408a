// Notes export and import on a generated library (10,000 notes of about 2 KB, a tenth of them
// Chinese, in three spaces with nested tags; VESKO_BENCH_NOTES changes the count). Each figure
// has a reference run on the same input in the same process:
//   BM_Export        vs BM_ExportRef_Libzip: bare libzip writing the very same file names and
//                    bytes into a zip (what an export cannot do with less work);
//   BM_Import        vs BM_ImportRef_CreateMany: the store's batch creation of the same notes in
//                    batches of 500 (what an import cannot do with less work).
// Targets: export within 3x of its reference, import within 2x; BM_Export and BM_Import print the
// ratio ("x_ref") beside a reference run timed once before their loop.
//
// Peak memory of imports of hostile and large sources (one run each; counter peak_MiB is the
// growth of resident memory over the run), each beside a reference on the same input that shows
// the floor: libzip streaming every Markdown entry of the archive through one 64 KiB buffer,
// stopping at the size the entry claims (for the note file, the same bytes without the front
// matter imported as plain text):
//   BM_ImportPeak_AliasBomb      a note whose 400-byte front matter expands to a 30 MB meta;
//   BM_ImportPeak_ClaimsTooMuch  40 entries of 30 MiB in 1.2 MB (1.2 GiB, past the total cap);
//   BM_ImportPeak_Understated    the same with headers that claim 1,000 bytes each;
//   BM_ImportPeak_TinyEntries    150,000 one-byte entries (past the entry count cap);
//   BM_ImportPeak_LargeNotes     24 notes of 4 MiB, within every cap (imported).

#include "exchange/notes_exporter.h"
#include "exchange/notes_importer.h"
#include "store/notes_store.h"
#include "store/uuid.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <random>
#include <stdexcept>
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
    return 10000;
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
        archive = exchange::NotesExporter::exportNotes(*store, {}).archive;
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

void writeReferenceZip(const BenchLibrary& library, const std::filesystem::path& target)
{
    int error = 0;
    zip_t* zip = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : library.entries) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(zip);
}

double secondsOf(const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our figure beside the reference's, timed once on the same input before the measured loop.
void setRatio(benchmark::State& state, double referenceSeconds, double oursSeconds)
{
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ref_ms"] = referenceSeconds * 1e3;
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["x_ref"] = referenceSeconds > 0 ? oursSeconds / n / referenceSeconds : 0;
}

void BM_Export(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    const double reference =
        secondsOf([&library] { writeReferenceZip(library, library.root / "reference.zip"); });
    double ours = 0;
    for (auto _ : state) {
        ours += secondsOf([&library] {
            const auto path = exchange::NotesExporter::exportNotes(*library.store, {}).archive;
            benchmark::DoNotOptimize(path);
        });
    }
    state.counters["notes"] = static_cast<double>(library.notes.size());
    setRatio(state, reference, ours);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_ExportRef_Libzip(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    for (auto _ : state) {
        writeReferenceZip(library, library.root / "reference.zip");
    }
    state.counters["notes"] = static_cast<double>(library.entries.size());
}
BENCHMARK(BM_ExportRef_Libzip)->Unit(benchmark::kMillisecond);

// The store's batch creation of the library's notes, as an import stores them.
void createManyLikeImport(const BenchLibrary& library, store::NotesStore& target)
{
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
}

// `run` on an empty documents root made and removed outside the timing; answers its seconds.
template <typename Run> double onEmptyRoot(Run&& run)
{
    const auto root = benchFolder("exchange-bench-dst-");
    auto target = BenchLibrary::openStore(root);
    const double seconds = secondsOf([&] { run(*target); });
    target.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return seconds;
}

// Every iteration starts on an empty documents root, made outside the timing (manual time).
template <typename Run> double importLike(benchmark::State& state, Run&& run)
{
    double total = 0;
    for (auto _ : state) {
        const double seconds = onEmptyRoot(run);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["notes"] = static_cast<double>(benchLibrary().notes.size());
    return total;
}

void BM_Import(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    const double reference =
        onEmptyRoot([&library](store::NotesStore& target) { createManyLikeImport(library, target); });
    const double ours = importLike(state, [&library](store::NotesStore& target) {
        const auto result = exchange::NotesImporter::importNotes(target, library.kept, {});
        if (result.addedCount != library.notes.size())
            std::abort();
    });
    setRatio(state, reference, ours);
}
BENCHMARK(BM_Import)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportRef_CreateMany(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    (void)importLike(state, [&library](store::NotesStore& target) {
        createManyLikeImport(library, target);
    });
}
BENCHMARK(BM_ImportRef_CreateMany)->UseManualTime()->Unit(benchmark::kMillisecond);

// Growth of resident memory from its construction on: the kernel's high-water mark is reset to
// what is resident now (freed heap handed back first), so the figure is this run's own.
class ResidentPeak final {
public:
    ResidentPeak()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = statusKiB("VmRSS:");
    }
    [[nodiscard]] double grownMiB() const { return static_cast<double>(statusKiB("VmHWM:") - m_start) / 1024.0; }

private:
    static std::int64_t statusKiB(const std::string& key)
    {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(key, 0) == 0)
                return std::stoll(line.substr(key.size()));
        }
        return 0;
    }

    std::int64_t m_start = 0;
};

std::string peakRepeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + piece;
    return text;
}

// The hostile and large sources, written once into a folder of their own.
struct PeakSources {
    PeakSources() : folder(benchFolder("exchange-bench-peak-"))
    {
        std::string block = "a: &a [" + peakRepeated("\"lol\"", 9) + "]\n";
        for (char level = 'b'; level <= 'g'; ++level)
            block += std::string(1, level) + ": &" + level + " [" +
                     peakRepeated("*" + std::string(1, static_cast<char>(level - 1)), 9) + "]\n";
        block += "meta: {x: *g}\n";
        bomb = folder / "bomb.md";
        std::ofstream(bomb, std::ios::binary) << "---\n" << block << "---\nbody\n";
        plain = folder / "plain.md";
        std::ofstream(plain, std::ios::binary) << block << "body\n";

        int error = 0;
        const std::string large(30u << 20, 'a');
        const auto single = folder / "single.zip";
        zip_t* one = zip_open(single.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_file_add(one, "n.md", zip_source_buffer(one, large.data(), large.size(), 0), 0);
        zip_close(one);
        claimsTooMuch = copies(single, "forty.zip", 40);
        understated = copies(single, "understated.zip", 40);
        understate(understated, 1000);

        tiny = folder / "tiny.zip";
        zip_t* zip = zip_open(tiny.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        static const char text[] = "x";
        for (int i = 0; i < 150000; ++i) {
            const zip_int64_t index = zip_file_add(zip, ("n" + std::to_string(i) + ".md").c_str(),
                                                   zip_source_buffer(zip, text, 1, 0), 0);
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        zip_close(zip);

        std::mt19937 rng(5);
        std::string note;
        while (note.size() < (4u << 20))
            note += benchText(rng, false);
        note.resize(4u << 20);
        const auto singleNote = folder / "single-note.zip";
        one = zip_open(singleNote.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_file_add(one, "n.md", zip_source_buffer(one, note.data(), note.size(), 0), 0);
        zip_close(one);
        largeNotes = copies(singleNote, "large.zip", 24);
    }
    ~PeakSources()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // An archive of `count` copies of the one entry of `single`, copied without inflating.
    std::filesystem::path copies(const std::filesystem::path& single, const std::string& name, int count)
    {
        int error = 0;
        zip_t* one = zip_open(single.c_str(), ZIP_RDONLY, &error);
        const auto archive = folder / name;
        zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; i < count; ++i)
            zip_file_add(zip, ("n" + std::to_string(i) + ".md").c_str(), zip_source_zip(zip, one, 0, 0, 0, -1), 0);
        zip_close(zip);
        zip_discard(one);
        return archive;
    }

    // Every entry's central and local header claims `size` inflated bytes (libzip's layout: no
    // zip64, no comment).
    static void understate(const std::filesystem::path& archive, std::uint32_t size)
    {
        std::string bytes;
        {
            std::ifstream in(archive, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const auto field = [&](std::size_t at, std::size_t width) {
            std::uint32_t value = 0;
            std::memcpy(&value, bytes.data() + at, width);
            return std::size_t{value};
        };
        const std::size_t end = bytes.size() - 22;
        std::size_t record = field(end + 16, 4);
        for (std::size_t i = 0; i < field(end + 10, 2); ++i) {
            std::memcpy(bytes.data() + record + 24, &size, sizeof size);
            std::memcpy(bytes.data() + field(record + 42, 4) + 22, &size, sizeof size);
            record += 46 + field(record + 28, 2) + field(record + 30, 2) + field(record + 32, 2);
        }
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::filesystem::path folder;
    std::filesystem::path bomb;
    std::filesystem::path plain;
    std::filesystem::path claimsTooMuch;
    std::filesystem::path understated;
    std::filesystem::path tiny;
    std::filesystem::path largeNotes;
};

PeakSources& peakSources()
{
    static PeakSources sources;
    return sources;
}

// One import into an empty documents root; the counters say how much resident memory grew and
// whether the import went through.
void importPeak(benchmark::State& state, const std::filesystem::path& source)
{
    for (auto _ : state) {
        state.PauseTiming();
        const auto root = benchFolder("exchange-bench-dst-");
        auto target = BenchLibrary::openStore(root);
        state.ResumeTiming();
        const ResidentPeak peak;
        bool imported = true;
        try {
            (void)exchange::NotesImporter::importNotes(*target, source, {});
        } catch (const std::runtime_error&) {
            imported = false;
        }
        state.counters["peak_MiB"] = peak.grownMiB();
        state.counters["imported"] = imported ? 1 : 0;
        state.PauseTiming();
        target.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        state.ResumeTiming();
    }
}

// The floor: every Markdown entry streamed through one buffer, no further than it claims.
void streamPeak(benchmark::State& state, const std::filesystem::path& archive)
{
    for (auto _ : state) {
        const ResidentPeak peak;
        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        std::vector<char> chunk(65536);
        std::uint64_t total = 0;
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
            zip_stat_t stat;
            zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
            zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
            for (std::uint64_t read = 0; read <= stat.size;) {
                const zip_int64_t got = zip_fread(file, chunk.data(), chunk.size());
                if (got <= 0)
                    break;
                read += static_cast<std::uint64_t>(got);
                total += static_cast<std::uint64_t>(got);
            }
            zip_fclose(file);
        }
        zip_discard(zip);
        benchmark::DoNotOptimize(total);
        state.counters["peak_MiB"] = peak.grownMiB();
    }
}

void BM_ImportPeak_AliasBomb(benchmark::State& state)
{
    importPeak(state, peakSources().bomb);
}
BENCHMARK(BM_ImportPeak_AliasBomb)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeakRef_PlainNote(benchmark::State& state)
{
    importPeak(state, peakSources().plain);
}
BENCHMARK(BM_ImportPeakRef_PlainNote)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeak_ClaimsTooMuch(benchmark::State& state)
{
    importPeak(state, peakSources().claimsTooMuch);
}
BENCHMARK(BM_ImportPeak_ClaimsTooMuch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeakRef_StreamClaimsTooMuch(benchmark::State& state)
{
    streamPeak(state, peakSources().claimsTooMuch);
}
BENCHMARK(BM_ImportPeakRef_StreamClaimsTooMuch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeak_Understated(benchmark::State& state)
{
    importPeak(state, peakSources().understated);
}
BENCHMARK(BM_ImportPeak_Understated)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeakRef_StreamUnderstated(benchmark::State& state)
{
    streamPeak(state, peakSources().understated);
}
BENCHMARK(BM_ImportPeakRef_StreamUnderstated)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeak_TinyEntries(benchmark::State& state)
{
    importPeak(state, peakSources().tiny);
}
BENCHMARK(BM_ImportPeak_TinyEntries)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeakRef_StreamTinyEntries(benchmark::State& state)
{
    streamPeak(state, peakSources().tiny);
}
BENCHMARK(BM_ImportPeakRef_StreamTinyEntries)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeak_LargeNotes(benchmark::State& state)
{
    importPeak(state, peakSources().largeNotes);
}
BENCHMARK(BM_ImportPeak_LargeNotes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportPeakRef_StreamLargeNotes(benchmark::State& state)
{
    streamPeak(state, peakSources().largeNotes);
}
BENCHMARK(BM_ImportPeakRef_StreamLargeNotes)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
