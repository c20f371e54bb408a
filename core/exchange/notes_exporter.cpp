/*
 * Writes the notes that pass the chosen filters into a zip archive, each as a Markdown file with
 * YAML front matter, along with the stored pictures they refer to. exportNotes() pages through the
 * store, picks a name for each note and hands its text to ZipWriter, while ExportPictures adds the
 * pictures and records the missing ones in the shared result. Nothing is written until
 * ZipWriter::close(). The archive is built under a ".part" name and renamed once complete, and
 * older exports are pruned last.
 */
#include "exchange/notes_exporter.h"

#include "exchange/exchange_path_name.h"
#include "exchange/exchange_pictures.h"
#include "media/image_path_resolver.h"
#include "store/notes_store.h"
#include "store/store_records.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <zip.h>

namespace vesko::exchange {

namespace {

// The archive just written is one of the five.
constexpr std::size_t kKeptExports = 5;

// The day depends on the machine's time zone: 23:30 UTC on 1 March is 2 March at UTC+2.
QDate localDayOf(const std::string& isoTime)
{
    return QDateTime::fromString(QString::fromStdString(isoTime), Qt::ISODateWithMs)
        .toLocalTime()
        .date();
}

// Absent and empty both give an invalid QDate, which exportNotes() takes as no bound. Text that is
// no date throws, so that a mistyped bound does not silently export everything.
QDate parseDay(const std::optional<std::string>& day)
{
    if (!day || day->empty()) {
        return {};
    }
    const QDate parsed = QDate::fromString(QString::fromStdString(*day), Qt::ISODate);
    if (!parsed.isValid()) {
        throw std::runtime_error("not a date: " + *day);
    }
    return parsed;
}

// The closing slash makes prefix tests work on whole tag segments: "work/" starts "work/plan/" but
// not "workshop/". An empty tag stays empty.
std::string withSlash(const std::string& tag)
{
    return tag.empty() || tag.back() == '/' ? tag : tag + "/";
}

// True for the filter's own tag and for its sub-tags. An empty filter is ruled out first, because
// its empty prefix would match every tag.
bool underTag(const std::string& tag, const std::string& filter)
{
    const std::string t = withSlash(tag);
    const std::string f = withSlash(filter);
    return !f.empty() && t.compare(0, f.size(), f) == 0;
}

// The folder of a note below the root: the path of its first tag under the root.
std::vector<std::string> folderOf(const std::vector<std::string>& tags,
                                  const std::optional<std::string>& root)
{
    if (!root || root->empty()) {
        return {};
    }
    const std::string prefix = withSlash(*root);
    for (const std::string& tag : tags) {
        const std::string t = withSlash(tag);
        // The tag must be longer than the root, so the root tag itself gives no folder and the
        // search goes on: with root "work" and tags "work", "work/a/b" the folder is "a", "b".
        if (t.size() > prefix.size() && t.compare(0, prefix.size(), prefix) == 0) {
            std::vector<std::string> parts;
            const QStringList segments =
                QString::fromStdString(t.substr(prefix.size())).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            for (const QString& s : segments) {
                // Each segment is cleaned by itself, so that the slashes between tag levels become
                // folders.
                parts.push_back(ExchangePathName::segment(s.toStdString(), "_"));
            }
            return parts;
        }
    }
    return {};
}

// Counts every regular file in the folder, so a leftover ".part" file goes in time too. Errors are
// ignored, since the export is already complete when this runs.
void pruneOldExports(const std::filesystem::path& folder, const std::filesystem::path& keep)
{
    std::vector<std::filesystem::directory_entry> archives;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // The new archive is left out of the list, so it survives whatever its time stamp says.
        if (entry.path() != keep && entry.is_regular_file(error)) {
            archives.push_back(entry);
        }
    }
    // Newest first, so that the files to drop are at the end.
    std::sort(archives.begin(), archives.end(), [](const auto& a, const auto& b) {
        std::error_code e;
        return a.last_write_time(e) > b.last_write_time(e);
    });
    // With six older files the loop starts at index 4 and removes the two oldest; four stay beside
    // the new archive.
    for (std::size_t i = kKeptExports - 1; i < archives.size(); ++i) {
        std::filesystem::remove(archives[i].path(), error);
    }
}

// What the user saves and may unpack anywhere carries ordinary modes whatever the process's
// umask; libzip would give buffers 0666 and copy a file's own (owner-only) mode.
constexpr zip_uint32_t kArchiveFileMode = 0100644;
// The leading octal digits are the Unix file type, the last three the permissions.
constexpr zip_uint32_t kArchiveFolderMode = 040755;

// Owns the libzip handle. Entries are only registered until close() writes them all; an object
// destroyed without a successful close() discards them, so an exception midway leaves no
// half-written archive.
class ZipWriter final {
public:
    explicit ZipWriter(const std::filesystem::path& file)
    {
        int error = 0;
        m_zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (m_zip == nullptr) {
            throw std::runtime_error("cannot create the export archive: " + file.string());
        }
    }
    ~ZipWriter()
    {
        if (m_zip != nullptr) {
            zip_discard(m_zip);
        }
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const std::string& name, std::string bytes)
    {
        // With its last argument 0, zip_source_buffer neither copies nor frees the bytes, so they
        // must live until close(). The pointer is therefore taken from the stored string and not
        // from the argument, and a deque does not move its elements when it grows.
        m_texts.push_back(std::move(bytes));
        const std::string& kept = m_texts.back();
        addSource(name, zip_source_buffer(m_zip, kept.data(), kept.size(), 0));
    }
    // The file is read when the archive is closed, so pictures are never all held at once.
    void addFile(const std::string& name, const std::filesystem::path& file)
    {
        // Start 0 and length -1 take the whole file, which must stay in place until close().
        addSource(name, zip_source_file(m_zip, file.c_str(), 0, -1));
    }
    void close()
    {
        // On failure the handle is still ours, so it stays set for the destructor to discard.
        if (zip_close(m_zip) != 0) {
            throw std::runtime_error(std::string("cannot write the export archive: ") +
                                     zip_strerror(m_zip));
        }
        // A successful zip_close has freed the handle; clearing it keeps the destructor from
        // releasing it again.
        m_zip = nullptr;
    }

private:
    // Common path of add() and addFile(): folders first, then the entry, then its mode. A null
    // source is treated like a failed add.
    void addSource(const std::string& name, zip_source_t* source)
    {
        addFolders(name);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (source != nullptr) {
                // libzip takes over the source only when the add succeeds, so after a failure it
                // is freed here.
                zip_source_free(source);
            }
            throw std::runtime_error("cannot add to the export archive: " + name);
        }
        setMode(index, kArchiveFileMode, name);
    }
    // An entry for each folder on the way, so that unpacking gives folders the same modes.
    void addFolders(const std::string& name)
    {
        // "uploads/ab/cd/x.png" gives "uploads/", "uploads/ab/" and "uploads/ab/cd/", outermost
        // first.
        for (std::size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1)) {
            const std::string folder = name.substr(0, slash + 1);
            // libzip refuses a second entry of the same name, so each folder is added at its first
            // use.
            if (!m_folders.insert(folder).second) {
                continue;
            }
            const zip_int64_t index = zip_dir_add(m_zip, folder.c_str(), ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                throw std::runtime_error("cannot add to the export archive: " + folder);
            }
            setMode(index, kArchiveFolderMode, folder);
        }
    }
    void setMode(zip_int64_t index, zip_uint32_t mode, const std::string& name)
    {
        // The Unix mode belongs in the upper 16 bits of the external attributes, and
        // ZIP_OPSYS_UNIX tells the reader to take them that way.
        if (zip_file_set_external_attributes(m_zip, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, mode << 16) != 0) {
            throw std::runtime_error("cannot add to the export archive: " + name);
        }
    }

    zip_t* m_zip = nullptr;
    std::deque<std::string> m_texts; // buffers stay put until the archive is closed
    std::set<std::string> m_folders;
};

// The note's meta on one line with every number as it was written: a round trip through a
// double would turn 1.5e-7 into 1.5e-07 and 1E5 into 100000.0. Strings are written decoded,
// as JSON writes them, so that YAML meets no escape it does not take; a meta that is not JSON
// becomes {}.
std::string exportMetaLine(const std::string& metaJson)
{
    using nlohmann::json;
    // The scan below relies on this test: in valid JSON each string is closed, so it cannot run
    // past the end.
    if (!json::accept(metaJson)) {
        return "{}";
    }
    std::string out;
    out.reserve(metaJson.size());
    for (std::size_t i = 0; i < metaJson.size();) {
        const char c = metaJson[i];
        // Strings are consumed whole further down, so a blank met here lies between tokens.
        // Dropping line breaks is what keeps the meta on one line.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        // Punctuation, literals and numbers are copied character by character, which keeps the
        // spelling of the numbers.
        if (c != '"') {
            out += c;
            ++i;
            continue;
        }
        // The text is valid JSON, so the string ends at the first quote no backslash escapes.
        std::size_t end = i + 1;
        while (metaJson[end] != '"') {
            end += metaJson[end] == '\\' ? 2 : 1;
        }
        ++end;
        // The piece with its quotes is a JSON document of its own. Member names take this path
        // too.
        const std::string text = json::parse(metaJson.substr(i, end - i)).get<std::string>();
        out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        i = end;
    }
    return out;
}

// Adds to the archive, once each, the stored pictures a note refers to; a reference with no
// stored picture is counted (and named, up to a limit) in the result.
class ExportPictures final {
public:
    ExportPictures(const std::filesystem::path& documentsRoot, ZipWriter& zip,
                   ExportNotesResult& result)
        : m_resolver(documentsRoot), m_zip(zip), m_result(result)
    {}

    void addFor(const std::string& noteTitle, const std::string& content)
    {
        for (const std::string& reference : ExchangePictures::references(content)) {
            // Only added pictures are remembered. A missing one is looked up again for each note,
            // so that every note lacking it is counted.
            if (m_added.count(reference) != 0) {
                continue;
            }
            const std::string address = std::string(ExchangePictures::kReferencePrefix) + reference;
            std::filesystem::path stored;
            // A picture that cannot be resolved is reported and the export goes on.
            try {
                stored = m_resolver.resolve(address, std::nullopt);
            } catch (const std::exception&) {
                ++m_result.missingPictureCount;
                // The count goes on past this limit; just the list of names stops growing.
                if (m_result.missingPictures.size() < ExportNotesResult::kMaxNamedPictures) {
                    m_result.missingPictures.push_back({noteTitle, address});
                }
                continue;
            }
            // The stored file's name supplies the full digest and extension, where the reference
            // has only the first 12 digits.
            const std::string file = stored.filename().string();
            const std::size_t dot = file.find('.');
            m_zip.addFile(
                ExchangePictures::archiveName({file.substr(0, dot), file.substr(dot + 1)}), stored);
            m_added.insert(reference);
        }
    }

private:
    media::ImagePathResolver m_resolver;
    ZipWriter& m_zip;
    ExportNotesResult& m_result;
    std::set<std::string> m_added;
};

} // namespace

// Builds one note's file: front matter between two "---" lines, then the content unchanged.
// Without a dir no such line is written, which is how exportNotes() marks a note outside any
// space.
std::string NotesExporter::noteFile(const std::string& id, const std::string& title,
                                    const std::optional<std::string>& dir,
                                    const std::vector<std::string>& tags, bool pinned,
                                    const std::string& createdAt, const std::string& updatedAt,
                                    const std::string& metaJson, const std::string& content)
{
    // JSON strings, lists and mappings are valid YAML flow scalars and collections, so every
    // value is written in its JSON form and read back exactly.
    using nlohmann::json;
    // Indent -1 keeps the value on one line, and a line break inside a title is escaped, so it
    // cannot end the front matter early. Characters beyond ASCII stay as they are, since JSON
    // would escape an emoji as two surrogates, which YAML does not join. Bytes that are not UTF-8
    // become U+FFFD instead of throwing.
    const auto quoted = [](const std::string& s) {
        return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
    };
    // In the order the note keeps its members.
    const std::string meta = exportMetaLine(metaJson);
    std::string out = "---\n";
    out += "id: " + quoted(id) + "\n";
    out += "title: " + quoted(title) + "\n";
    if (dir) {
        out += "dir: " + quoted(*dir) + "\n";
    }
    out += "tags: " + json(tags).dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    out += std::string("pinned: ") + (pinned ? "true" : "false") + "\n";
    out += "created_at: " + quoted(createdAt) + "\n";
    out += "updated_at: " + quoted(updatedAt) + "\n";
    out += "meta: " + meta + "\n";
    out += "---\n";
    out += content;
    return out;
}

ExportNotesResult NotesExporter::exportNotes(store::NotesStore& store,
                                             const ExportNotesOptions& options)
{
    // Parsed before anything is created, so a bad date fails without touching the disk.
    const QDate from = parseDay(options.dateFrom);
    const QDate to = parseDay(options.dateTo);

    const std::filesystem::path folder = store.documentsRoot() / "cache" / "exports";
    std::filesystem::create_directories(folder);
    // Milliseconds give two exports within the same second names of their own.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const std::filesystem::path finalFile =
        folder / ("notes-export-" + stamp.toStdString() + ".zip");
    // In the same folder as the final file, so that the rename stays within one file system.
    const std::filesystem::path partFile = folder / (".notes-export-" + stamp.toStdString() + ".part");

    ExportNotesResult result;
    // Holds whole paths, so "a/Plan.md" and "b/Plan.md" do not clash. It spans all pages of the
    // listing.
    std::set<std::string> taken;
    {
        // The inner block ends the writer's life before the file is looked for below. The pictures
        // object refers to the writer and is declared after it, so it goes first.
        ZipWriter zip(partFile);
        ExportPictures pictures(store.documentsRoot(), zip, result);
        store::NoteListQuery query;
        query.filter = "all";
        for (;;) {
            const store::NoteListOut page = store.noteList(query);
            for (const store::NoteItem& item : page.items) {
                if (item.deletedAt) {
                    continue;
                }
                if (from.isValid() || to.isValid()) {
                    const QDate day = localDayOf(item.updatedAt);
                    if ((from.isValid() && day < from) || (to.isValid() && day > to)) {
                        continue;
                    }
                }
                if (options.tags && !options.tags->empty()) {
                    const bool any = std::any_of(item.tags.begin(), item.tags.end(), [&](const std::string& t) {
                        return std::any_of(options.tags->begin(), options.tags->end(),
                                           [&](const std::string& f) { return underTag(t, f); });
                    });
                    if (!any) {
                        continue;
                    }
                }
                if (options.byDir) {
                    const std::string dir = item.spaceId ? item.spaceName.value_or("") : "";
                    // For the inbox the space's id is tested and not its name, so a space whose
                    // name is absent or empty is not taken for the inbox.
                    if (options.byDir->empty() ? item.spaceId.has_value() : dir != *options.byDir) {
                        continue;
                    }
                }
                // Loaded after the filters, which need just the list item, so the content of notes
                // left out is not fetched.
                const store::NoteDetail detail = store.noteDetail(item.id);
                std::string prefix;
                for (const std::string& part : folderOf(item.tags, options.tagPathRoot)) {
                    prefix += part + "/";
                }
                const std::string base = ExchangePathName::segment(item.title, "Untitled");
                // The folder is part of the base, so a clash gives "work/Plan (2).md" and the
                // number stays before the extension.
                const std::string name = ExchangePathName::unique(prefix + base, ".md", taken);
                // The front matter carries the full title, so what cleaning or numbering changed
                // in the file name is not lost.
                zip.add(name, noteFile(item.id, detail.title,
                                       item.spaceId ? item.spaceName : std::nullopt, detail.tags,
                                       item.pinned != 0, detail.createdAt, detail.updatedAt,
                                       detail.meta, detail.content));
                pictures.addFor(detail.title, detail.content);
            }
            // Only an empty page ends the listing; a page whose notes were all filtered out does
            // not.
            if (page.items.empty()) {
                break;
            }
            // The next page starts from the last item listed, whether or not that note was
            // exported.
            query.cursor = page.items.back().id;
        }
        // Called here and not left to the destructor, because writing can fail and the exception
        // must come before the rename.
        zip.close();
    }
    if (!std::filesystem::exists(partFile)) {
        // libzip writes nothing for an archive without entries; an empty archive is still one.
        static const char kEmptyZip[22] = {'P', 'K', 5, 6};
        FILE* f = std::fopen(partFile.c_str(), "wb");
        if (f == nullptr || std::fwrite(kEmptyZip, 1, sizeof kEmptyZip, f) != sizeof kEmptyZip) {
            if (f != nullptr) {
                std::fclose(f);
            }
            throw std::runtime_error("cannot write the export archive");
        }
        std::fclose(f);
    }
    std::filesystem::rename(partFile, finalFile);
    // Comes after the rename, so older exports go only once the new one is in place.
    pruneOldExports(folder, finalFile);
    result.archive = finalFile;
    return result;
}

} // namespace vesko::exchange
