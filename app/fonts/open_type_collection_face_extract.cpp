/*
 * Finds a face in a font collection by its English family name and writes it out as a font file of
 * its own. For each face the table directory is read, then the names in its "name" table, and the
 * first face that matches is rebuilt. Table offsets in a collection count from the start of the
 * whole file, so the rebuild copies each table and gives it a new offset. The integer readers and
 * writers check no bounds; their callers must establish the range first.
 */
#include "fonts/open_type_collection_face_extract.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mirt::fonts {

namespace {

struct SfntTableRecord {
    std::array<char, 4> tag{};
    std::uint32_t checksum = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// Every bound below is checked in 64 bits so a hostile offset + length cannot wrap.
bool faceHas(const QByteArray& data, std::uint64_t start, std::uint64_t count)
{
    return start + count <= std::uint64_t(data.size());
}

// Reads big-endian on any host: bytes 01 02 give 0x0102. The cast to unsigned char keeps bytes
// above 0x7F from sign-extending. Two bytes from `at` must exist.
std::uint16_t faceU16(const QByteArray& data, std::uint64_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
    return std::uint16_t((p[0] << 8) | p[1]);
}

std::uint32_t faceU32(const QByteArray& data, std::uint64_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
           | std::uint32_t(p[3]);
}

// Writes big-endian in place, so `out` must already be at least `at` + 2 bytes long.
void facePutU16(QByteArray& out, std::uint64_t at, std::uint32_t value)
{
    out[qsizetype(at)] = char((value >> 8) & 0xFF);
    out[qsizetype(at + 1)] = char(value & 0xFF);
}

void facePutU32(QByteArray& out, std::uint64_t at, std::uint32_t value)
{
    facePutU16(out, at, value >> 16);
    facePutU16(out, at + 2, value & 0xFFFF);
}

// The directory is a 12-byte header with the table count at byte 4, then 16-byte records, so
// record 2 starts 44 bytes into the face. A truncated directory yields the records read so far.
// Records whose data lies outside the file are dropped, which lets callers copy the tables of a
// returned record without checking again.
std::vector<SfntTableRecord> faceTables(const QByteArray& data, std::uint64_t faceOffset)
{
    std::vector<SfntTableRecord> tables;
    if (!faceHas(data, faceOffset, 12)) {
        return tables;
    }
    const std::uint16_t count = faceU16(data, faceOffset + 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = faceOffset + 12 + 16 * i;
        if (!faceHas(data, at, 16)) {
            break;
        }
        SfntTableRecord record;
        std::memcpy(record.tag.data(), data.constData() + at, 4);
        record.checksum = faceU32(data, at + 4);
        record.offset = faceU32(data, at + 8);
        record.length = faceU32(data, at + 12);
        if (faceHas(data, record.offset, record.length)) {
            tables.push_back(record);
        }
    }
    return tables;
}

// Joins the byte pairs by hand, so neither host byte order nor alignment matters: 00 41 becomes
// "A". An odd length cannot be UTF-16 and gives none.
std::optional<QString> faceUtf16Be(const char* bytes, std::uint64_t length)
{
    if (length == 0 || length % 2 != 0) {
        return std::nullopt;
    }
    std::vector<char16_t> units(length / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = char16_t((p[2 * i] << 8) | p[2 * i + 1]);
    }
    return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

// Returns at most two names, the typographic family before the plain one. If several usable
// records carry the same name ID, the last one wins.
QStringList faceEnglishFamilies(const QByteArray& data, const std::vector<SfntTableRecord>& tables)
{
    const auto nameTable = std::find_if(tables.begin(), tables.end(), [](const SfntTableRecord& t) {
        return std::memcmp(t.tag.data(), "name", 4) == 0;
    });
    // The reads at bytes 2 and 4 below need a six-byte header.
    if (nameTable == tables.end() || nameTable->length <= 5) {
        return {};
    }
    // With the table cut out, later bounds checks stop at its own end rather than at the end of
    // the file.
    const QByteArray table = data.mid(qsizetype(nameTable->offset), qsizetype(nameTable->length));
    const std::uint16_t count = faceU16(table, 2);
    const std::uint16_t storage = faceU16(table, 4);
    std::optional<QString> typographic;
    std::optional<QString> family;
    // Record i ends at byte 18 + 12 * i: the first occupies bytes 6 to 17. The loop ends at the
    // first record that does not fit, whatever `count` claims.
    for (std::uint64_t i = 0; i < count && faceHas(table, 0, 18 + 12 * i); ++i) {
        const std::uint64_t at = 6 + 12 * i;
        const std::uint16_t platform = faceU16(table, at);
        const std::uint16_t encoding = faceU16(table, at + 2);
        const std::uint16_t language = faceU16(table, at + 4);
        const std::uint16_t nameId = faceU16(table, at + 6);
        const std::uint16_t length = faceU16(table, at + 8);
        const std::uint16_t offset = faceU16(table, at + 10);
        // Windows names in encodings 1 and 10 are stored as UTF-16 big-endian, the one form
        // faceUtf16Be reads.
        if (platform != 3 || (encoding != 1 && encoding != 10) || language != 0x0409
            || (nameId != 1 && nameId != 16)) {
            continue;
        }
        const std::uint64_t start = std::uint64_t(storage) + offset;
        if (!faceHas(table, start, length)) {
            continue;
        }
        const auto text = faceUtf16Be(table.constData() + start, length);
        if (!text || text->isEmpty()) {
            continue;
        }
        (nameId == 16 ? typographic : family) = *text;
    }
    QStringList names;
    if (typographic) {
        names.append(*typographic);
    }
    if (family) {
        names.append(*family);
    }
    return names;
}

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
std::uint64_t faceAlign4(std::uint64_t value)
{
    return (value + 3) & ~std::uint64_t(3);
}

// Lays out the new file first, then writes header, directory and table data. Gives none when the
// face has no usable table or the result would be too large.
std::optional<QByteArray> faceRebuild(const QByteArray& data, std::uint64_t faceOffset)
{
    std::vector<SfntTableRecord> tables = faceTables(data, faceOffset);
    if (tables.empty()) {
        return std::nullopt;
    }
    // The sfnt directory is ordered by tag so that readers can search it by halving; the header's
    // search fields written below rely on that order.
    std::stable_sort(tables.begin(), tables.end(), [](const SfntTableRecord& a, const SfntTableRecord& b) {
        return std::memcmp(a.tag.data(), b.tag.data(), 4) < 0;
    });
    const std::uint64_t n = tables.size();
    std::vector<std::uint64_t> newOffsets;
    // Table data starts after the directory. With 10 tables that is byte 172; a first table of 5
    // bytes ends at 177, so the second starts at 180.
    std::uint64_t cursor = 12 + 16 * n;
    for (const SfntTableRecord& table : tables) {
        cursor = faceAlign4(cursor);
        newOffsets.push_back(cursor);
        cursor += table.length;
    }
    const std::uint64_t total = faceAlign4(cursor);
    // A face's own tables never add up to more than the file holding them; a directory that
    // repeats one large table many times is crafted and would balloon the output.
    std::uint64_t tableBytes = 0;
    for (const SfntTableRecord& table : tables) {
        tableBytes += table.length;
    }
    // The second limit also guarantees that each new offset fits the directory's 32-bit field.
    if (tableBytes > std::uint64_t(data.size()) || total > std::uint64_t(INT32_MAX)) {
        return std::nullopt;
    }
    // The zero fill supplies the padding between tables, which nothing writes later.
    QByteArray out(qsizetype(total), '\0');
    std::memcpy(out.data(), data.constData() + faceOffset, 4);
    std::uint64_t power = 1;
    std::uint32_t log2 = 0;
    // Finds the largest power of two not above n. For 10 tables that is 8, so the header gets
    // search range 128, log 3 and remainder 160 - 128 = 32.
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    const std::uint32_t searchRange = std::uint32_t(16 * power);
    facePutU16(out, 4, std::uint32_t(n));
    facePutU16(out, 6, searchRange);
    facePutU16(out, 8, log2);
    facePutU16(out, 10, std::uint32_t(16 * n) - searchRange);
    for (std::uint64_t j = 0; j < n; ++j) {
        const SfntTableRecord& table = tables[j];
        const std::uint64_t at = 12 + 16 * j;
        std::memcpy(out.data() + at, table.tag.data(), 4);
        // The table's bytes are copied unchanged, so its checksum is carried over.
        facePutU32(out, at + 4, table.checksum);
        facePutU32(out, at + 8, std::uint32_t(newOffsets[j]));
        facePutU32(out, at + 12, table.length);
        std::memcpy(out.data() + newOffsets[j], data.constData() + table.offset, table.length);
    }
    return out;
}

} // namespace

// Blanks around `family` are ignored, but the face's names are compared as stored, case included.
std::optional<QByteArray> OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(
    const QByteArray& data, const QString& family)
{
    const QString wanted = family.trimmed();
    if (wanted.isEmpty() || data.size() < 12 || !data.startsWith("ttcf")) {
        return std::nullopt;
    }
    const std::uint32_t numFonts = faceU32(data, 8);
    // The multiplication is done in 64 bits: in 32 bits a count of 0x40000000 times 4 would wrap
    // to 0 and pass.
    if (numFonts == 0 || !faceHas(data, 12, 4 * std::uint64_t(numFonts))) {
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < numFonts; ++i) {
        const std::uint64_t faceOffset = faceU32(data, 12 + 4 * i);
        if (!faceHas(data, faceOffset, 12)) {
            // A bad offset rules out that face only; the others are still tried.
            continue;
        }
        if (faceEnglishFamilies(data, faceTables(data, faceOffset)).contains(wanted)) {
            // The first match decides: if its rebuild fails, later faces are not tried.
            return faceRebuild(data, faceOffset);
        }
    }
    return std::nullopt;
}

bool OpenTypeCollectionFaceExtract::isCollectionFileName(const QString& fileName)
{
    const QString lower = fileName.toLower();
    return lower.endsWith(QLatin1String(".ttc")) || lower.endsWith(QLatin1String(".otc"));
}

} // namespace mirt::fonts
