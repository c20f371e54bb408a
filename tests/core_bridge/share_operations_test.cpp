// The share wrappers: ShareResult's bytes, and create, look up and delete through the wire to
// the real core built from this tree, against a loopback fake of the sharing service.

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/share_result.h"
#include "loopback_http_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <mutex>

using namespace mirt::core_bridge;
using mirt::testing::await;
using mirt::testing::failureText;
using vesko::deploy::test::FakeRequest;
using vesko::deploy::test::FakeResponse;
using vesko::deploy::test::LoopbackHttpServer;

namespace {

// One share at most, under the key it handed out.
class OneShareService final {
public:
    FakeResponse answer(const FakeRequest& request)
    {
        const std::lock_guard lock(m_mutex);
        const bool keyed = request.headers.count("authorization") != 0 &&
                           request.headers.at("authorization") == "Bearer key-1";
        if (request.method == "POST" && request.target == "/v1/shares") {
            m_exists = true;
            return {201, R"({"id":"s1","url":"https://share.test/s/s1","manageKey":"key-1"})"};
        }
        if (request.target != "/v1/shares/s1" || !m_exists) {
            return {404, R"({"error":"no such share"})"};
        }
        if (!keyed) {
            return {403, R"({"error":"wrong key"})"};
        }
        if (request.method == "DELETE") {
            m_exists = false;
            return {204, ""};
        }
        return {200, R"({"id":"s1","url":"https://share.test/s/s1"})"};
    }

private:
    std::mutex m_mutex;
    bool m_exists = false;
};

} // namespace

class ShareOperationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;
    OneShareService m_fake;
    std::unique_ptr<LoopbackHttpServer> m_server;

    CoreLibApi& api() { return m_lib->api(); }

    void writeSettings(const QByteArray& json)
    {
        QDir(m_root->path()).mkpath(QStringLiteral("user"));
        QFile file(m_root->filePath(QStringLiteral("user/share_service.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<LoopbackHttpServer>(
            [this](const FakeRequest& request) { return m_fake.answer(request); });
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        await(api().initLibrary(m_root->path()));
    }

    void shareResultBytesRoundTrip()
    {
        const ShareResult share{QStringLiteral("s1"), 1, -2, QStringLiteral("https://a/b")};
        vesko::wire::Writer w;
        share.write(w);
        const QByteArray bytes = w.toByteArray();
        QCOMPARE(bytes, QByteArray::fromHex("02000000 7331"
                                            "0100000000000000 feffffffffffffff"
                                            "0b000000 68747470733a2f2f612f62"));
        vesko::wire::Reader r{QByteArrayView(bytes)};
        QCOMPARE(ShareResult::read(r), share);
    }

    void withoutAServiceEveryOperationFails()
    {
        const QString expected = QStringLiteral("Sharing service is not configured");
        QVERIFY(failureText(api().pavrinSharePost(m_root->path(), QStringLiteral("n")))
                    .contains(expected));
        QVERIFY(failureText(api().pavrinShareGet(QStringLiteral("n"))).contains(expected));
        QVERIFY(failureText(api().pavrinShareDelete(QStringLiteral("n"))).contains(expected));
    }

    void createLookUpAndDelete()
    {
        writeSettings(QByteArray("{\"serviceUrl\":\"") + QByteArray::fromStdString(m_server->url()) +
                      "\",\"siteName\":\"Share Test\"}");
        NoteCreateArgs note;
        note.title = QStringLiteral("Trip");
        note.content = QStringLiteral("# Trip");
        note.meta = QStringLiteral("{}");
        const QString noteId = await(api().noteCreate(note)).noteId;

        QCOMPARE(await(api().pavrinShareGet(noteId)), std::nullopt);
        const ShareResult made = await(api().pavrinSharePost(m_root->path(), noteId));
        QCOMPARE(made.shareUrl, QStringLiteral("https://share.test/s/s1"));
        QCOMPARE(made.extraText, QStringLiteral("s1"));
        QVERIFY(made.extraNumber1 > 0);
        QCOMPARE(made.extraNumber2, made.extraNumber1);
        QCOMPARE(await(api().pavrinShareGet(noteId)), std::optional<ShareResult>(made));

        await(api().pavrinShareDelete(noteId));
        QCOMPARE(await(api().pavrinShareGet(noteId)), std::nullopt);
        QVERIFY(failureText(api().pavrinSharePost(QStringLiteral("/elsewhere"), noteId))
                    .contains(QStringLiteral("not the one the library opened")));
    }
};

QTEST_GUILESS_MAIN(ShareOperationsTest)
#include "share_operations_test.moc"
