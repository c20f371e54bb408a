/*
 * Checks cutting one face out of an OpenType collection by its English family name. The helpers
 * build small collections byte by byte from name records and short dummy tables, and read tables
 * back out of the font that was cut, so a test can tell which face was chosen and how it was laid
 * out. The cases cover name matching, header fields, table order and padding, records that point
 * outside the data, and damaged input. The last test cuts a face from a system collection and
 * loads it through Qt.
 */
#include "fonts/open_type_collection_face_extract.h"

#include <QFile>
#include <QFontDatabase>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using mirt::fonts::OpenTypeCollectionFaceExtract;

namespace {

// One entry of an OpenType name table. Platform 3 with language 0x0409 is US English on Windows;
// name id 1 is the family and 16 the typographic family.
struct NameRecord {
    std::uint16_t platform = 3;
    std::uint16_t encoding = 1;
    std::uint16_t language = 0x0409;
    std::uint16_t nameId = 1;
    QString text;
};

using Table = std::pair<QByteArray, QByteArray>; // tag, bytes
using Face = std::vector<Table>;

void putU16(QByteArray& out, std::uint32_t v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

void putU32(QByteArray& out, std::uint32_t v)
{
    putU16(out, v >> 16);
    putU16(out, v & 0xFFFF);
}

// There is no bounds check: four bytes must exist at `at`. Reading through unsigned char keeps
// bytes from 0x80 upwards from being sign-extended.
std::uint32_t readU32(const QByteArray& data, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t readU16(const QByteArray& data, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
    return std::uint16_t((p[0] << 8) | p[1]);
}

QByteArray nameTable(const std::vector<NameRecord>& records)
{
    QByteArray storage;
    QByteArray table;
    putU16(table, 0);
    putU16(table, std::uint32_t(records.size()));
    // Where the text storage starts, counted from the table's start: 6 header bytes plus 12 per
    // record, so 30 for two records.
    putU16(table, std::uint32_t(6 + 12 * records.size()));
    for (const NameRecord& r : records) {
        QByteArray text;
        for (const QChar c : r.text) {
            putU16(text, c.unicode());
        }
        putU16(table, r.platform);
        putU16(table, r.encoding);
        putU16(table, r.language);
        putU16(table, r.nameId);
        putU16(table, std::uint32_t(text.size()));
        // A text's offset is the size of the storage before it is added, so the append has to come
        // after this line.
        putU16(table, std::uint32_t(storage.size()));
        storage += text;
    }
    return table + storage;
}

// A collection: header, every face's directory, then every table's bytes, one after another.
QByteArray collection(const std::vector<Face>& faces)
{
    QByteArray head("ttcf");
    putU32(head, 0x00010000);
    putU32(head, std::uint32_t(faces.size()));
    // The first directory follows the 12-byte header and one 4-byte offset per face. After the
    // loop the cursor has passed all directories and marks where table bytes begin: two faces of
    // two tables each give 20, then 64, then 108.
    std::uint32_t cursor = std::uint32_t(12 + 4 * faces.size());
    std::vector<std::uint32_t> faceOffsets;
    for (const Face& face : faces) {
        faceOffsets.push_back(cursor);
        cursor += std::uint32_t(12 + 16 * face.size());
    }
    for (const std::uint32_t offset : faceOffsets) {
        putU32(head, offset);
    }
    QByteArray directories;
    QByteArray data;
    // Checksums are running numbers here, not sums over the bytes. Each record gets its own value,
    // so a test can see that it was copied.
    std::uint32_t checksum = 100;
    for (const Face& face : faces) {
        directories.append("\x00\x01\x00\x00", 4);
        putU16(directories, std::uint32_t(face.size()));
        putU16(directories, 0);
        putU16(directories, 0);
        putU16(directories, 0);
        for (const auto& [tag, bytes] : face) {
            directories += tag;
            putU32(directories, checksum++);
            // Offsets count from the start of the whole collection, not of the face. Tables are
            // not padded here, so they need not start on a multiple of four.
            putU32(directories, cursor + std::uint32_t(data.size()));
            putU32(directories, std::uint32_t(bytes.size()));
            data += bytes;
        }
    }
    return head + directories + data;
}

Face faceNamed(const std::vector<NameRecord>& names, std::vector<Table> more = {})
{
    Face face{{"name", nameTable(names)}};
    for (auto& t : more) {
        face.push_back(std::move(t));
    }
    return face;
}

std::vector<QByteArray> tagsOf(const QByteArray& font)
{
    std::vector<QByteArray> tags;
    for (int i = 0; i < readU16(font, 4); ++i) {
        tags.push_back(font.mid(12 + 16 * i, 4));
    }
    return tags;
}

QByteArray tableOf(const QByteArray& font, const QByteArray& tag)
{
    for (int i = 0; i < readU16(font, 4); ++i) {
        if (font.mid(12 + 16 * i, 4) == tag) {
            // Bytes 8 and 12 of a record hold offset and length. The length excludes padding, so
            // callers compare against the bare table bytes.
            return font.mid(readU32(font, 12 + 16 * i + 8), readU32(font, 12 + 16 * i + 12));
        }
    }
    return {};
}

} // namespace

TEST(OpenTypeCollectionFaceExtract, FindsTheFaceByTypographicOrPlainFamilyExactly)
{
    // Only the glyf bytes tell the faces apart: "BBBB" means the second one was cut. It carries
    // two family names, id 16 and id 1, and either must find it. The wanted name is trimmed, but
    // case counts, so "x" finds nothing.
    const QByteArray data = collection({
        faceNamed({{3, 1, 0x0409, 1, QStringLiteral("Other")}}, {{"glyf", "AAAA"}}),
        faceNamed({{3, 1, 0x0409, 16, QStringLiteral("X")}, {3, 10, 0x0409, 1, QStringLiteral("X Medium")}},
                  {{"glyf", "BBBB"}}),
    });
    for (const QString& family : {QStringLiteral("X"), QStringLiteral("X Medium"), QStringLiteral(" X ")}) {
        const auto face = OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(data, family);
        ASSERT_TRUE(face) << family.toStdString();
        EXPECT_EQ(tableOf(*face, "glyf"), "BBBB");
    }
    EXPECT_FALSE(OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(data, "x"));
    EXPECT_FALSE(OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(data, "  "));
}

TEST(OpenTypeCollectionFaceExtract, IgnoresMacintoshAndNonEnglishNames)
{
    // All three records hold the wanted text and each is ruled out by a different field, so
    // accepting any one of them would produce a face.
    const QByteArray data = collection({faceNamed({
        {1, 0, 0, 1, QStringLiteral("Y")},             // Macintosh
        {3, 1, 0x0804, 1, QStringLiteral("Y")},        // Chinese (PRC)
        {3, 1, 0x0409, 2, QStringLiteral("Y")},        // a subfamily, not a family
    })});
    EXPECT_FALSE(OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(data, "Y"));
}

TEST(OpenTypeCollectionFaceExtract, WritesTheSearchFieldsForTheTableCount)
{
    struct Case {
        int tables;
        std::uint16_t searchRange, entrySelector, rangeShift;
    };
    // The search range is 16 times the largest power of two not above the table count, the
    // selector is that power's exponent, and the shift is the remainder: 5 tables give 16 * 4 =
    // 64, 2, and 5 * 16 - 64 = 16.
    for (const Case c : {Case{5, 64, 2, 16}, Case{16, 256, 4, 0}, Case{1, 16, 0, 0}}) {
        std::vector<Table> more;
        // Starts at 1 because the name table counts too. 100 + i has three digits for these
        // counts, which makes each tag four bytes long.
        for (int i = 1; i < c.tables; ++i) {
            more.push_back({QByteArray("t") + QByteArray::number(100 + i), "ab"});
        }
        const auto face = OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(
            collection({faceNamed({{3, 1, 0x0409, 1, "Z"}}, more)}), "Z");
        ASSERT_TRUE(face);
        EXPECT_EQ(readU16(*face, 4), c.tables);
        EXPECT_EQ(readU16(*face, 6), c.searchRange) << c.tables;
        EXPECT_EQ(readU16(*face, 8), c.entrySelector) << c.tables;
        EXPECT_EQ(readU16(*face, 10), c.rangeShift) << c.tables;
        EXPECT_EQ(face->size() % 4, 0);
    }
}

TEST(OpenTypeCollectionFaceExtract, SortsTablesAndPadsEachToFourBytes)
{
    const QByteArray data = collection({{{"glyf", "12345"}, {"head", "HEAD"},
                                         {"cmap", "CM"}, {"name", nameTable({{3, 1, 0x0409, 1, "Q"}})}}});
    const auto face = OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(data, "Q");
    ASSERT_TRUE(face);
    const std::vector<QByteArray> expected{"cmap", "glyf", "head", "name"};
    EXPECT_EQ(tagsOf(*face), expected);
    // After sorting, glyf is record 1 and head record 2. The 5 bytes of glyf are filled with zeros
    // to 8, so head starts 8 bytes later.
    const std::uint32_t glyf = readU32(*face, 12 + 16 * 1 + 8);
    const std::uint32_t head = readU32(*face, 12 + 16 * 2 + 8);
    EXPECT_EQ(glyf % 4, 0u);
    EXPECT_EQ(head, glyf + 8);
    EXPECT_EQ(face->mid(glyf, 8), QByteArray("12345\0\0\0", 8));
    EXPECT_EQ(tableOf(*face, "cmap"), "CM");
    EXPECT_EQ(face->mid(0, 4), QByteArray("\x00\x01\x00\x00", 4));
}

TEST(OpenTypeCollectionFaceExtract, DropsRecordsThatPointPastTheEnd)
{
    // Offset 0 means that loca keeps its real offset and only its length is too large. In the
    // second pair 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a check done in that width would
    // accept the record.
    for (const auto& [offset, length] : {std::pair<std::uint32_t, std::uint32_t>{0, 0x7FFF},
                                         {0xFFFFFFF0u, 0x20}}) {
        QByteArray data = collection({{{"name", nameTable({{3, 1, 0x0409, 1, "R"}})},
                                       {"glyf", "GGGG"}, {"loca", "LL"}}});
        // The loca record is the third of the first face's directory.
        const qsizetype record = 16 + 12 + 16 * 2;
        const std::uint32_t checksumGlyf = readU32(data, 16 + 12 + 16 + 4);
        if (offset != 0) {
            // These bytes spell the second pair's offset and have to change together with it.
            data.replace(record + 8, 4, QByteArray("\xFF\xFF\xFF\xF0", 4));
        }
        data.replace(record + 12, 4, QByteArray::fromHex(QByteArray::number(length, 16).rightJustified(8, '0')));
        const auto face = OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(data, "R");
        ASSERT_TRUE(face);
        const std::vector<QByteArray> expected{"glyf", "name"};
        EXPECT_EQ(tagsOf(*face), expected);
        // glyf sorts before name, so it is now the first record. Its checksum is carried over
        // rather than recomputed.
        EXPECT_EQ(readU32(*face, 12 + 4), checksumGlyf);
    }
}

TEST(OpenTypeCollectionFaceExtract, RefusesWhatIsNotACollection)
{
    const QByteArray single = collection({faceNamed({{3, 1, 0x0409, 1, "S"}})});
    // The first two inputs differ from a valid collection only in their first four bytes; the
    // third is a signature with nothing behind it.
    for (const QByteArray& data : {QByteArray("OTTO") + single.mid(4), QByteArray("\x00\x01\x00\x00", 4) + single.mid(4),
                                   QByteArray("ttcf"), QByteArray()}) {
        EXPECT_FALSE(OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(data, "S"));
    }
    EXPECT_TRUE(OpenTypeCollectionFaceExtract::isCollectionFileName("A.TTC"));
    EXPECT_TRUE(OpenTypeCollectionFaceExtract::isCollectionFileName("a.otc"));
    EXPECT_FALSE(OpenTypeCollectionFaceExtract::isCollectionFileName("a.ttf"));
}

// Every prefix and many corrupted copies must end cleanly (the sanitizer build checks memory).
TEST(OpenTypeCollectionFaceExtract, SurvivesTruncatedAndCorruptedInput)
{
    const QByteArray data = collection({
        faceNamed({{3, 1, 0x0409, 1, "A"}}, {{"glyf", "0123456789"}}),
        faceNamed({{3, 1, 0x0409, 16, "B"}}, {{"cmap", "xy"}, {"head", "abcd"}}),
    });
    for (qsizetype n = 0; n < data.size(); ++n) {
        (void)OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(data.left(n), "B");
    }
    // The fixed seed produces the same copies on each run, so a failure can be repeated.
    QRandomGenerator random(49);
    for (int i = 0; i < 1000; ++i) {
        QByteArray copy = data;
        for (int flips = 0; flips < 4; ++flips) {
            copy[random.bounded(int(copy.size()))] = char(random.bounded(256));
        }
        const auto face = OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(copy, "B");
        if (face) {
            EXPECT_EQ(face->size() % 4, 0);
            // Records may share bytes, so damaged lengths could copy the same data many times
            // over. The bound allows the input size, a 12-byte header, and 20 bytes per table: a
            // 16-byte record and up to 4 for padding. The table count is a 16-bit field, hence
            // 65536.
            EXPECT_LE(face->size(), copy.size() + 12 + 20 * 65536);
        }
    }
}

TEST(OpenTypeCollectionFaceExtract, CutFaceOfASystemCollectionLoads)
{
    QFile file(QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
    if (!file.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "no Noto CJK collection on this machine";
    }
    const auto face = OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(file.readAll(),
                                                                                "Noto Sans CJK SC");
    ASSERT_TRUE(face);
    const int id = QFontDatabase::addApplicationFontFromData(*face);
    // Qt returns -1 when it rejects the data; 0 is a valid id.
    ASSERT_GE(id, 0);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Noto Sans CJK SC")));
    QFontDatabase::removeApplicationFont(id);
}
