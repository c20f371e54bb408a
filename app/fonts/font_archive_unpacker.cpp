/*
 * Turns a ZIP held in memory into font files in a folder, in two passes. The first reads only the
 * entries' stated names and sizes, chooses what to write and applies the limits, so a package
 * refused there has written nothing. The second inflates the chosen entries chunk by chunk and
 * holds each one to its stated size, which keeps the first pass's sums valid. Every failure leaves
 * by exception, and the two closers release the libzip handles on the way out.
 */
#include "fonts/font_archive_unpacker.h"

#include "fonts/font_paths.h"
#include "fonts/font_variant_utils.h"
#include "platform/file_modes.h"
#include "platform/logging.h"

#include <QFile>
#include <memory>
#include <stdexcept>
#include <vector>
#include <unistd.h>
#include <zip.h>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcFontArchive, "mirt.fonts.archive")

namespace {

// Discarding closes the archive without writing any changes back, which suits one that is only
// read.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// One entry that passed the first pass: its place in the archive, the bare name to write and the
// stated size the second pass enforces.
struct PlannedEntry {
    zip_uint64_t index;
    QString name;
    qint64 size;
};

} // namespace

QString FontArchiveUnpacker::targetName(const QString& entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The test for ".." covers the whole entry name, so "a..b.ttf" is skipped as well as
    // "../b.ttf".
    if (name.endsWith(QLatin1Char('/')) || name.contains(QLatin1String(".."))) {
        return {};
    }
    // Backslashes were turned into slashes above, so "Web\Demo.ttf" and "Web/Demo.ttf" both come
    // down to "Demo.ttf".
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    // Licence texts, read-mes and anything else stay in the archive: only fonts land in the
    // folder (a "manifest.json" would otherwise replace the manifest).
    if (!FontPaths::isPlainFileName(name) || !FontVariantUtils::isFontFileName(name, true)) {
        return {};
    }
    return name;
}

QStringList FontArchiveUnpacker::unpack(const QByteArray& archive, const QString& folder,
                                        const FontInstallLimits& limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: it reads straight from `archive`, which must stay
    // alive and unchanged until the handle is closed.
    zip_source_t* source = zip_source_buffer_create(archive.constData(),
                                                    zip_uint64_t(archive.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw std::runtime_error("cannot read the archive");
    }
    // Once opened, the archive owns the source; when opening fails the source is still ours, hence
    // the zip_source_free() below.
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!zip) {
        const std::string reason = zip_error_strerror(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        throw std::runtime_error("not a ZIP archive: " + reason);
    }
    zip_error_fini(&error);

    // With the default limits a 1 MiB archive may unpack to the 64 MiB floor, one of 10 MiB to 200
    // MiB, and one of 100 MiB to the 1 GiB cap.
    const qint64 allowedTotal = limits.totalBytesFor(archive.size());
    std::vector<PlannedEntry> planned;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            throw std::runtime_error("unreadable archive entry");
        }
        const QString entryName = QString::fromUtf8(stat.name);
        const QString name = targetName(entryName);
        if (name.isEmpty()) {
            if (!entryName.endsWith(QLatin1Char('/'))) {
                qCInfo(lcFontArchive)
                    << "Skipping a non-font file in the font archive:" << entryName;
            }
            continue;
        }
        // The stated size is unsigned 64-bit, so it is capped at 2^62 before the cast; a huge
        // value stays positive and is caught by the limit check below.
        const qint64 size = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(1) << 62));
        total += size;
        // Skipped entries do not count. With a limit of 256 the 257th font file is refused.
        if (qsizetype(planned.size()) >= limits.maxFiles) {
            throw FontPackageTooLarge("the archive holds more than " +
                                      std::to_string(limits.maxFiles) + " font files");
        }
        if (size > limits.maxEntryBytes || total > allowedTotal) {
            throw FontPackageTooLarge("the archive unpacks beyond its size limit");
        }
        planned.push_back({zip_uint64_t(i), name, size});
    }

    // Streamed into the folder and counted as it inflates: an entry may not grow past its
    // stated size, so the total checked above holds for what lands on disk.
    constexpr qint64 kChunkBytes = 64 * 1024;
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    QStringList written;
    // Entries from different folders can share a last name; the later one then overwrites the
    // earlier, and the name is listed twice in the result.
    for (const PlannedEntry& entry : planned) {
        std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(zip.get(), entry.index, 0));
        if (!file) {
            throw std::runtime_error("cannot open archive entry " + entry.name.toStdString());
        }
        QFile out(folder + QLatin1Char('/') + entry.name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate,
                      platform::FileModes::kOwnerOnly)) {
            throw std::runtime_error("cannot write " + entry.name.toStdString() + ": " +
                                     out.errorString().toStdString());
        }
        qint64 read = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), chunk.data(), zip_uint64_t(kChunkBytes));
            if (got < 0) {
                throw std::runtime_error("cannot read archive entry " + entry.name.toStdString());
            }
            if (got == 0) {
                break;
            }
            read += got;
            // Checked before the chunk is written, so no byte past the stated size reaches the
            // file. For a stated 1000 bytes, 1001 raises FontPackageTooLarge here and 999 raises
            // the plain error after the loop.
            if (read > entry.size) {
                throw FontPackageTooLarge("archive entry " + entry.name.toStdString() +
                                          " unpacks beyond its stated size");
            }
            if (out.write(chunk.constData(), got) != got) {
                throw std::runtime_error("cannot write " + entry.name.toStdString() + ": " +
                                         out.errorString().toStdString());
            }
        }
        if (read != entry.size) {
            throw std::runtime_error("archive entry " + entry.name.toStdString() +
                                     " is shorter than stated");
        }
        // On disk before it is moved into the fonts folder.
        if (!out.flush() || ::fsync(out.handle()) != 0) {
            throw std::runtime_error("cannot write " + entry.name.toStdString() + ": " +
                                     out.errorString().toStdString());
        }
        written.append(entry.name);
    }
    return written;
}

} // namespace mirt::fonts
