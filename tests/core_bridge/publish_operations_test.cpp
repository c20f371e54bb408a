// The publish wrappers: their argument bytes, the export event's forms, and round trips
// through the wire to the real core built from this tree (its preview on loopback only).

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/export_event.h"
#include "core_bridge/publish_records.h"
#include "vesko/wire/errors.h"

#include <QEventLoop>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace mirt::core_bridge;
using mirt::testing::await;
using mirt::testing::failureText;
using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// Turns grouped hex text into raw bytes; the spaces carry no meaning, so rows can be split
// wherever a field ends.
QByteArray publishHex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Takes the encoding step as a callable, so one helper serves both the payload and the events. The
// writer is fresh on each call, and the result holds nothing but what the callable wrote.
template <class Encode> QByteArray publishBytesOf(Encode encode)
{
    Writer w;
    encode(w);
    return w.toByteArray();
}

// Builds a site whose fields are fixed except for title and root. An absent root and an empty one
// are different inputs, and the tests below rely on both surviving the store.
PublishSitePayload payload(const QString& title, std::optional<QString> root)
{
    return PublishSitePayload{.title = title,
                              .spaceId = QString(),
                              .theme = QStringLiteral("tarbek/paper"),
                              .contentTagRoot = std::move(root),
                              .configJson = QStringLiteral("{}")};
}

// Collects a stream's events until it ends (or the time runs out).
struct Collected {
    QList<ExportEvent> events;
    // Stays empty unless the stream reports an error, so a test can check it before looking at the
    // events.
    QString error;
    // Set by an end event, an error or the stream's close. It remains false if the time limit is
    // what stopped the wait.
    bool ended = false;
};

// Turns a callback stream into a plain value by running a local event loop until the stream ends.
// The callbacks write to locals by reference, so they must not run after this function returns;
// context is declared last and is therefore destroyed before the loop and the result.
Collected collect(const mirt::platform::EventStream<ExportEvent>& stream)
{
    Collected out;
    QEventLoop loop;
    QObject context;
    stream.listen(
        &context,
        [&](const ExportEvent& event) {
            out.events << event;
            // An end event is enough to stop waiting; the separate close callback need not arrive
            // first.
            if (event.isEnd()) {
                out.ended = true;
                loop.quit();
            }
        },
        [&](const mirt::platform::StreamError& error) {
            out.error = error.text();
            out.ended = true;
            loop.quit();
        },
        [&] {
            out.ended = true;
            loop.quit();
        });
    // Gives up after 30 seconds. The loop is the timer's receiver, so a timer still pending when
    // the loop is destroyed does nothing.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // quit() has no effect on a loop that is not yet running. If the stream ended during listen(),
    // entering the loop now would wait out the full 30 seconds.
    if (!out.ended) {
        loop.exec();
    }
    return out;
}

} // namespace

class PublishOperationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;

    CoreLibApi& api() { return m_lib->api(); }

private slots:
    // The order matters: the core is initialised first, then the library is opened on the
    // temporary root, and after that the site and note calls can work. Both steps are awaited, so
    // a test function never starts halfway through them.
    void initTestCase()
    {
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        await(api().initLibrary(m_root->path()));
    }

    void payloadBytes()
    {
        const QByteArray bytes = publishBytesOf(
            [](Writer& w) { payload(QStringLiteral("S"), std::nullopt).write(w); });
        // Texts are a four-byte little-endian length and then UTF-8: "S" is 01000000 53, the empty
        // space id is a bare zero length, and the theme has 0c000000 = 12 bytes. The single 00
        // after it is the absent root, and 02000000 7b7d is "{}".
        QCOMPARE(bytes, publishHex("01000000 53  00000000  0c000000 7461726265 6b2f706170 6572"
                                   "  00  02000000 7b7d"));
    }

    // The first four bytes select the form: 0 started, 1 progress, 2 done, 3 failed. An empty text
    // column means that decoding must fail, which covers the numbers just outside that range.
    void exportEventDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("started") << publishHex("00000000 01000000 74 01000000 6c")
                                 << QStringLiteral("ExportEvent.started(sessionTag: t, logPath: l)");
        QTest::newRow("all-zero progress")
            << publishHex("01000000 00000000 00000000 00000000 00000000")
            << QStringLiteral("ExportEvent.progress(downloaded: 0, pending: 0, discovered: 0, "
                              "failedCount: 0)");
        // The report comes first: 3 pages, an extra count of 1, the one-letter output "o" and 9 as
        // an eight-byte number. The last four zero bytes are the empty log path.
        QTest::newRow("done")
            << publishHex("02000000 03000000 01000000 01000000 6f 0900000000000000 00000000")
            << QStringLiteral("ExportEvent.done(report: PublishExportReport(pages: 3, "
                              "extraCount: 1, output: o, extraNumber: 9), logPath: )");
        QTest::newRow("failed") << publishHex("03000000 01000000 6d 00000000 02000000")
                                << QStringLiteral("ExportEvent.failed(message: m, logPath: , "
                                                  "failedCount: 2)");
        QTest::newRow("tag 4") << publishHex("04000000") << QString();
        QTest::newRow("tag -1") << publishHex("ffffffff") << QString();
    }

    void exportEventDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        Reader r{QByteArrayView(bytes)};
        if (text.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(vesko::wire::WireFormatError, (void)ExportEvent::read(r));
            return;
        }
        const ExportEvent event = ExportEvent::read(r);
        // Without this check, a decoder that stopped too early would pass unnoticed if the text
        // still matched.
        r.expectEnd();
        QCOMPARE(event.toString(), text);
        // Encoding the decoded event must give back the input bytes, so read and write cannot
        // drift apart in field order or width.
        QCOMPARE(publishBytesOf([&](Writer& w) { event.write(w); }), bytes);
    }

    void exportEventEqualityAndWhen()
    {
        const ExportEvent a = ExportEventStarted{QStringLiteral("20261216-120000"), "l"};
        const ExportEvent b = ExportEventStarted{QStringLiteral("20261216-120000"), "l"};
        const ExportEvent progress = ExportEventProgress{};
        const ExportEvent failed = ExportEventFailed{QString(), QString(), 0};
        QCOMPARE(a, b);
        QCOMPARE(a.hash(), b.hash());
        // Both events hold nothing but zeros and empty texts, so it is the form itself that has to
        // tell them apart, in the comparison and in the hash.
        QVERIFY(!(progress == failed));
        QVERIFY(progress.hash() != failed.hash());
        const auto name = [](const ExportEvent& e) {
            // The handlers are matched by position: done, failed, progress, started. This is not
            // the order of the wire numbers, so a handler must not be moved to follow those.
            return e.when([](const PublishExportReport&, const QString&) { return "done"; },
                          [](const QString&, const QString&, uint32_t) { return "failed"; },
                          [](uint32_t, uint32_t, uint32_t, uint32_t) { return "progress"; },
                          [](const QString&, const QString&) { return "started"; });
        };
        QCOMPARE(QString(name(a)), QStringLiteral("started"));
        QCOMPARE(QString(name(progress)), QStringLiteral("progress"));
        QCOMPARE(QString(name(failed)), QStringLiteral("failed"));
    }

    // Expects an empty store at the start and deletes both of its sites at the end, so the counts
    // of 0 and 2 hold only while no earlier test leaves a site behind.
    void siteStoreRoundTrip()
    {
        QCOMPARE(await(api().publishSiteList()).items->size(), size_t(0));
        const auto none = await(api().publishSiteCreate(payload(QStringLiteral("我的站点"), std::nullopt)));
        const auto blank = await(api().publishSiteCreate(payload(QStringLiteral("b"), QString())));
        QCOMPARE(none.title, QStringLiteral("我的站点"));
        QCOMPARE(none.contentTagRoot, std::nullopt);
        // An empty root must come back as present and empty, not collapse into the absent value
        // checked on the line before.
        QCOMPARE(blank.contentTagRoot, std::optional<QString>(QString()));
        const auto detail = await(api().publishSiteGet(static_cast<uint32_t>(blank.id)));
        QCOMPARE(detail.configJson, QStringLiteral("{}"));
        QCOMPARE(detail.contentTagRoot, std::optional<QString>(QString()));
        QCOMPARE(await(api().publishSiteList()).items->size(), size_t(2));
        // The failure text must carry the requested id, not just say that something was missing.
        QVERIFY(failureText(api().publishSiteGet(999))
                    .contains(QStringLiteral("publish site not found: 999")));
        await(api().publishSiteDelete(static_cast<uint32_t>(blank.id)));
        await(api().publishSiteDelete(static_cast<uint32_t>(none.id)));
    }

    // Follows one site through preview, export, zip and deletion. The steps build on each other:
    // the log path is checked before, during and after the preview, and the artifacts before the
    // export, after it and once the site is gone.
    void previewAndExport()
    {
        const auto noLog = await(api().publishPreviewLogPath());
        // Either an absent or an empty path counts as no log, here and again after the stop.
        QVERIFY(!noLog || noLog->isEmpty());
        // Gives the export a note with real content to publish; the title is left empty.
        await(api().noteCreate(NoteCreateArgs{.title = QString(),
                                              .content = QStringLiteral("# Page\n\ntext"),
                                              .spaceId = std::nullopt,
                                              .tags = {},
                                              .meta = QStringLiteral("{}"),
                                              .deviceName = QStringLiteral("test")}));
        const auto site = await(api().publishSiteCreate(payload(QStringLiteral("Site"), std::nullopt)));
        const auto id = static_cast<uint32_t>(site.id);
        const QString url = await(api().publishPreviewUrl(id, std::nullopt));
        QVERIFY(url.startsWith(QStringLiteral("http://127.0.0.1:")));
        // A restart has to keep the same address, port included, so a URL handed out earlier
        // remains valid.
        QCOMPARE(await(api().publishPreviewRestart(id)), url);
        QVERIFY(await(api().publishPreviewLogPath()).has_value());
        QVERIFY(!await(api().publishDistHasArtifacts(id)));

        const Collected run = collect(api().publishExportSiteStream(id));
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        // The first event must be the start and the last one the result, which takes at least two.
        // The check also keeps front() and back() off an empty list.
        QVERIFY(run.events.size() >= 2);
        QVERIFY(std::holds_alternative<ExportEventStarted>(run.events.front().value()));
        // get_if gives null for any other form, so a failed export is reported with its own text
        // before the report is read.
        const auto* done = std::get_if<ExportEventDone>(&run.events.back().value());
        QVERIFY2(done != nullptr, qPrintable(run.events.back().toString()));
        QVERIFY(done->report.pages >= 2);
        QVERIFY(!done->report.output.isEmpty());
        QVERIFY(await(api().publishDistHasArtifacts(id)));
        const QByteArray zip = await(api().publishExportDistZipBytes(id));
        QVERIFY(zip.startsWith("PK"));
        // A zip stores entry names uncompressed in its headers, so a plain byte search finds the
        // page without unpacking.
        QVERIFY(zip.contains("index.html"));

        await(api().publishPreviewStop());
        const auto stopped = await(api().publishPreviewLogPath());
        QVERIFY(!stopped || stopped->isEmpty());
        // An unknown site is reported through the stream's error callback, not as an exception
        // from the call itself; collect() would not catch the latter.
        const Collected refused = [&] {
            return collect(api().publishExportSiteStream(4242));
        }();
        QVERIFY2(refused.error.contains(QStringLiteral("publish site not found: 4242")),
                 qPrintable(refused.error));
        await(api().publishSiteDelete(id));
        QVERIFY(!await(api().publishDistHasArtifacts(id)));
    }
};

QTEST_GUILESS_MAIN(PublishOperationsTest)
#include "publish_operations_test.moc"
