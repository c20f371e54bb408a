// The notes exchange wrappers: option bytes (absent against empty fields, the conflict
// numbers), 64-bit counts, the files named for bytes that are not UTF-8 and the pictures
// missing from an export (and replies without them), and exports then imports through the
// real core: notes with pictures, titles, dates, tags, a space, a pin and meta numbers under
// every conflict strategy, and an archive of Markdown files alone.

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/exchange_records.h"
#include "vesko/wire/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

using namespace mirt::core_bridge;
using mirt::testing::await;
using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// Lets the expected bytes be written field by field; the spaces are removed before decoding.
QByteArray exchangeHex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Works for each record with a write method; the fresh Writer keeps the result to that one record.
template <class Record> QByteArray exchangeBytesOf(const Record& record)
{
    Writer w;
    record.write(w);
    return w.toByteArray();
}

// Every field by value (the list field of a record compares by identity).
QString describe(const ImportNotesResult& result)
{
    // The temporary QDebug ends with its statement and has written everything by then, so text is
    // complete when it is returned.
    QString text;
    QDebug(&text) << result;
    return text;
}

// As describe does for imports: the missing pictures are compared through their printed values.
QString describeExport(const ExportNotesResult& result)
{
    QString text;
    QDebug(&text) << result;
    return text;
}

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected picture bytes.
QByteArray exchangeFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stores bytes as the editor stores a pasted or inserted picture; answers its reference.
QString storeExchangePicture(const QString& documentsRoot, const QByteArray& bytes,
                             const QString& extension)
{
    // The name comes from the content: 64 hex digits of SHA-256, with the first two pairs as
    // folders. A digest starting with abcd goes to uploads/ab/cd/ under its full name.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const QString folder = documentsRoot + QStringLiteral("/uploads/") + digest.left(2) +
                           QLatin1Char('/') + digest.mid(2, 2);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + digest + QLatin1Char('.') + extension);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    // The reference carries only the first 12 of the 64 digits, so resolving it means finding the
    // file by the start of its name.
    return QStringLiteral("vesko://assets/") + digest.left(12) + QLatin1Char('.') + extension;
}

// What a round trip keeps of a note, in one line so that a difference shows whole.
QString keptOf(const NoteItem& item, const NoteDetail& detail)
{
    // The note's id is left out on purpose, so that a copy under a new id can still compare equal.
    // A note without a space prints as (inbox), which keeps it apart from one in a named space.
    return QStringList{item.title,
                       item.createdAt,
                       item.updatedAt,
                       item.spaceName.value_or(QStringLiteral("(inbox)")),
                       QString::number(item.pinned),
                       QStringList(item.tags->cbegin(), item.tags->cend()).join(QLatin1Char(',')),
                       detail.meta,
                       detail.content}
        .join(QStringLiteral(" | "));
}

} // namespace

// One core serves all the slots, but they work in different documents roots below m_root, so that
// the notes of one do not turn up in the counts or exports of another.
class ExchangeOperationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;

private slots:
    // Opens no library: the import and export calls are given their documents root as an argument,
    // and the round trip opens its own roots.
    void initTestCase()
    {
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    // byDir has three meanings that must stay apart on the wire: absent for all spaces, present
    // but empty for the inbox, and a value for one space.
    void exportOptionBytes_data()
    {
        QTest::addColumn<std::optional<QString>>("byDir");
        QTest::addColumn<QByteArray>("bytes");
        // Five single bytes, of which the last is the absent byDir; the four before it belong to
        // options left at their defaults.
        QTest::newRow("all_spaces") << std::optional<QString>() << exchangeHex("00 00 00 00 00");
        // Present with length 0: 01 and then 00000000. Dropping the empty string here would turn
        // an export of the inbox into one of all spaces.
        QTest::newRow("inbox") << std::optional<QString>(QString())
                               << exchangeHex("00 00 00 00 01 00000000");
        // Present, length 1, then 57 for the letter W.
        QTest::newRow("space") << std::optional<QString>(QStringLiteral("W"))
                               << exchangeHex("00 00 00 00 01 01000000 57");
    }

    void exportOptionBytes()
    {
        QFETCH(std::optional<QString>, byDir);
        QFETCH(QByteArray, bytes);
        ExportNotesOptions options;
        options.byDir = byDir;
        QCOMPARE(exchangeBytesOf(options), bytes);
        Reader r{QByteArrayView(bytes)};
        // Comparing the optionals also tells absent from empty, which a comparison of plain
        // strings would not.
        QCOMPARE(ExportNotesOptions::read(r).byDir, byDir);
    }

    // The conflict number is the 32-bit field after the first byte: overwrite is 0, skip is 1 and
    // new copy is 2. These values cross the wire, so reordering the enum would change what the
    // core does.
    void importOptionBytes_data()
    {
        QTest::addColumn<int>("conflict");
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QByteArray>("bytes");
        // forceDir is set on every row but only crosses with a default space.
        QTest::newRow("skip") << 1 << false << exchangeHex("00 01000000 00 00 00");
        QTest::newRow("overwrite") << 0 << false << exchangeHex("00 00000000 00 00 00");
        // After the 2 for a new copy and one absent field, 01 00000000 is a default space that is
        // present and empty, the inbox. The closing 01 01 is forceDir: present, then true.
        QTest::newRow("new_copy_inbox")
            << 2 << true << exchangeHex("00 02000000 00 01 00000000 01 01");
    }

    void importOptionBytes()
    {
        QFETCH(int, conflict);
        QFETCH(bool, withDefault);
        QFETCH(QByteArray, bytes);
        ImportNotesOptions options;
        options.conflict = static_cast<ImportNoteIdConflict>(conflict);
        options.forceDir = true;
        if (withDefault) {
            // An empty string, not an absent one: it names the inbox as the default space, and
            // with it forceDir is written as well.
            options.defaultDir = QString();
        }
        QCOMPARE(exchangeBytesOf(options), bytes);
        QCOMPARE(importNoteIdConflictText(ImportNoteIdConflict::skip),
                 QStringLiteral("ImportNoteIdConflict.skip"));
    }

    // Guards against a count passing through 32 bits on its way.
    void countsAboveTwoToThe31()
    {
        // The first count is 2147483653, which would turn negative as a signed 32-bit number. The
        // third is 2 to the 40th, whose low 32 bits are all zero, so cutting it short would give
        // 0.
        const ImportNotesResult big{(1ull << 31) + 5, 0, 1ull << 40, 3};
        Reader r{QByteArrayView(exchangeBytesOf(big))};
        QCOMPARE(describe(ImportNotesResult::read(r)), describe(big));
    }

    // The two newer fields come after the four counts, so a reader can take a reply that stops at
    // the counts as complete.
    void namedFilesFollowTheCountsAndAReplyWithoutThemStillReads()
    {
        ImportNotesResult named{1, 0, 0, 0};
        // The count is larger than the list on purpose: 21 files but one name, so neither may be
        // worked out from the other.
        named.invalidUtf8FileCount = 21;
        named.invalidUtf8FileNames = CoreList<QString>({QStringLiteral("a/b.md")});
        const QByteArray bytes = exchangeBytesOf(named);
        const QByteArray counts = exchangeHex("0100000000000000 0000000000000000"
                                              "0000000000000000 0000000000000000");
        // 15 hexadecimal is 21, in eight bytes. Then come one list entry, its length 6 and the
        // characters of a/b.md.
        QCOMPARE(bytes, counts + exchangeHex("1500000000000000 01000000 06000000 612f622e6d64"));
        Reader r{QByteArrayView(bytes)};
        QCOMPARE(describe(ImportNotesResult::read(r)), describe(named));
        QVERIFY(r.atEnd());

        // A core from before the named files answers the four counts alone.
        Reader old{QByteArrayView(counts)};
        // The lacking fields must read as a count of zero and an empty list, which is what a
        // result built from four counts holds.
        QCOMPARE(describe(ImportNotesResult::read(old)), describe(ImportNotesResult{1, 0, 0, 0}));
        QVERIFY(old.atEnd());
    }

    // The file is created through a standard stream because its name has to contain the raw byte
    // E9, which a QString path would have encoded as UTF-8. The stream is a temporary, so the file
    // is closed before the import reads it.
    void filesThatAreNotUtf8AreNamedThroughTheCore()
    {
        const QString source = m_root->filePath(QStringLiteral("latin1"));
        QVERIFY(QDir().mkpath(source));
        // The name is not UTF-8 either: it reaches the page with U+FFFD too.
        std::ofstream(source.toStdString() + "/caf\xE9.md", std::ios::binary) << "caf\xE9\n";
        // A documents root of its own, so that the round trip below exports only its note.
        const QString documents = m_root->filePath(QStringLiteral("latin1-documents"));
        QVERIFY(QDir().mkpath(documents));
        const auto result = await(m_lib->api().importNotes(documents, source, {}));
        // The note is still imported and counted as added; being named for its bytes comes on top
        // of that.
        ImportNotesResult expected{1, 0, 0, 0};
        expected.invalidUtf8FileCount = 1;
        // The byte E9 alone is not valid UTF-8, so the replacement character U+FFFD stands in its
        // place in the reported name.
        expected.invalidUtf8FileNames = CoreList<QString>({QStringLiteral("caf\uFFFD.md")});
        QCOMPARE(describe(result), describe(expected));
    }

    // Import, export, import again. The archive carries the note's id, so the last step meets a
    // note that the root already holds and the default strategy has to deal with it.
    void exportThenImportThroughTheCore()
    {
        const QString source = m_root->filePath(QStringLiteral("notes"));
        QVERIFY(QDir().mkpath(source));
        QFile note(source + QStringLiteral("/one.md"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("# One\nbody");
        // Closing flushes the buffered text to disk; until then the core might read an empty file.
        note.close();

        ImportNotesOptions options;
        const auto first = await(m_lib->api().importNotes(m_root->path(), source, options));
        QCOMPARE(describe(first), describe(ImportNotesResult{1, 0, 0, 0}));

        const QString archive =
            await(m_lib->api().exportNotes(m_root->path(), ExportNotesOptions{})).path;
        // The export chooses the file name itself, so the test checks only the folder and that the
        // file exists.
        QVERIFY(archive.startsWith(m_root->path() + QStringLiteral("/cache/exports/")));
        QVERIFY(QFileInfo::exists(archive));

        const auto again = await(m_lib->api().importNotes(m_root->path(), archive, options));
        // Nothing is added this time: the one note moves from the first count to the second, since
        // the default options leave a held note alone.
        QCOMPARE(describe(again), describe(ImportNotesResult{0, 1, 0, 0}));
    }

    // The path stays first on the wire, with the missing pictures after it, so a reply made of the
    // path alone can still be read.
    void missingPicturesFollowThePathAndAReplyWithoutThemStillReads()
    {
        ExportNotesResult reported;
        reported.path = QStringLiteral("/a.zip");
        // Two missing but one listed, so the count has to travel by itself and not be taken from
        // the length of the list.
        reported.missingPictureCount = 2;
        reported.missingPictures = CoreList<ExportMissingPicture>(
            {{QStringLiteral("T"), QStringLiteral("vesko://assets/0123456789ab.png")}});
        // Length 6 and the characters of /a.zip, ten bytes in all. Only this beginning is compared
        // byte for byte; what follows is checked by reading it back.
        const QByteArray path = exchangeHex("06000000 2f612e7a6970");
        const QByteArray bytes = exchangeBytesOf(reported);
        QCOMPARE(bytes.left(path.size()), path);
        Reader r{QByteArrayView(bytes)};
        QCOMPARE(describeExport(ExportNotesResult::read(r)), describeExport(reported));
        QVERIFY(r.atEnd());

        // A core from before the missing pictures answers the path alone.
        Reader old{QByteArrayView(path)};
        // The expected result leaves the count and the list at their defaults, which is what a
        // reply without them has to read as.
        ExportNotesResult pathOnly;
        pathOnly.path = QStringLiteral("/a.zip");
        QCOMPARE(describeExport(ExportNotesResult::read(old)), describeExport(pathOnly));
    }

    // Notes as the editor leaves them (a pasted and an inserted picture, one of them shown by
    // two notes, a picture gone from the store, titles that are not their text's first line,
    // a space, a pin, tags, meta numbers in several spellings) go out and into a root without
    // them, or into one that holds them changed and without their pictures.
    void roundTripKeepsNotesAndPictures_data()
    {
        // The strategies matter only where ids collide, so into an empty root all three must give
        // the same result. Skip has no row with held notes: the changed notes would stay as they
        // are and nothing would land to compare.
        QTest::addColumn<int>("conflict");
        QTest::addColumn<bool>("held");
        QTest::newRow("skip_into_empty_root") << int(ImportNoteIdConflict::skip) << false;
        QTest::newRow("overwrite_into_empty_root") << int(ImportNoteIdConflict::overwrite) << false;
        QTest::newRow("copy_into_empty_root") << int(ImportNoteIdConflict::newCopy) << false;
        QTest::newRow("overwrite_held_notes") << int(ImportNoteIdConflict::overwrite) << true;
        QTest::newRow("copy_beside_held_notes") << int(ImportNoteIdConflict::newCopy) << true;
    }

    // Builds four notes in the source, records them, exports them, prepares the target if the row
    // asks for it, imports, and compares the target with the record. The pictures are then checked
    // by content.
    void roundTripKeepsNotesAndPictures()
    {
        QFETCH(int, conflict);
        QFETCH(bool, held);
        // The conflict number and the held flag give each row its own pair of folders, as all rows
        // share m_root.
        const QString source =
            m_root->filePath(QStringLiteral("trip-source-%1-%2").arg(conflict).arg(held));
        const QString target =
            m_root->filePath(QStringLiteral("trip-target-%1-%2").arg(conflict).arg(held));
        QVERIFY(QDir().mkpath(source) && QDir().mkpath(target));
        CoreLibApi& api = m_lib->api();

        // The create, pin and list calls take no root, so the source must be opened as the current
        // library first.
        await(api.initLibrary(source));
        // The opening bytes are those of a PNG and a JPEG, and the rest is plain text, as the test
        // compares bytes and never draws the pictures. Neither literal may contain a zero byte,
        // because a QByteArray built from a C string stops there.
        const QByteArray pastedBytes("\x89PNG\r\n\x1a\npasted picture bytes");
        const QByteArray insertedBytes("\xff\xd8\xff\xe0inserted picture bytes");
        const QString pasted = storeExchangePicture(source, pastedBytes, QStringLiteral("png"));
        const QString inserted = storeExchangePicture(source, insertedBytes, QStringLiteral("jpg"));
        // Nothing is stored under this reference, so the export has to report it.
        const QString gone = QStringLiteral("vesko://assets/0000000000aa.png");
        const QString trips = await(api.spaceCreate(QStringLiteral("Trips"))).id;
        // Answers the id of the new note. A space of std::nullopt leaves the note in the inbox.
        const auto create = [&](const QString& title, const QString& content,
                                std::optional<QString> space, QStringList tags,
                                const QString& meta) {
            return await(api.noteCreate(NoteCreateArgs{title, content, std::move(space),
                                                       std::move(tags), meta,
                                                       QStringLiteral("test")}))
                .noteId;
        };
        const QString pastedNote =
            create(QStringLiteral("Pasted picture"),
                   QStringLiteral("The harbour at noon\n\n![](%1)\n").arg(pasted), trips, {},
                   QStringLiteral("{}"));
        // Pinned after it was created and before the record is taken, so the pin is part of what
        // must survive.
        await(api.noteMaskAsPinned(pastedNote, true));
        // Covers two more ways of writing a picture: with a title in quotes and with a query after
        // the name. The second shows the pasted picture again, so one stored file serves two
        // notes.
        create(
            QStringLiteral("Inserted picture"),
            QStringLiteral("Seen from the ferry\n\n![Ferry](%1 \"The ferry\")\n\n![](%2?w=640)\n")
                .arg(inserted, pasted),
            std::nullopt, {QStringLiteral("travel/2026"), QStringLiteral("photos")},
            QStringLiteral("{}"));
        // Spellings that a parse and rewrite could alter, such as -0.0, 1E5 and 2.50. The later
        // comparison is with what the source library answers for this note, not with this literal.
        create(
            QStringLiteral("Numbers"), QStringLiteral("Measured values\n"), std::nullopt, {},
            QStringLiteral(
                R"({"tiny":1.5e-7,"ten":10,"negZero":-0.0,"big":1E5,"in":{"list":[2.50,-3E-2]}})"));
        create(QStringLiteral("Lost picture"), QStringLiteral("![](%1)\n").arg(gone), std::nullopt,
               {}, QStringLiteral("{}"));
        // Reads a whole library into a map from id to kept line. It also leaves that root open as
        // the current library.
        const auto notesOf = [&](const QString& root) {
            await(api.initLibrary(root));
            QMap<QString, QString> notes;
            NoteListArgs args;
            args.filter = QStringLiteral("all");
            // Asks for page after page, with the last id seen as the cursor, until one comes back
            // empty. A short page does not stop it, so it does not depend on the page size.
            for (;;) {
                const NoteListOut page = await(api.noteList(args));
                if (page.items->empty())
                    break;
                for (const NoteItem& item : *page.items)
                    notes.insert(item.id,
                                 keptOf(item, await(api.noteDetailWithDevice(item.id, {}))));
                args.cursor = page.items->back().id;
            }
            return notes;
        };
        const QMap<QString, QString> before = notesOf(source);
        // Makes sure that the record is complete; a note lacking here would not be looked for in
        // the target either.
        QCOMPARE(before.size(), 4);

        const ExportNotesResult exported = await(api.exportNotes(source, ExportNotesOptions{}));
        ExportNotesResult expected;
        // Taken from the result, as the file name is not known beforehand. The comparison is
        // therefore about the missing pictures alone.
        expected.path = exported.path;
        expected.missingPictureCount = 1;
        // A missing picture is reported with the title of the note that shows it and the reference
        // as written in the text.
        expected.missingPictures =
            CoreList<ExportMissingPicture>({{QStringLiteral("Lost picture"), gone}});
        QCOMPARE(describeExport(exported), describeExport(expected));

        ImportNotesOptions options;
        if (held) {
            // The target holds the notes, changed since (their titles follow the new text), and
            // none of their pictures.
            (void)await(api.importNotes(target, exported.path, options));
            for (const QString& id : before.keys()) {
                // Read afresh for each note, because the update passes on the note's history id
                // and branch. Space and meta are handed back as they were; the text changes and
                // the tag list is empty.
                const NoteDetail detail = await(api.noteDetailWithDevice(id, {}));
                (void)await(api.noteUpdate(NoteUpdateArgs{id,
                                                          QStringLiteral("Changed here\n"),
                                                          detail.spaceId,
                                                          {},
                                                          detail.meta,
                                                          QStringLiteral("test"),
                                                          detail.historyId,
                                                          detail.branch}));
            }
            // With the store gone, the pictures can be found later only if the second import
            // brings them from the archive.
            QVERIFY(QDir(target + QStringLiteral("/uploads")).removeRecursively());
        }
        options.conflict = static_cast<ImportNoteIdConflict>(conflict);
        const ImportNotesResult counts = await(api.importNotes(target, exported.path, options));
        // Which count must be 4 depends on the row: overwritten or copied when the target holds
        // the ids, and added when it does not, whatever the strategy, because nothing collides.
        const auto landed = options.conflict == ImportNoteIdConflict::overwrite && held
                                ? counts.overwrittenCount
                                : (held ? counts.copyCount : counts.addedCount);
        QCOMPARE(landed, uint64_t(4));

        const QMap<QString, QString> after = notesOf(target);
        for (const auto& [id, kept] : before.asKeyValueRange()) {
            // In these rows the notes keep their ids, so each can be looked up directly. An id
            // that is not there gives an empty string, which fails the comparison.
            if (!held || options.conflict == ImportNoteIdConflict::overwrite) {
                QCOMPARE(after.value(id), kept);
                continue;
            }
            // A copy has an id of its own and everything else of the note.
            QStringList copies;
            // Skips the note under the original id, which is the changed one. Exactly one other
            // note must match the whole line: none would mean a lost or altered copy, two a
            // duplicate.
            for (const auto& [otherId, note] : after.asKeyValueRange())
                if (otherId != id && note == kept)
                    copies << otherId;
            QVERIFY2(copies.size() == 1, qPrintable(kept));
        }
        // The target began without these pictures or had its store removed, so a match shows that
        // they travelled in the archive. Comparing all the bytes also rules out a resolver that
        // finds the wrong file.
        for (const auto& [reference, bytes] :
             {std::pair{pasted, pastedBytes}, std::pair{inserted, insertedBytes}}) {
            const QString file = await(api.resolveImagePath(target, reference, std::nullopt));
            QVERIFY2(file.startsWith(target + QStringLiteral("/uploads/")), qPrintable(file));
            QCOMPARE(exchangeFileBytes(file), bytes);
        }
    }

    // An archive the export wrote before it carried pictures: Markdown files alone.
    void archiveOfMarkdownFilesAloneStillImports()
    {
        const QString target = m_root->filePath(QStringLiteral("markdown-only"));
        QVERIFY(QDir().mkpath(target));
        // VESKO_EXCHANGE_DATA_DIR must be defined by the build as a string literal, since it is
        // joined to the file name at compile time.
        const auto counts = await(m_lib->api().importNotes(
            target, QStringLiteral(VESKO_EXCHANGE_DATA_DIR "/notes-export-markdown-only.zip"), {}));
        QCOMPARE(describe(counts), describe(ImportNotesResult{1, 0, 0, 0}));
        // Finding the note under this fixed id shows that the import takes the id from the archive
        // instead of making a new one.
        const NoteDetail detail = await(m_lib->api().noteDetailWithDevice(
            QStringLiteral("eaebfd7d-8291-42e8-bbc7-66022ff21eb6"), {}));
        // The title differs from the heading in the text, Trip notes, so it cannot have been
        // derived from the first line.
        QCOMPARE(detail.title, QStringLiteral("Old trip"));
        // Compared as text, so 1.5e-07 has to keep its two-digit exponent; 1.5e-7 is the same
        // number but would fail.
        QCOMPARE(detail.meta, QStringLiteral(R"({"tiny":1.5e-07,"ten":10})"));
        QCOMPARE(QStringList(detail.tags->cbegin(), detail.tags->cend()),
                 QStringList{QStringLiteral("travel/2025")});
        // The archive has no pictures, yet the reference must stay in the text unchanged.
        QCOMPARE(detail.content,
                 QStringLiteral("# Trip notes\n\n![](vesko://assets/b0c71275b655.png)\n"));
    }

    void emptySourceIsACoreCallException()
    {
        // An existing but empty folder: the core refuses it, and await must pass the refusal on as
        // an exception rather than answer with four zero counts.
        const QString empty = m_root->filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        QVERIFY_THROWS_EXCEPTION(vesko::wire::CoreCallException,
                                 await(m_lib->api().importNotes(m_root->path(), empty, {})));
    }
};

// As with the deploy tests, an application object without a display is enough, and the moc file
// has to be included after the class.
QTEST_GUILESS_MAIN(ExchangeOperationsTest)
#include "exchange_operations_test.moc"
