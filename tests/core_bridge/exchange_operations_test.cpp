// The notes exchange wrappers: option bytes (absent against empty fields, the conflict
// numbers), 64-bit counts, the files named for bytes that are not UTF-8 (and a reply without
// them), and an export then import through the real core.

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/exchange_records.h"
#include "vesko/wire/errors.h"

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

QByteArray exchangeHex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

template <class Record> QByteArray exchangeBytesOf(const Record& record)
{
    Writer w;
    record.write(w);
    return w.toByteArray();
}

// Every field by value (the list field of a record compares by identity).
QString describe(const ImportNotesResult& result)
{
    QString text;
    QDebug(&text) << result;
    return text;
}

} // namespace

class ExchangeOperationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;

private slots:
    void initTestCase()
    {
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    void exportOptionBytes_data()
    {
        QTest::addColumn<std::optional<QString>>("byDir");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("all_spaces") << std::optional<QString>() << exchangeHex("00 00 00 00 00");
        QTest::newRow("inbox") << std::optional<QString>(QString())
                               << exchangeHex("00 00 00 00 01 00000000");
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
        QCOMPARE(ExportNotesOptions::read(r).byDir, byDir);
    }

    void importOptionBytes_data()
    {
        QTest::addColumn<int>("conflict");
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QByteArray>("bytes");
        // forceDir is set on every row but only crosses with a default space.
        QTest::newRow("skip") << 1 << false << exchangeHex("00 01000000 00 00 00");
        QTest::newRow("overwrite") << 0 << false << exchangeHex("00 00000000 00 00 00");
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
            options.defaultDir = QString();
        }
        QCOMPARE(exchangeBytesOf(options), bytes);
        QCOMPARE(importNoteIdConflictText(ImportNoteIdConflict::skip),
                 QStringLiteral("ImportNoteIdConflict.skip"));
    }

    void countsAboveTwoToThe31()
    {
        const ImportNotesResult big{(1ull << 31) + 5, 0, 1ull << 40, 3};
        Reader r{QByteArrayView(exchangeBytesOf(big))};
        QCOMPARE(describe(ImportNotesResult::read(r)), describe(big));
    }

    void namedFilesFollowTheCountsAndAReplyWithoutThemStillReads()
    {
        ImportNotesResult named{1, 0, 0, 0};
        named.invalidUtf8FileCount = 21;
        named.invalidUtf8FileNames = CoreList<QString>({QStringLiteral("a/b.md")});
        const QByteArray bytes = exchangeBytesOf(named);
        const QByteArray counts = exchangeHex("0100000000000000 0000000000000000"
                                              "0000000000000000 0000000000000000");
        QCOMPARE(bytes, counts + exchangeHex("1500000000000000 01000000 06000000 612f622e6d64"));
        Reader r{QByteArrayView(bytes)};
        QCOMPARE(describe(ImportNotesResult::read(r)), describe(named));
        QVERIFY(r.atEnd());

        // A core from before the named files answers the four counts alone.
        Reader old{QByteArrayView(counts)};
        QCOMPARE(describe(ImportNotesResult::read(old)), describe(ImportNotesResult{1, 0, 0, 0}));
        QVERIFY(old.atEnd());
    }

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
        ImportNotesResult expected{1, 0, 0, 0};
        expected.invalidUtf8FileCount = 1;
        expected.invalidUtf8FileNames = CoreList<QString>({QStringLiteral("caf\uFFFD.md")});
        QCOMPARE(describe(result), describe(expected));
    }

    void exportThenImportThroughTheCore()
    {
        const QString source = m_root->filePath(QStringLiteral("notes"));
        QVERIFY(QDir().mkpath(source));
        QFile note(source + QStringLiteral("/one.md"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("# One\nbody");
        note.close();

        ImportNotesOptions options;
        const auto first = await(m_lib->api().importNotes(m_root->path(), source, options));
        QCOMPARE(describe(first), describe(ImportNotesResult{1, 0, 0, 0}));

        const QString archive = await(m_lib->api().exportNotes(m_root->path(), ExportNotesOptions{}));
        QVERIFY(archive.startsWith(m_root->path() + QStringLiteral("/cache/exports/")));
        QVERIFY(QFileInfo::exists(archive));

        const auto again = await(m_lib->api().importNotes(m_root->path(), archive, options));
        QCOMPARE(describe(again), describe(ImportNotesResult{0, 1, 0, 0}));
    }

    void emptySourceIsACoreCallException()
    {
        const QString empty = m_root->filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        QVERIFY_THROWS_EXCEPTION(vesko::wire::CoreCallException,
                                 await(m_lib->api().importNotes(m_root->path(), empty, {})));
    }
};

QTEST_GUILESS_MAIN(ExchangeOperationsTest)
#include "exchange_operations_test.moc"
