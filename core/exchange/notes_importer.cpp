/*
 * Reads a zip, a folder or a single file into the notes store, turning each Markdown file into an
 * added, overwritten or copied note. ImportSource lists the source first and charges every claimed
 * size to Budget, so an oversized source fails before a byte is stored. Next the source's stored
 * pictures are written, then the files are read one at a time: UTF-8 repair, front matter parsing,
 * local pictures, tags, space, id conflict. New notes gather in a batch, which must be flushed
 * before an id waiting in it can be looked up. A failure ends the run, and its message gives the
 * count of notes already stored.
 */
#include "exchange/notes_importer.h"

#include "exchange/exchange_path_name.h"
#include "exchange/exchange_pictures.h"
#include "exchange/utf8_repair.h"
#include "store/notes_store.h"
#include "store/space_name_rule.h"
#include "store/store_error.h"
#include "store/store_records.h"
#include "store/tag_path.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <vesko/yaml/bounded_yaml.h>
#include <yaml-cpp/yaml.h>
#include <zip.h>

namespace vesko::exchange {

namespace {

// A batch is stored once it reaches this count or kBatchBytes, whichever comes first. The test
// runs after a note is added, so a batch can pass the byte mark by up to one note.
constexpr std::size_t kBatchSize = 500;
// Texts a batch holds at most before it is stored, so that large notes are not kept by the
// hundred.
constexpr std::uint64_t kBatchBytes = 16ull << 20;
// Device name recorded for notes the import creates and for those it overwrites.
constexpr const char* kDevice = "import";

// One file of the source, read when its turn comes so that only one is held at a time.
struct SourceEntry {
    // For a file on disk this is the full path, for a zip entry the raw entry name.
    std::string name; // as the messages show it
    std::string shownName; // as the import's result names it: below the source, valid UTF-8
    std::vector<std::string> folders; // below the source's root
    // Taken at listing time and binding afterwards: forEachChunk refuses any byte past it, and
    // read() reserves this much memory.
    std::uint64_t declaredBytes = 0; // what the archive's directory or the file system says
    zip_uint64_t index = 0; // inside a zip
    // Being empty is what marks an entry as a zip entry; forEachChunk and importPictures branch on
    // it.
    std::filesystem::path file; // of a folder or one file; empty inside a zip
};

bool isMarkdownName(const std::string& name)
{
    const QString n = QString::fromStdString(name).toLower();
    return n.endsWith(QStringLiteral(".md")) || n.endsWith(QStringLiteral(".markdown"));
}

// The folders of a '/'-separated path, without the last segment, which is the file's name.
// "./work//plans/a.md" splits into ".", "work", "plans", "a.md" and gives {"work", "plans"};
// "a.md" gives an empty list.
std::vector<std::string> splitFolders(const std::string& path)
{
    std::vector<std::string> parts;
    const QStringList segments = QString::fromStdString(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        if (segments[i] != QLatin1String(".")) {
            parts.push_back(segments[i].toStdString());
        }
    }
    return parts;
}

// Holds one import to its ImportLimits by throwing as soon as one is passed. Claimed sizes and
// bytes really read have separate tallies, each held to maxTotalBytes on its own: the first stops
// an import early, the second also covers pictures beside the notes, which are never listed and so
// never declared.
class Budget final {
public:
    explicit Budget(const ImportLimits& limits) : m_limits(limits) {}
    void countEntries(std::uint64_t entries) const
    {
        if (entries > m_limits.maxEntries) {
            throw std::runtime_error("the source holds too many files (at most " +
                                     std::to_string(m_limits.maxEntries) + ")");
        }
    }
    // Sizes that archives and folders claim, before anything is read.
    void countDeclared(std::uint64_t entryBytes, const std::string& name)
    {
        refuseEntry(entryBytes, name);
        m_declared += entryBytes;
        if (m_declared > m_limits.maxTotalBytes) {
            refuseTotal();
        }
    }
    // `entryBytes` is the size of the entry so far and `more` the part of it not yet counted. A
    // 100000-byte file on disk arrives as (65536, 65536) and then (100000, 34464), so the entry is
    // measured whole while the total grows by 100000 once.
    void countBytes(std::uint64_t entryBytes, std::uint64_t more, const std::string& name)
    {
        refuseEntry(entryBytes, name);
        countTotal(more);
    }
    // A stored picture of the source is streamed to disk, never held: only the total binds it.
    void countDeclaredPicture(std::uint64_t bytes)
    {
        // Kept apart from countDeclared, which would also hold the picture to maxEntryBytes.
        m_declared += bytes;
        if (m_declared > m_limits.maxTotalBytes) {
            refuseTotal();
        }
    }
    // For bytes that pass through without being held, so no per-entry cap applies.
    void countTotal(std::uint64_t more)
    {
        m_total += more;
        if (m_total > m_limits.maxTotalBytes) {
            refuseTotal();
        }
    }

private:
    void refuseEntry(std::uint64_t entryBytes, const std::string& name) const
    {
        if (entryBytes > m_limits.maxEntryBytes) {
            throw std::runtime_error("a file inflates past " + std::to_string(m_limits.maxEntryBytes) +
                                     " bytes: " + name);
        }
    }
    [[noreturn]] void refuseTotal() const
    {
        throw std::runtime_error("the source inflates past " + std::to_string(m_limits.maxTotalBytes) +
                                 " bytes in all");
    }

    ImportLimits m_limits;
    // Sum of the sizes claimed while listing.
    std::uint64_t m_declared = 0;
    // Sum of the bytes read, whether from entries or from pictures beside the notes.
    std::uint64_t m_total = 0;
};

// A stored picture of an archive (or of a folder it was unpacked into), under the name the
// export gave it.
struct PictureEntry {
    SourceEntry source;
    ExchangePictures::StoredName stored;
};

// A zip, a folder or one file: its Markdown entries listed (and their claimed sizes checked)
// up front, each read only when the import reaches it.
class ImportSource final {
public:
    // Lists the whole source, so construction throws when there is nothing to import or a limit is
    // passed. The Budget is kept by reference and must outlive this object, as reading goes on
    // charging it.
    ImportSource(const std::filesystem::path& source, Budget& budget)
        : m_budget(budget), m_zip(nullptr, &zip_discard)
    {
        // symlink_status does not follow links, so a source that is itself a link is neither a
        // directory nor a regular file here and ends in the exception below.
        const auto status = std::filesystem::symlink_status(source);
        if (std::filesystem::is_directory(status)) {
            m_root = source;
            listFolder(source);
        } else if (std::filesystem::is_regular_file(status)) {
            m_root = source.parent_path();
            if (isZip(source)) {
                listZip(source);
            } else {
                // A file named directly is taken whatever its extension, since isMarkdownName is
                // not asked. It has no folders, so it never gets a tag made from its path.
                m_budget.countEntries(1);
                addFile(source, {}, source.filename().string());
            }
        } else {
            throw std::runtime_error("nothing to import at: " + source.string());
        }
    }

    [[nodiscard]] const std::vector<SourceEntry>& entries() const { return m_entries; }
    // The folder pictures are taken from; only they may be read beside the notes.
    [[nodiscard]] const std::filesystem::path& root() const { return m_root; }

    // The entry's bytes. Nothing past what it claims (at most an entry's cap) is kept, and the
    // inflating stops one chunk past it: a header that understates its entry cannot get by.
    [[nodiscard]] std::string read(const SourceEntry& entry)
    {
        std::string bytes;
        // The claim passed maxEntryBytes when the entry was listed, which bounds this reservation.
        bytes.reserve(static_cast<std::size_t>(entry.declaredBytes));
        forEachChunk(entry, [&](const char* chunk, std::uint64_t got) {
            bytes.append(chunk, static_cast<std::size_t>(got));
            m_budget.countBytes(bytes.size(), got, entry.name);
        });
        return bytes;
    }

    // Puts the source's stored pictures where a note's reference finds them
    // ("uploads/ab/cd/<digest>.<ext>" of the documents root), whatever becomes of the notes.
    // One stored there already is not read; each other one is streamed through a hidden part
    // file and kept only when its bytes hash to its name.
    void storePictures(const std::filesystem::path& documentsRoot)
    {
        // Runs over the pictures the listing recognised by their archive name. A failure to read
        // or write one throws and ends the import, while a digest mismatch only drops that
        // picture.
        for (const PictureEntry& picture : m_pictures) {
            const std::filesystem::path stored =
                documentsRoot / ExchangePictures::archiveName(picture.stored);
            std::error_code error;
            if (std::filesystem::exists(stored, error)) {
                continue;
            }
            std::filesystem::create_directories(stored.parent_path());
            const std::filesystem::path part =
                stored.parent_path() / ("." + picture.stored.digest + ".part");
            // Removes the part file on every way out of this turn of the loop: a mismatch, an
            // exception, or success, when the rename has already taken it away and the removal
            // finds nothing. It is declared after `part`, so it is destroyed first and its pointer
            // is still valid.
            const std::unique_ptr<const std::filesystem::path,
                                  void (*)(const std::filesystem::path*)>
                dropPart(&part, [](const std::filesystem::path* file) {
                    std::error_code ignored;
                    std::filesystem::remove(*file, ignored);
                });
            // Fed with the same chunks that go to disk, so the picture is read once and never held
            // whole.
            QCryptographicHash hash(QCryptographicHash::Sha256);
            {
                // The inner scope closes the file before its digest is judged and it is renamed.
                std::ofstream out(part, std::ios::binary | std::ios::trunc);
                forEachChunk(picture.source, [&](const char* chunk, std::uint64_t got) {
                    m_budget.countTotal(got);
                    hash.addData(QByteArrayView(chunk, static_cast<qsizetype>(got)));
                    out.write(chunk, static_cast<std::streamsize>(got));
                });
                // A stream that fails stays failed, so this one check also catches a failed open
                // and any earlier failed write.
                if (!out.flush()) {
                    throw std::runtime_error("cannot store the picture " + picture.source.name);
                }
            }
            if (hash.result().toHex().toStdString() != picture.stored.digest) {
                qWarning().noquote()
                    << "import: left out a picture whose bytes do not match its name"
                    << QString::fromStdString(picture.source.shownName);
                continue;
            }
            // Part file and target share a folder, so this is a rename within one file system, and
            // an incomplete picture never stands under its final name. That matters because the
            // exists() test above trusts the name alone.
            std::filesystem::rename(part, stored);
        }
    }

private:
    // Hands the entry's bytes to `take` a chunk at a time, refusing any past what it claims.
    template <class Take> void forEachChunk(const SourceEntry& entry, Take&& take)
    {
        char chunk[65536];
        std::uint64_t total = 0;
        // Checks the running total before handing the chunk on, so `take` never sees bytes beyond
        // the claim. An entry that claims 10 bytes but yields a first chunk of 65536 is refused on
        // that chunk.
        const auto pass = [&](std::uint64_t got) {
            total += got;
            if (total > entry.declaredBytes) {
                throw std::runtime_error(
                    (entry.file.empty() ? "an archive entry inflates past the " : "a file grew past the ") +
                    std::to_string(entry.declaredBytes) + " bytes " +
                    (entry.file.empty() ? "its header gives: " : "it had when listed: ") + entry.name);
            }
            take(static_cast<const char*>(chunk), got);
        };
        if (entry.file.empty()) {
            zip_file_t* file = zip_fopen_index(m_zip.get(), entry.index, 0);
            if (file == nullptr) {
                throw std::runtime_error("cannot read archive entry: " + entry.name);
            }
            // Closes the entry even when `pass` or `take` throws.
            std::unique_ptr<zip_file_t, decltype(&zip_fclose)> owner(file, &zip_fclose);
            for (;;) {
                const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
                if (got < 0) {
                    throw std::runtime_error("cannot read archive entry: " + entry.name);
                }
                if (got == 0) {
                    break;
                }
                pass(static_cast<std::uint64_t>(got));
            }
        } else {
            std::ifstream in(entry.file, std::ios::binary);
            if (!in) {
                throw std::runtime_error("cannot read the file: " + entry.name);
            }
            // The last, short read sets the stream's fail state but still delivers bytes, hence
            // the gcount() test. 70000 bytes come as 65536 and then 4464; the next read delivers 0
            // and ends the loop.
            while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
                pass(static_cast<std::uint64_t>(in.gcount()));
            }
        }
    }

    // File names are bytes on Linux; the result crosses the wire as UTF-8.
    static std::string shownNameOf(std::string name)
    {
        (void)Utf8Repair::repair(name);
        return name;
    }

    // Goes by the leading bytes "PK" and not by the extension, so a renamed archive is still
    // opened as one. A file shorter than 4 bytes is never a zip.
    static bool isZip(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        return in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K';
    }

    void listZip(const std::filesystem::path& file)
    {
        int error = 0;
        zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
        if (zip == nullptr) {
            throw std::runtime_error("not a readable zip archive: " + file.string());
        }
        // Ownership is taken before anything below can throw. The archive stays open for the
        // object's lifetime because entries are read later by index, and zip_discard closes it
        // without writing to it.
        m_zip.reset(zip);
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        // Counts every entry of the archive, including folders and files of other kinds, whereas
        // listFolder counts only the files it takes.
        m_budget.countEntries(static_cast<std::uint64_t>(std::max<zip_int64_t>(count, 0)));
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
            const std::string name = raw == nullptr ? std::string() : std::string(raw);
            // A name ending in '/' is a folder's own entry and holds no content.
            if (name.empty() || name.back() == '/') {
                continue;
            }
            const bool markdown = isMarkdownName(name);
            const std::optional<ExchangePictures::StoredName> picture =
                markdown ? std::nullopt : ExchangePictures::parseArchiveName(name);
            if (!markdown && !picture) {
                continue;
            }
            // Comes after the test of the kind, so only entries the import would otherwise take
            // are logged.
            if (!ExchangePathName::safeEntryName(name)) {
                qWarning().noquote() << "import: skipped an unsafe archive entry" << QString::fromStdString(name);
                continue;
            }
            zip_uint8_t system = 0;
            zip_uint32_t attributes = 0;
            // Archives made on Unix keep the file mode in the upper 16 bits of the attributes.
            // With 0xA1FF0000 the shift gives 0xA1FF, and the S_IFMT mask leaves 0xA000, which is
            // S_IFLNK. Such an entry's content is a link target, not a note.
            if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 &&
                system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK) {
                qWarning().noquote() << "import: skipped a symlink entry" << QString::fromStdString(name);
                continue;
            }
            zip_stat_t stat;
            zip_stat_init(&stat);
            // An entry without a known size is an error, since both the budget and the check in
            // forEachChunk rest on that size.
            if (zip_stat_index(zip, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
                throw std::runtime_error("cannot read archive entry: " + name);
            }
            SourceEntry entry;
            entry.name = name;
            entry.shownName = shownNameOf(name);
            entry.declaredBytes = stat.size;
            entry.index = index;
            if (picture) {
                m_budget.countDeclaredPicture(stat.size);
                m_pictures.push_back({std::move(entry), *picture});
                continue;
            }
            m_budget.countDeclared(stat.size, name);
            entry.folders = splitFolders(name);
            m_entries.push_back(std::move(entry));
        }
    }

    void addFile(const std::filesystem::path& file, std::vector<std::string> folders,
                 const std::string& shown)
    {
        SourceEntry entry;
        entry.name = file.string();
        entry.shownName = shownNameOf(shown);
        entry.folders = std::move(folders);
        entry.declaredBytes = std::filesystem::file_size(file);
        entry.file = file;
        m_budget.countDeclared(entry.declaredBytes, entry.name);
        m_entries.push_back(std::move(entry));
    }

    void listFolder(const std::filesystem::path& root)
    {
        // The iterator does not descend into linked folders; linked files are skipped below.
        for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
            // is_regular_file() follows links, so the link test is needed beside it to leave out a
            // link to a regular file.
            if (it->is_symlink() || !it->is_regular_file()) {
                continue;
            }
            // Relative to the root and with '/' as separator, the form a zip entry's name has, so
            // parseArchiveName and splitFolders serve both kinds of source.
            const std::string relative =
                std::filesystem::relative(it->path(), root).generic_string();
            const bool markdown = isMarkdownName(it->path().filename().string());
            const std::optional<ExchangePictures::StoredName> picture =
                markdown ? std::nullopt : ExchangePictures::parseArchiveName(relative);
            if (!markdown && !picture) {
                continue;
            }
            // The one added is the file about to be listed: with maxEntries 2 and two files
            // listed, the third makes 3 and throws before it is stored in a list.
            m_budget.countEntries(m_entries.size() + m_pictures.size() + 1);
            if (picture) {
                SourceEntry entry;
                entry.name = it->path().string();
                entry.shownName = shownNameOf(relative);
                entry.declaredBytes = it->file_size();
                entry.file = it->path();
                m_budget.countDeclaredPicture(entry.declaredBytes);
                m_pictures.push_back({std::move(entry), *picture});
                continue;
            }
            addFile(it->path(), splitFolders(relative), relative);
        }
    }

    Budget& m_budget;
    std::unique_ptr<zip_t, decltype(&zip_discard)> m_zip;
    std::filesystem::path m_root;
    std::vector<SourceEntry> m_entries;
    std::vector<PictureEntry> m_pictures;
};

// Expects the extension in lower case and without its dot, as storePicture passes it.
bool isPictureExtension(const QString& extension)
{
    static const QStringList known{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("svg"),
                                   QStringLiteral("bmp")};
    return known.contains(extension);
}

// The picture a hand-written note shows beside it, stored the way the editor stores a pasted
// one ("uploads/aa/bb/<sha256>.<ext>", referenced as "vesko://assets/<12 digits>.<ext>"). Only a
// regular file inside the source's root is taken (no "..", absolute paths or links out of it);
// anything else keeps its reference as written.
std::optional<std::string> storePicture(const std::filesystem::path& folder, const QString& target,
                                        const std::filesystem::path& sourceRoot,
                                        const std::filesystem::path& documentsRoot, Budget& budget)
{
    // Decoded before the checks, so that "%2F" or "%3A" is judged as the '/' or ':' it stands for.
    // It also lets "my%20map.png" find the file "my map.png".
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString extension = decoded.section(QLatin1Char('.'), -1).toLower();
    // The ':' test leaves web addresses, "data:" and existing "vesko:" references alone. The
    // extension is what follows the last dot, so "a.png?x=1" gives "png?x=1" and keeps its
    // reference too.
    if (decoded.contains(QLatin1Char(':')) || decoded.startsWith(QLatin1Char('/')) ||
        decoded.contains(QLatin1Char('\\')) || !isPictureExtension(extension)) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path file = folder / decoded.toStdString();
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return std::nullopt;
    }
    // Resolves links in the folders along the way as well as "..", so the comparison below sees
    // where the file really lies.
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    const std::filesystem::path root = std::filesystem::canonical(sourceRoot, error);
    if (error) {
        return std::nullopt;
    }
    // Compares path components, not characters. With the root /a/notes, the file /a/notes2/x.png
    // differs at "notes2" and is outside, though its text starts with the root's. "../img/x.png"
    // written in a subfolder's note is inside if it resolves below the root.
    const auto inside = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (inside.first != root.end()) {
        qWarning().noquote() << "import: left a picture outside the source as it was" << target;
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(real, error);
    if (error) {
        return std::nullopt;
    }
    // Charged before the file is loaded, as it is held in memory whole. Each reference is charged,
    // even to a picture already stored: a 3 MB file shown by two notes counts as 6 MB.
    budget.countBytes(size, size, real.string());
    std::ifstream in(real, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    const std::string ext = extension.toStdString();
    const std::filesystem::path shelf =
        documentsRoot / "uploads" / digest.substr(0, 2) / digest.substr(2, 2);
    const std::filesystem::path stored = shelf / (digest + "." + ext);
    // The path is made from the digest of the content, so a file already there is taken to be the
    // same picture and not written again.
    if (!std::filesystem::exists(stored, error)) {
        std::filesystem::create_directories(shelf);
        const std::filesystem::path part = shelf / ("." + digest + ".part");
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                throw std::runtime_error("cannot store the picture " + real.string());
            }
        }
        std::filesystem::rename(part, stored);
    }
    return "vesko://assets/" + digest.substr(0, 12) + "." + ext;
}

// Points the note's local pictures ("![map](img/map.png)") at stored copies.
std::string importPictures(const std::string& content, const SourceEntry& entry,
                           const std::filesystem::path& sourceRoot,
                           const std::filesystem::path& documentsRoot, Budget& budget)
{
    // A zip entry has no folder on disk to resolve a relative target against, so its references
    // stay as written. Text without "![" skips the conversion to QString and back.
    if (entry.file.empty() || content.find("![") == std::string::npos) {
        return content;
    }
    // Group 1 is the target, either in angle brackets, where it may hold spaces, or bare up to a
    // space or ')'. Group 2 is an optional quoted title. Only group 1 gets replaced, so the
    // alternative text and the title survive.
    static const QRegularExpression picture(
        QStringLiteral(R"(!\[[^\]\n]*\]\(\s*(<[^>\n]+>|[^)\s]+)(\s+"[^"\n]*")?\s*\))"));
    const QString text = QString::fromStdString(content);
    QString result;
    // Position in `text` up to which the original has been carried over into `result`.
    qsizetype copied = 0;
    for (auto it = picture.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString target = match.captured(1);
        const bool angled = target.startsWith(QLatin1Char('<'));
        if (angled) {
            // "<my map.png>" has 12 characters; mid(1, 10) leaves "my map.png".
            target = target.mid(1, target.size() - 2);
        }
        const std::optional<std::string> stored =
            storePicture(entry.file.parent_path(), target, sourceRoot, documentsRoot, budget);
        if (!stored) {
            // `copied` stays where it is, so this reference goes over unchanged with the next
            // stretch of text.
            continue;
        }
        // For "![map](<a b.png>)" group 1 spans 7 to 16: the first 7 characters are copied, the
        // new reference replaces the target with its brackets, and `copied` becomes 16, leaving
        // ")" for the end.
        result += text.mid(copied, match.capturedStart(1) - copied);
        result += QString::fromStdString(*stored);
        copied = match.capturedEnd(1);
    }
    // A replaced target ends past position 0, so 0 means nothing was replaced and the original
    // string can be returned without a round trip.
    if (copied == 0) {
        return content;
    }
    result += text.mid(copied);
    return result.toStdString();
}

// A plain scalar of YAML's core schema as JSON: null, a bool, or a number written as it was
// (through a double 1.5e-7 would come back as 1.5e-07, 1E5 as 100000.0); none for text,
// which a quoted scalar always is.
std::optional<std::string> plainScalarJson(const YAML::Node& node)
{
    // yaml-cpp gives quoted scalars the tag "!", so "12" or "true" in quotes remains a string.
    if (node.Tag() == "!") {
        return std::nullopt;
    }
    const std::string& text = node.Scalar();
    if (text == "~" || text == "null" || text == "Null" || text == "NULL") {
        return "null";
    }
    if (text == "true" || text == "True" || text == "TRUE") {
        return "true";
    }
    if (text == "false" || text == "False" || text == "FALSE") {
        return "false";
    }
    // JSON's own grammar decides what a number is, so returning the text as it stands yields valid
    // JSON. "007", "+5" and "0x1F" do not parse and become strings. The `false` turns a parse
    // error into a discarded value, which is not a number, instead of an exception.
    if (nlohmann::json::parse(text, nullptr, false).is_number()) {
        return text;
    }
    return std::nullopt;
}

// The value as JSON text. Mappings keep the order their keys are written in; a repeated key
// takes the later value in the earlier place.
void writeMetaJson(const YAML::Node& node, std::string& out)
{
    // Calls itself for each level of nesting, so its stack use depends on the depth limit that
    // parseNote hands to yaml::load.
    switch (node.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
        out += "null";
        return;
    case YAML::NodeType::Sequence: {
        out += '[';
        bool first = true;
        for (const auto& item : node) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeMetaJson(item, out);
        }
        out += ']';
        return;
    }
    case YAML::NodeType::Map: {
        // Members are collected as finished JSON text before anything is written, because a later
        // duplicate may still replace a value. {a: 1, b: 2, a: 3} comes out as {"a":3,"b":2}.
        std::vector<std::pair<std::string, std::string>> members;
        for (const auto& pair : node) {
            // Throws a YAML::Exception for a key that is itself a list or a mapping; parseNote
            // catches it.
            const std::string key = pair.first.as<std::string>();
            std::string value;
            writeMetaJson(pair.second, value);
            const auto same = std::find_if(members.begin(), members.end(),
                                           [&](const auto& member) { return member.first == key; });
            if (same != members.end()) {
                same->second = std::move(value);
            } else {
                members.emplace_back(key, std::move(value));
            }
        }
        out += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            // dump() quotes and escapes the key. The `replace` handler substitutes invalid UTF-8,
            // where the default one would throw.
            out += nlohmann::json(members[i].first)
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            out += ':';
            out += members[i].second;
        }
        out += '}';
        return;
    }
    case YAML::NodeType::Scalar:
        break;
    }
    if (const std::optional<std::string> plain = plainScalarJson(node)) {
        out += *plain;
        return;
    }
    // Whatever is not null, a bool or a number is written as a JSON string.
    out += nlohmann::json(node.Scalar())
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A date of the block ("2026-03-10T12:00:00.000Z", as the export writes it) in ms since the
// epoch; none when it is absent or not a date and time.
std::optional<std::int64_t> dateOf(const YAML::Node& value)
{
    // A key the block lacks arrives as an undefined node, which tests false.
    if (!value || !value.IsScalar()) {
        return std::nullopt;
    }
    const QDateTime time =
        QDateTime::fromString(QString::fromStdString(value.Scalar()).trimmed(), Qt::ISODateWithMs);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time.toMSecsSinceEpoch();
}

// What one file yields. The defaults are what a file without a readable block is imported with: no
// id, an empty title, no tags, empty metadata, and the whole file as content.
struct ParsedNote {
    // True once the block has parsed as a mapping; importNotes makes a tag from the folders only
    // while it is false.
    bool hasBlock = false;
    std::optional<std::string> id;
    std::string title;
    // None and "" differ: none sends the note to the fallback space, "" explicitly to the inbox.
    std::optional<std::string> dir;
    std::vector<std::string> tags;
    bool pinned = false;
    std::string meta = "{}";
    std::optional<std::int64_t> createdMs;
    std::optional<std::int64_t> updatedMs;
    std::string content;
};

// A block that cannot be read (not YAML, not a mapping, or past the limits of its expansion)
// leaves the whole file as the note's text.
ParsedNote parseNote(const std::string& bytes, const std::string& name, const ImportLimits& limits)
{
    ParsedNote note;
    note.content = bytes;
    // The opening line decides the line ending that the closing line must use as well.
    const std::string open = bytes.rfind("---\r\n", 0) == 0 ? "---\r\n" : "---\n";
    if (bytes.rfind(open, 0) != 0) {
        return note;
    }
    const std::string close = open == "---\n" ? "\n---\n" : "\r\n---\r\n";
    // The search starts at the line break that ends the opening line. In "---\nid: a\n---\nHi" it
    // finds `close` at 9, so `after` is 14; the block's text is the 6 characters "id: a\n" from 4
    // on, and the content is "Hi".
    std::size_t end = bytes.find(close, open.size() - 1);
    std::size_t after = end == std::string::npos ? std::string::npos : end + close.size();
    if (end == std::string::npos) {
        // A file may end right after the closing dashes, with no line break. The content is then
        // empty, as `after` equals the file's size.
        const std::string tail = open == "---\n" ? "\n---" : "\r\n---";
        if (bytes.size() >= tail.size() && bytes.compare(bytes.size() - tail.size(), tail.size(), tail) == 0) {
            end = bytes.size() - tail.size();
            after = bytes.size();
        } else {
            return note;
        }
    }
    const std::string text = bytes.substr(open.size(), end + 1 - open.size());
    YAML::Node block;
    try {
        block = yaml::load(text, {limits.maxFrontMatterValues, limits.maxFrontMatterAliases,
                                  limits.maxFrontMatterAliasBytes, limits.maxFrontMatterDepth});
    } catch (const yaml::YamlRefused& refused) {
        qWarning().noquote() << "import: kept the front matter of" << QString::fromStdString(name)
                             << "as text:" << refused.what();
        return note;
    } catch (const YAML::Exception&) {
        return note;
    }
    // Text between two rules, such as "---\nHello\n---\n", is valid YAML but a plain scalar, so it
    // stays part of the note.
    if (!block.IsMap()) {
        return note;
    }
    note.hasBlock = true;
    // From here on the block is gone from the content. An exception below keeps the fields read so
    // far and leaves the rest at their defaults.
    note.content = bytes.substr(after);
    try {
        if (block["id"] && block["id"].IsScalar()) {
            note.id = block["id"].Scalar();
        }
        if (block["title"] && block["title"].IsScalar()) {
            note.title = block["title"].Scalar();
        }
        if (block["dir"] && block["dir"].IsScalar()) {
            note.dir = block["dir"].Scalar();
        }
        if (block["tags"] && block["tags"].IsSequence()) {
            for (const auto& tag : block["tags"]) {
                if (tag.IsScalar()) {
                    note.tags.push_back(tag.Scalar());
                }
            }
        }
        if (block["pinned"] && block["pinned"].IsScalar()) {
            // Accepts only the unquoted spellings plainScalarJson maps to "true"; "yes", 1 or a
            // quoted "true" leave the note unpinned.
            note.pinned = plainScalarJson(block["pinned"]) == "true";
        }
        if (block["meta"] && block["meta"].IsMap()) {
            // Built in a local, so that an exception halfway leaves note.meta at "{}" and not with
            // a broken piece of JSON.
            std::string meta;
            writeMetaJson(block["meta"], meta);
            note.meta = std::move(meta);
        }
        note.createdMs = dateOf(block["created_at"]);
        note.updatedMs = dateOf(block["updated_at"]);
        // A note is not made after its last change: a missing or later creation date takes
        // the update's; a missing update date is the import's.
        if (note.updatedMs && (!note.createdMs || *note.createdMs > *note.updatedMs)) {
            note.createdMs = note.updatedMs;
        }
    } catch (const YAML::Exception&) {
    }
    return note;
}

// Tells whether the store's tag rule accepts the tag, so that one bad tag is dropped by itself
// instead of failing the note. The cleaned result is discarded, as only the absence of an
// exception counts.
bool validTag(const std::string& tag)
{
    const QString text = QString::fromStdString(tag).trimmed();
    if (text.isEmpty()) {
        return false;
    }
    // Compares whole path parts: "a/../b" is refused, while "a..b" gets past this loop.
    for (const QString& part : text.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            return false;
        }
    }
    try {
        (void)store::TagPath::cleanNoteTags({tag});
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Accepts 1 to 64 letters, digits, '-' or '_'. A note whose id fails this is imported as one
// without an id, so it skips the conflict check and is added.
bool validId(const std::string& id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
           });
}

// Maps space names to ids from one listing of the store, taken at construction and extended as
// idOrCreate makes spaces, so files that share a name share its space. The store must outlive it.
class SpaceNames final {
public:
    explicit SpaceNames(store::NotesStore& store) : m_store(store)
    {
        for (const store::SpaceItem& space : store.spaceList()) {
            m_ids.emplace(space.name, space.id);
        }
    }
    // The space id of a name, "" for the inbox; none when the name is not a usable space.
    std::optional<std::string> idOf(const std::string& name)
    {
        if (name.empty()) {
            return std::string();
        }
        if (const auto found = m_ids.find(name); found != m_ids.end()) {
            return found->second;
        }
        return std::nullopt;
    }
    // The same, creating a missing space. A name is held to the rule of a typed one, cleaned
    // as the name fields clean it or refused ("../.." from a crafted file), and a refusal is
    // logged for the file.
    std::optional<std::string> idOrCreate(const std::string& name, const std::string& file,
                                          const std::string& fallback)
    {
        // The name as written is tried first, so an existing space is found without applying the
        // rule to its name.
        if (std::optional<std::string> id = idOf(name)) {
            return id;
        }
        try {
            const std::string clean = store::SpaceNameRule::clean(name);
            // Cleaning may lead to a name that exists already; without this second lookup the
            // import would ask the store to create it again.
            if (std::optional<std::string> id = idOf(clean)) {
                return id;
            }
            const std::string id = m_store.spaceCreate(clean);
            m_ids.emplace(clean, id);
            return id;
        } catch (const std::exception& error) {
            qWarning().noquote() << "import:" << QString::fromStdString(file) << "names the space"
                                 << QString::fromStdString(name) << "that cannot be made ("
                                 << error.what() << "); the note goes to"
                                 << QString::fromStdString(fallback);
            // A refused name is not remembered, so each file that uses it is tried and logged
            // anew.
            return std::nullopt;
        }
    }

private:
    store::NotesStore& m_store;
    std::map<std::string, std::string> m_ids;
};

} // namespace

// Processes files in listing order. When two files carry the same id, the earlier one is the note
// that options.conflict is applied to for the later one.
ImportNotesResult NotesImporter::importNotes(store::NotesStore& store,
                                             const std::filesystem::path& source,
                                             const ImportNotesOptions& options,
                                             const ImportLimits& limits)
{
    Budget budget(limits);
    // Everything the archive's directory or the file system claims is checked here, before
    // anything is read or stored.
    ImportSource files(source, budget);
    // Pictures alone do not make an import; this throws before any of them is stored.
    if (files.entries().empty()) {
        throw std::runtime_error("no notes found in: " + source.string());
    }

    SpaceNames spaces(store);
    std::optional<std::string> fallbackSpace;
    if (options.defaultDir) {
        // Uses idOf, so the default space is looked up but never created. An unknown name leaves
        // fallbackSpace empty, and notes then go to the inbox.
        fallbackSpace = spaces.idOf(*options.defaultDir);
    }
    const bool force = options.defaultDir && options.forceDir.value_or(false);
    // Used only in the log line of a refused space name.
    const std::string fallbackName =
        fallbackSpace && !fallbackSpace->empty() ? "the space " + *options.defaultDir : "the inbox";

    ImportNotesResult result;
    std::vector<store::NoteCreateIn> batch;
    // Ids waiting in `batch`, which the store cannot report yet; flush empties the set along with
    // the batch.
    std::set<std::string> batchIds;
    // Ids added by this run under their own name; unlike batchIds it is never cleared.
    std::set<std::string> importedIds;
    std::uint64_t batchBytes = 0;
    std::uint64_t landed = 0;
    // The count and the clearing come after noteCreateMany, so a batch that throws is not reported
    // as landed.
    const auto flush = [&] {
        if (!batch.empty()) {
            (void)store.noteCreateMany(batch);
            landed += batch.size();
            batch.clear();
            batchIds.clear();
            batchBytes = 0;
        }
    };
    try {
        // Before any note, so that no note is ever stored without the pictures it shows.
        files.storePictures(store.documentsRoot());
        for (const SourceEntry& file : files.entries()) {
            bool repaired = false;
            ParsedNote note;
            {
                // Scoped so that the raw bytes are freed once the note holds its own copy of the
                // text.
                std::string bytes = files.read(file);
                // Before the block is parsed, so that a valid block still reads as one.
                repaired = Utf8Repair::repair(bytes);
                note = parseNote(bytes, file.name, limits);
            }
            if (repaired) {
                qWarning().noquote() << "import: replaced bytes that are not UTF-8 in"
                                     << QString::fromStdString(file.shownName);
            }
            // Called where a note is overwritten, added or copied, so a skipped file is not
            // counted. The count goes on past kMaxNamedFiles while the list of names stops there.
            const auto countRepaired = [&] {
                if (!repaired) {
                    return;
                }
                ++result.invalidUtf8FileCount;
                if (result.invalidUtf8FileNames.size() < ImportNotesResult::kMaxNamedFiles) {
                    result.invalidUtf8FileNames.push_back(file.shownName);
                }
            };
            note.content = importPictures(note.content, file, files.root(), store.documentsRoot(), budget);
            std::vector<std::string> tags;
            // Collects tags in order: the block's own, the one from the folders, then the appended
            // ones. Two that normalize alike count as one, and the first spelling is kept.
            const auto addTag = [&](const std::string& tag) {
                if (!validTag(tag)) {
                    qWarning().noquote() << "import: dropped a bad tag" << QString::fromStdString(tag);
                    return;
                }
                const std::string normal = store::TagPath::normalize(tag);
                for (const std::string& have : tags) {
                    if (store::TagPath::normalize(have) == normal) {
                        return;
                    }
                }
                tags.push_back(tag);
            };
            for (const std::string& tag : note.tags) {
                addTag(tag);
            }
            // With a root displayed as "import", work/plans/a.md gets the tag "import/work/plans".
            // A file with a block keeps to the tags it names.
            if (!note.hasBlock && options.tagPathRoot && !options.tagPathRoot->empty() && !file.folders.empty()) {
                std::string tag = store::TagPath::display(store::TagPath::normalize(*options.tagPathRoot));
                for (const std::string& folder : file.folders) {
                    tag += "/" + folder;
                }
                addTag(tag);
            }
            for (const std::string& tag : options.appendTags.value_or(std::vector<std::string>{})) {
                addTag(tag);
            }

            // The order of choice is the forced default space, the space the note names, the
            // default space, then the inbox, written as "".
            std::optional<std::string> spaceId;
            if (force) {
                spaceId = fallbackSpace;
            } else if (note.dir) {
                spaceId = spaces.idOrCreate(*note.dir, file.name, fallbackName);
            }
            if (!spaceId) {
                spaceId = fallbackSpace.value_or(std::string());
            }

            const bool knownId = note.id && validId(*note.id);
            bool exists = false;
            std::string currentHistory;
            if (knownId) {
                // The earlier file with this id is still in the batch, and noteDetail needs it
                // stored to give the history id an overwrite builds on.
                if (batchIds.count(*note.id) != 0) {
                    flush();
                }
                if (importedIds.count(*note.id) != 0) {
                    exists = true;
                }
                // A StoreError is taken to mean the store has no such note; `exists` then keeps
                // the value it had. Other exceptions end the import.
                try {
                    currentHistory = store.noteDetail(*note.id).historyId;
                    exists = true;
                } catch (const store::StoreError&) {
                }
            }

            store::NoteCreateIn in;
            in.title = note.title;
            in.content = note.content;
            // The inbox is "" within this function but an absent space id in the store's records.
            in.spaceId = spaceId->empty() ? std::nullopt : spaceId;
            in.tags = tags;
            in.meta = note.meta;
            in.pinned = note.pinned;
            in.deviceName = kDevice;
            in.createdMs = note.createdMs;
            in.updatedMs = note.updatedMs;

            if (exists && options.conflict == ImportNoteIdConflict::skip) {
                ++result.skippedCount;
                continue;
            }
            if (exists && options.conflict == ImportNoteIdConflict::overwrite) {
                // Stores the notes listed before this one first, so writes reach the store in
                // source order and `landed` stays true to it.
                flush();
                store::NoteUpdateIn update;
                update.noteId = *note.id;
                // The file's title, as an added note or a copy keeps it.
                if (!note.title.empty()) {
                    update.title = note.title;
                }
                update.content = note.content;
                update.spaceId = in.spaceId;
                update.tags = tags;
                update.meta = note.meta;
                update.deviceName = kDevice;
                // Names the version read above as the one this update follows.
                update.parentHistoryId = currentHistory;
                update.createdMs = note.createdMs;
                update.updatedMs = note.updatedMs;
                (void)store.noteUpdate(update);
                // The update record is given no pinned state, so it is set by a call of its own.
                store.noteMaskAsPinned(*note.id, note.pinned);
                ++result.overwrittenCount;
                // Counted here because an overwrite does not pass through the batch.
                ++landed;
                countRepaired();
                continue;
            }
            // A copy is added without in.id, so it does not claim the existing note's id. A note
            // with no usable id comes here with `exists` false and counts as added.
            if (exists) {
                ++result.copyCount;
            } else {
                ++result.addedCount;
                if (knownId) {
                    in.id = note.id;
                    batchIds.insert(*note.id);
                    importedIds.insert(*note.id);
                }
            }
            countRepaired();
            // Must precede the move below, which empties these strings.
            batchBytes += in.content.size() + in.meta.size();
            batch.push_back(std::move(in));
            if (batch.size() >= kBatchSize || batchBytes >= kBatchBytes) {
                flush();
            }
        }
        // Stores the remainder that reached neither threshold.
        flush();
    } catch (const std::exception& error) {
        // Earlier batches stay stored. With 1200 new small notes and a failure while reading the
        // 1101st, batches at 500 and 1000 are in, so the message says 1000 and the other 100 are
        // lost with the batch.
        throw std::runtime_error("import stopped after " + std::to_string(landed) +
                                 " notes: " + error.what());
    }
    return result;
}

} // namespace vesko::exchange
