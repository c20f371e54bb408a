// The deploy wrappers: their argument bytes, the deploy event's forms, and round trips through
// the wire to the real core built from this tree, against a loopback fake of one platform.

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/deploy_event.h"
#include "core_bridge/deploy_records.h"
#include "loopback_http_server.h"
#include "vesko/wire/errors.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>

using namespace mirt::core_bridge;
using mirt::testing::await;
using mirt::testing::failureText;
using vesko::deploy::test::FakeRequest;
using vesko::deploy::test::FakeResponse;
using vesko::deploy::test::LoopbackHttpServer;
using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// The fake platform answers 200 to this token alone. Its unusual text lets a test search an error
// or debug string for it and be sure that a hit is the token itself.
const QString kDeployToken = QStringLiteral("tok-SECRET-42");

// Spaces in the literal mark off the fields for the reader and are dropped before decoding.
// Integers stand low byte first, so 07000000 is the bytes 07 00 00 00, a 32-bit 7.
QByteArray deployHex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Hands encode a fresh Writer, so the result holds what that one call wrote and nothing before it.
template <class Encode> QByteArray deployBytesOf(Encode encode)
{
    Writer w;
    encode(w);
    return w.toByteArray();
}

// A baseline that tests change one field at a time. An absent credential is std::nullopt, which is
// not the same on the wire as an empty string; remoteSiteId is a plain string, so its empty value
// still writes a length of zero.
DeployParams vercelParams(std::optional<QString> token)
{
    return DeployParams{.platform = QStringLiteral("vercel"),
                        .token = std::move(token),
                        .secretId = std::nullopt,
                        .secretKey = std::nullopt,
                        .remoteSiteId = QString(),
                        .reExport = false};
}

// An empty error means only that the stream reported none. A run cut off by the timeout looks the
// same, so callers must also check which event came last.
struct DeployCollected {
    QList<DeployEvent> events;
    QString error;
};

// Turns the asynchronous stream into a plain list by running a local event loop until the run
// ends. An end event, a stream error and the stream's own completion all go through finish;
// whichever comes first stops the wait.
DeployCollected collectDeploy(const mirt::platform::EventStream<DeployEvent>& stream)
{
    DeployCollected out;
    // Remembers an ending that arrives while listen is still running. Quitting a loop that has not
    // started has no effect, so without this flag exec would then sit until the timeout.
    bool ended = false;
    QEventLoop loop;
    QObject context;
    const auto finish = [&] {
        ended = true;
        loop.quit();
    };
    stream.listen(
        &context,
        [&](const DeployEvent& event) {
            // Appended before the end check, so that the closing event is in the list too; the run
            // tests read it with back().
            out.events << event;
            if (event.isEnd()) {
                finish();
            }
        },
        [&](const mirt::platform::StreamError& error) {
            out.error = error.text();
            finish();
        },
        finish);
    // Keeps a silent stream from hanging the test: after 30 seconds the loop quits with whatever
    // events have come. With the loop as receiver, the timer cannot fire into it once this
    // function has returned.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!ended) {
        loop.exec();
    }
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one started core and one
// library. Runs leave entries in that library's log, so the run tests use site numbers of their
// own, 4242 and 4243, to keep their histories apart.
class DeployOperationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;
    // Held as a member because the core calls it during the later tests, long after initTestCase
    // has returned.
    std::unique_ptr<LoopbackHttpServer> m_vercel;

    // Valid only once initTestCase has created m_lib, since it dereferences the pointer unchecked.
    CoreLibApi& api() { return m_lib->api(); }

private slots:
    // The order matters: the fake must be listening before its address is known, the address must
    // be in the environment before the core is created, and the core must be initialised before a
    // library can be opened.
    void initTestCase()
    {
        m_vercel = std::make_unique<LoopbackHttpServer>([](const FakeRequest& request) {
            // The header is looked up in lower case. A request without it is treated as an empty
            // value, which fails the comparison below and gets the same 401 as a wrong token.
            const auto auth = request.headers.find("authorization");
            const std::string sent = auth == request.headers.end() ? "" : auth->second;
            if (sent != "Bearer " + kDeployToken.toStdString()) {
                // Echoes what it was sent, as some platforms do: the core must scrub it.
                return FakeResponse{401, "{\"error\":{\"message\":\"bad token " + sent + "\"}}"};
            }
            // Tests depend on this list: three projects make the validation count 3, and B must
            // stay at index 1. The null next says that no further page follows.
            return FakeResponse{200, "{\"projects\":[{\"id\":\"a\",\"name\":\"A\"},"
                                     "{\"id\":\"b\",\"name\":\"B\"},{\"id\":\"c\",\"name\":\"C\"}],"
                                     "\"pagination\":{\"next\":null}}"};
        });
        ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", m_vercel->url().c_str(), 1);
        ::setenv("VESKO_DEPLOY_RETRY_DELAY_MS", "1", 1);
        // Created after both variables are set, so that the core finds the loopback address and
        // the 1 ms retry delay whenever it reads them.
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // The library lives in a temporary directory, so each execution starts with an empty
        // deploy log and removes its files at the end.
        await(api().initLibrary(m_root->path()));
    }

    // Each row encodes its arguments here and pairs them with the expected bytes. A string is a
    // 32-bit length and its UTF-8 bytes; an optional value is one presence byte, followed by the
    // value if there is one.
    void argumentBytes_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        // Read from the left: length 6 and the letters of vercel, three absent credentials, an
        // empty remote site id of length 0, re-export off, then site 7.
        QTest::newRow("deployRun: absent credentials are one presence byte each, then the site")
            << deployBytesOf([](Writer& w) {
                   deploy_arguments::writeDeployRun(w, vercelParams(std::nullopt), 7);
               })
            << deployHex("06000000 76657263656c  00 00 00  00000000  00  07000000");
        // The token becomes 01 for present, 01000000 for its length and 74 for the letter t. The
        // two other credentials stay absent, 72 is the letter r of the remote site id, and the
        // single 01 before the site is re-export.
        QTest::newRow("deployRun: a token and re-export")
            << deployBytesOf([](Writer& w) {
                   DeployParams p = vercelParams(QStringLiteral("t"));
                   p.remoteSiteId = QStringLiteral("r");
                   p.reExport = true;
                   deploy_arguments::writeDeployRun(w, p, 1);
               })
            << deployHex("06000000 76657263656c  01 01000000 74  00 00  01000000 72  01  01000000");
        // The name has no presence byte: 01000000 6e follows the site directly. The first row
        // passes no name and stops after the site, so leaving it out adds no bytes at all.
        QTest::newRow("deployRun with the project's name: the name follows the site")
            << deployBytesOf([](Writer& w) {
                   deploy_arguments::writeDeployRun(w, vercelParams(std::nullopt), 7,
                                                    QStringLiteral("n"));
               })
            << deployHex("06000000 76657263656c  00 00 00  00000000  00  07000000  01000000 6e");
        QTest::newRow("deployLogList: the presence flag, then the id")
            << deployBytesOf([](Writer& w) { deploy_arguments::writeDeployLogList(w, 7); })
            << deployHex("01 07000000");
        // The caller passes the site alone and the wrapper adds the limit: 64 hexadecimal is 100,
        // as a 32-bit number.
        QTest::newRow("deployLogPrune: the site, then always 100")
            << deployBytesOf([](Writer& w) { deploy_arguments::writeDeployLogPrune(w, 7); })
            << deployHex("07000000 64000000");
        // The two numbers differ in width: the site takes four bytes and the time eight. 1000 is
        // 03e8 hexadecimal, hence e8 03 and six zero bytes.
        QTest::newRow("deployLogMarkInterruptedStale: the site first, then the time")
            << deployBytesOf([](Writer& w) {
                   deploy_arguments::writeDeployLogMarkInterruptedStale(w, 7, 1000);
               })
            << deployHex("07000000 e803000000000000");
    }

    // Compared as hex text with a space between bytes, so that a failure shows which byte differs.
    void argumentBytes()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
    }

    // An absent credential prints as null and a present one as <redacted>, so the text still tells
    // which were given. secretId is left absent to show both forms side by side.
    void paramsTextHidesEveryCredential()
    {
        DeployParams p = vercelParams(kDeployToken);
        p.secretKey = QStringLiteral("key-SECRET");
        QCOMPARE(p.toString(),
                 QStringLiteral("DeployParams(platform: vercel, token: <redacted>, secretId: null, "
                                "secretKey: <redacted>, remoteSiteId: , reExport: false)"));
        // Debug output goes through an operator of its own, so it is checked apart from toString.
        QString debugText;
        QDebug(&debugText) << p;
        QVERIFY(!debugText.contains(kDeployToken));
    }

    // The first four bytes are the tag, which chooses the kind of event, and the fields follow in
    // the order the text prints them. An empty text marks a row whose bytes must be refused.
    void deployEventDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("started") << deployHex("00000000 01000000 69")
                                 << QStringLiteral("DeployEvent.started(logId: i)");
        QTest::newRow("exportStarted") << deployHex("01000000 01000000 6c")
                                       << QStringLiteral("DeployEvent.exportStarted(logPath: l)");
        // Four different 64-bit values, so that two counters read in the wrong order would change
        // the text.
        QTest::newRow("exporting")
            << deployHex("02000000 0100000000000000 0200000000000000 0300000000000000 "
                         "0400000000000000")
            << QStringLiteral("DeployEvent.exporting(downloaded: 1, pending: 2, discovered: 3, "
                              "failedCount: 4)");
        QTest::newRow("exportDone")
            << deployHex("03000000 0500000000000000 0600000000000000 00000000")
            << QStringLiteral("DeployEvent.exportDone(pages: 5, durationMs: 6, logPath: )");
        QTest::newRow("exportFailed")
            << deployHex("04000000 01000000 6d 00000000 0200000000000000")
            << QStringLiteral("DeployEvent.exportFailed(message: m, logPath: , failedCount: 2)");
        QTest::newRow("preparing: the tag alone") << deployHex("05000000")
                                                  << QStringLiteral("DeployEvent.preparing()");
        // All eight bytes are ff. Read as a signed number this would print -1.
        QTest::newRow("preparingDone: u64 beyond the signed range")
            << deployHex("06000000 ffffffffffffffff")
            << QStringLiteral("DeployEvent.preparingDone(totalBytes: 18446744073709551615)");
        // Low byte first, 0008 is 0800 hexadecimal or 2048, 0010 is 4096, and 32 is 50. Percent
        // takes four bytes where the two sizes take eight.
        QTest::newRow("uploading: percent is a u32")
            << deployHex("07000000 0008000000000000 0010000000000000 32000000")
            << QStringLiteral("DeployEvent.uploading(bytesSent: 2048, totalBytes: 4096, percent: 50)");
        QTest::newRow("deploying: the tag alone") << deployHex("08000000")
                                                  << QStringLiteral("DeployEvent.deploying()");
        QTest::newRow("done") << deployHex("09000000 01000000 75 0700000000000000")
                              << QStringLiteral("DeployEvent.done(deployUrl: u, durationMs: 7)");
        QTest::newRow("error") << deployHex("0a000000 01000000 65")
                               << QStringLiteral("DeployEvent.error(message: e)");
        // After the three 32-bit numbers comes the detail: length 8, then the characters of HTTP
        // 503.
        QTest::newRow("retrying: attempt, attempts, reason, detail")
            << deployHex("0b000000 02000000 04000000 03000000 08000000 4854545020353033")
            << QStringLiteral("DeployEvent.retrying(attempt: 2, attempts: 4, reason: 3, "
                              "detail: HTTP 503)");
        // The rest of the record is well formed, so the refusal can come only from reason 4, one
        // past the reason 3 accepted in the row above.
        QTest::newRow("retrying: an unknown reason")
            << deployHex("0b000000 02000000 04000000 04000000 00000000") << QString();
        // The highest tag in the rows above is 0b, or 11, which makes 12 the first one out of
        // range.
        QTest::newRow("tag 12") << deployHex("0c000000") << QString();
        QTest::newRow("tag -1") << deployHex("ffffffff") << QString();
    }

    // Checks both directions for each valid row: the bytes must decode to the text, and the
    // decoded event must encode to the same bytes again.
    void deployEventDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The view does not own the bytes, so the fetched array has to outlive the reader.
        Reader r{QByteArrayView(bytes)};
        if (text.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(vesko::wire::WireFormatError, (void)DeployEvent::read(r));
            return;
        }
        const DeployEvent event = DeployEvent::read(r);
        // Fails if bytes are left over, which would mean that a field was read too short or not at
        // all.
        r.expectEnd();
        QCOMPARE(event.toString(), text);
        QCOMPARE(deployBytesOf([&](Writer& w) { event.write(w); }), bytes);
    }

    // Preparing and deploying carry no fields, so equality and hash can tell them apart only by
    // the kind of event.
    void deployEventEqualityAndWhen()
    {
        const DeployEvent a = DeployEventUploading{1, 2, 3};
        const DeployEvent b = DeployEventUploading{1, 2, 3};
        const DeployEvent preparing = DeployEventPreparing{};
        const DeployEvent deploying = DeployEventDeploying{};
        QCOMPARE(a, b);
        QCOMPARE(a.hash(), b.hash());
        QVERIFY(!(preparing == deploying));
        QVERIFY(preparing.hash() != deploying.hash());
        // Differs from a in the last field alone, so a comparison that stopped early would be
        // caught.
        QVERIFY(!(a == DeployEvent(DeployEventUploading{1, 2, 4})));
        // The handlers are matched by position, one for each kind of event. Several share a
        // signature, such as error, exportStarted and started, so the compiler would accept them
        // swapped; comparing the returned names is what catches it.
        const auto name = [](const DeployEvent& e) {
            return QString(e.when([] { return "deploying"; },
                                  [](const QString&, uint64_t) { return "done"; },
                                  [](const QString&) { return "error"; },
                                  [](uint64_t, uint64_t, const QString&) { return "exportDone"; },
                                  [](const QString&, const QString&, uint64_t) { return "exportFailed"; },
                                  [](const QString&) { return "exportStarted"; },
                                  [](uint64_t, uint64_t, uint64_t, uint64_t) { return "exporting"; },
                                  [] { return "preparing"; },
                                  [](uint64_t) { return "preparingDone"; },
                                  [](const DeployEventRetrying&) { return "retrying"; },
                                  [](const QString&) { return "started"; },
                                  [](uint64_t, uint64_t, uint32_t) { return "uploading"; }));
        };
        QCOMPARE(name(a), QStringLiteral("uploading"));
        QCOMPARE(name(preparing), QStringLiteral("preparing"));
        QCOMPARE(name(deploying), QStringLiteral("deploying"));
        QCOMPARE(name(DeployEventError{}), QStringLiteral("error"));
        QCOMPARE(name(DeployEventStarted{}), QStringLiteral("started"));
        QCOMPARE(name(DeployEventRetrying{2, 4, DeployRetryReason::noAnswer, {}}),
                 QStringLiteral("retrying"));
        // collectDeploy stops at the first event for which isEnd is true. If retrying counted as
        // an end, a run would be cut short at its first retry.
        QVERIFY(!DeployEvent(DeployEventRetrying{}).isEnd());
        QVERIFY(DeployEvent(DeployEventExportFailed{}).isEnd());
        QVERIFY(!a.isEnd());
    }

    // Tests read against write, not the exact bytes. The values differ from field to field, one of
    // them an empty string, so that a mix-up between fields shows in the comparison.
    void recordsDecodeWhatTheyEncode()
    {
        const DeployLogEntry entry{"i", 3, "netlify", "n", "r", "success", "https://x", "", 5, 6, 7};
        const QByteArray bytes = deployBytesOf([&](Writer& w) { entry.write(w); });
        Reader r{QByteArrayView(bytes)};
        QCOMPARE(DeployLogEntry::read(r), entry);
        r.expectEnd();
    }

    // Uses a CoreLib of its own, so the shared one stays initialised. Validate and prune report
    // the failure through their task, while deployRun must throw from the call itself, before
    // there is a stream to listen to.
    void wrappersFailBeforeInit()
    {
        CoreLib uninitialised;
        const QString text = failureText(uninitialised.api().deployValidate(vercelParams(kDeployToken)));
        QVERIFY2(text.contains(QStringLiteral("not been initialised")), qPrintable(text));
        QVERIFY(!failureText(uninitialised.api().deployLogPrune(1)).isEmpty());
        bool threw = false;
        try {
            (void)uninitialised.api().deployRun(vercelParams(std::nullopt), 1);
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY(threw);
    }

    void validateAndListThroughTheCore()
    {
        // The 3 is the number of projects the fake lists for the accepted token.
        QCOMPARE(await(api().deployValidate(vercelParams(kDeployToken))), 3U);
        const auto sites = await(api().deployListRemoteSites(vercelParams(kDeployToken)));
        QCOMPARE(sites->size(), 3);
        QCOMPARE(sites->at(1).name, QStringLiteral("B"));

        // The refused token still contains the real one, and the fake echoes it in its 401 body.
        // So the text checked below would show the secret if the core passed that body on
        // unscrubbed, while the status must survive.
        const QString refused =
            failureText(api().deployValidate(vercelParams(QStringLiteral("wrong-") + kDeployToken)));
        QVERIFY2(refused.contains(QStringLiteral("401")), qPrintable(refused));
        QVERIFY2(!refused.contains(kDeployToken), qPrintable(refused));
        // With no token given, the message must at least say that the token is what is lacking.
        const QString missing = failureText(api().deployValidate(vercelParams(std::nullopt)));
        QVERIFY2(missing.contains(QStringLiteral("token")), qPrintable(missing));
    }

    // The library holds no site 4242, so the run fails while exporting, although its token is a
    // good one. The failure must arrive as an event, not as a stream error, and must leave a log
    // entry.
    void aRunOfAnUnknownSiteEndsInExportFailedAndIsKept()
    {
        const DeployCollected run = collectDeploy(api().deployRun(vercelParams(kDeployToken), 4242));
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        // Two events at least, so that front and back exist and are different events.
        QVERIFY(run.events.size() >= 2);
        QVERIFY(std::holds_alternative<DeployEventStarted>(run.events.front().value()));
        QVERIFY2(std::holds_alternative<DeployEventExportFailed>(run.events.back().value()),
                 qPrintable(run.events.back().toString()));
        const auto history = await(api().deployLogList(4242));
        QCOMPARE(history->size(), 1);
        QCOMPARE(history->front().status, QStringLiteral("failed"));
        // The id announced by the first event must be the id of the stored entry, as that is how a
        // caller finds the run again.
        QCOMPARE(history->front().id,
                 std::get<DeployEventStarted>(run.events.front().value()).logId);
        // Prune keeps up to 100 entries and this site has one, so nothing is removed.
        QCOMPARE(await(api().deployLogPrune(4242)), 0U);
        // The entry already has its final status, so even the largest possible time finds nothing
        // to mark as interrupted.
        QCOMPARE(await(api().deployLogMarkInterruptedStale(4242, INT64_MAX)), 0U);
        // Another site's history stays empty, which shows that the list is filtered by site.
        QVERIFY(await(api().deployLogList(1))->empty());
    }

    // The run fails at the export and its parameters name no remote site, so the stored name can
    // come only from the argument. Site 4243 keeps the entry of the previous test out of the
    // count.
    void aRunKeepsTheProjectsNameInItsEntryFromTheStart()
    {
        const DeployCollected run = collectDeploy(
            api().deployRunNamed(vercelParams(kDeployToken), 4243, QStringLiteral("My blog")));
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        const auto history = await(api().deployLogList(4243));
        QCOMPARE(history->size(), 1);
        QCOMPARE(history->front().status, QStringLiteral("failed"));
        QCOMPARE(history->front().remoteSiteName, QStringLiteral("My blog"));
    }
};

// Runs the tests under a QCoreApplication: the awaits and event loops need an application object
// but no display. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(DeployOperationsTest)
#include "deploy_operations_test.moc"
