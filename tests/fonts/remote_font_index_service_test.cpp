/*
 * Tests how the font catalogue is refreshed from a list of mirrors and how the cached copy is
 * read. Each row of the main table seeds a temporary root, starts two scripted mirrors, calls
 * refresh once, and compares the result, the requests received, the files left behind and the
 * warnings logged. Unless the refresh is forced, HEAD requests first decide from the tag whether a
 * download is needed; GET then tries the mirrors in order until one delivers a usable catalogue.
 * Two small tests cover the cache loader and the mirror list.
 */
#include "font_test_support.h"
#include "fonts/font_paths.h"
#include "fonts/remote_font_index_service.h"
#include "platform/network_http_client.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace mirt::fonts;
using mirt::testing::LoopbackMirror;
using mirt::testing::MirrorReply;
using Kind = RemoteIndexRefreshResult::Kind;

namespace {

const QString kPath = QStringLiteral("/fonts/fonts-index.json");
const QByteArray kGood =
    R"({"items":[{"name":"Foo","id":"Foo","sha256":"ab","size":1}]})";
const QByteArray kOldCache = R"({"items":[]})";

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A marker instead of empty bytes lets the table tell a file that was never written from an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // A new root has no cache folder yet, and opening for writing does not create one. WriteOnly
    // truncates, so a second call replaces the earlier content.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

MirrorReply catalogue(const QByteArray& tag = {})
{
    MirrorReply reply{200, kGood, {}};
    // Null, not merely empty, means that no tag header is sent; the default argument is null.
    if (!tag.isNull()) {
        reply.headers.append({"ETag", tag});
    }
    return reply;
}

// Answers HEAD with `head` and GET with `get`.
LoopbackMirror::Script serve(MirrorReply head, MirrorReply get)
{
    return [head, get](const QByteArray& method, const QString&) {
        return method == "HEAD" ? head : get;
    };
}

// Redirects every request onwards, without end.
MirrorReply redirectOnwards(const QByteArray&, const QString& path)
{
    // The catalogue path leads to /r/1, that to /r/2 and so on, so only a limit in the client ends
    // the chain.
    const int step = path.startsWith(QLatin1String("/r/")) ? path.mid(3).toInt() + 1 : 1;
    return MirrorReply{302, {}, {{"Location", "/r/" + QByteArray::number(step)}}};
}

} // namespace

TEST(RemoteFontIndexService, RefreshAgainstTwoMirrors)
{
    struct Case {
        const char* what;
        bool force;
        // Without a value the file is not created before the refresh; the same holds for the tag.
        std::optional<QByteArray> cache;
        std::optional<QByteArray> tag;
        LoopbackMirror::Script first;
        // Rows that leave this empty expect no request to the second mirror.
        LoopbackMirror::Script second;
        RemoteIndexRefreshResult expected;
        QStringList firstRequests;
        QStringList secondRequests;
        QByteArray cacheAfter;
        // Compared apart from the cache, because the two can diverge: a blank ETag replaces the
        // cache but leaves the earlier tag in place.
        QByteArray tagAfter;
        // Left empty, the log is not checked for that row.
        QString warning = {};
        int warnings = 0;
    };
    const MirrorReply notFound{404, {}, {}};
    // In the row with the JSON list this answer is counted under the same warning as the unusable
    // body, which makes two. A 404 is logged under a text of its own.
    const MirrorReply serverError{500, "down", {}};
    const QString head = "HEAD " + kPath;
    const QString get = "GET " + kPath;
    // A matching tag skips the download only if a cache exists; otherwise there would be nothing
    // to keep. A HEAD 200 without a tag settles that a download is due, so the second mirror is
    // not asked, whereas a HEAD 404 moves on to it before any GET. When both mirrors fail, the
    // result is failedKeepCache with a cache and failed without one. In the redirect row the
    // catalogue path and /r/1 to /r/5 make six requests, all answered by a redirect, and /r/6 is
    // no longer fetched.
    const std::vector<Case> cases = {
        {"equal tag with a cache is skipped", false, kOldCache, "\"t1\"",
         serve(catalogue("\"t1\""), catalogue("\"t1\"")), {}, {Kind::skippedByEtag, {}}, {head},
         {}, kOldCache, "\"t1\""},
        {"equal tag without a cache downloads", false, std::nullopt, "\"t1\"",
         serve(catalogue("\"t1\""), catalogue("\"t1\"")), {}, {Kind::updated, {}}, {head, get},
         {}, kGood, "\"t1\""},
        {"HEAD 200 without a tag asks no second mirror", false, kOldCache, "\"t1\"",
         serve(MirrorReply{200, {}, {}}, catalogue("\"t2\"")), serve(catalogue(), catalogue()),
         {Kind::updated, {}}, {head, get}, {}, kGood, "\"t2\""},
        {"HEAD 404 asks the second mirror", false, kOldCache, "\"t1\"",
         serve(notFound, notFound), serve(catalogue("\"t1\""), catalogue()),
         {Kind::skippedByEtag, {}}, {head}, {head}, kOldCache, "\"t1\"",
         "字体索引 HEAD 非 200: ", 1},
        {"forced sends no HEAD", true, kOldCache, "\"t1\"",
         serve(catalogue("\"t1\""), catalogue("\"t1\"")), {}, {Kind::updated, {}}, {get}, {},
         kGood, "\"t1\""},
        {"GET 404 then a valid catalogue", true, std::nullopt, std::nullopt,
         serve(notFound, notFound), serve(notFound, catalogue("\"t3\"")), {Kind::updated, {}},
         {get}, {get}, kGood, "\"t3\"", "字体索引 GET 非 200: ", 1},
        {"a JSON list then a failure keeps the cache", true, kOldCache, std::nullopt,
         serve(notFound, MirrorReply{200, "[]", {}}), serve(serverError, serverError),
         {Kind::failedKeepCache, {}}, {get}, {get}, kOldCache, "<missing>",
         "刷新字体索引失败，尝试下一源: ", 2},
        {"an empty body is a failed mirror", true, kOldCache, std::nullopt,
         serve(notFound, MirrorReply{200, {}, {}}), serve(notFound, notFound),
         {Kind::failedKeepCache, {}}, {get}, {get}, kOldCache, "<missing>",
         "字体索引响应为空: ", 1},
        {"a catalogue over the size cap fails its mirror", true, std::nullopt, std::nullopt,
         serve(notFound, MirrorReply{200, QByteArray(RemoteFontIndexService::kMaxCatalogueBytes + 1, ' '), {}}),
         serve(notFound, catalogue()), {Kind::updated, {}}, {get}, {get}, kGood, "<missing>",
         "刷新字体索引失败，尝试下一源: ", 1},
        {"fresh and both failing", false, std::nullopt, std::nullopt,
         serve(serverError, serverError), serve(notFound, notFound),
         {Kind::failed, QStringLiteral("刷新失败且无本地缓存")}, {head, get}, {head, get},
         "<missing>", "<missing>"},
        {"a blank Etag leaves the tag file", true, kOldCache, "\"old\"",
         serve(notFound, MirrorReply{200, kGood, {{"Etag", "   "}}}), {}, {Kind::updated, {}},
         {get}, {}, kGood, "\"old\""},
        {"six redirects fail the mirror", true, std::nullopt, std::nullopt,
         redirectOnwards,
         serve(notFound, catalogue()), {Kind::updated, {}},
         {get, "GET /r/1", "GET /r/2", "GET /r/3", "GET /r/4", "GET /r/5"}, {get}, kGood,
         "<missing>"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString documents = root.path();
        if (c.cache) {
            writeBytes(FontPaths::remoteIndexCacheFile(documents), *c.cache);
        }
        if (c.tag) {
            writeBytes(FontPaths::remoteIndexEtagFile(documents), *c.tag);
        }
        LoopbackMirror firstMirror(c.first);
        LoopbackMirror secondMirror(c.second);
        // The order of the addresses is the order in which the mirrors are tried.
        RemoteFontIndexService service(std::make_shared<mirt::platform::NetworkHttpClient>(),
                                       {firstMirror.address(kPath), secondMirror.address(kPath)});
        mirt::testing::FontLogCapture log;
        EXPECT_EQ(service.refresh(documents, c.force), c.expected) << c.what;
        // The client may ask a redirect target twice; which addresses were asked is the point.
        QStringList asked = firstMirror.requests();
        asked.removeDuplicates();
        EXPECT_EQ(asked, c.firstRequests) << c.what;
        // Compared without removing repeats, so a second identical request to this mirror fails
        // the row.
        EXPECT_EQ(secondMirror.requests(), c.secondRequests) << c.what;
        EXPECT_EQ(readBytes(FontPaths::remoteIndexCacheFile(documents)), c.cacheAfter) << c.what;
        EXPECT_EQ(readBytes(FontPaths::remoteIndexEtagFile(documents)), c.tagAfter) << c.what;
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(log.count(c.warning), c.warnings) << c.what << "\n"
                                                        << log.lines().join('\n').toStdString();
        }
    }
}

TEST(RemoteFontIndexService, LoadEffectiveIndex)
{
    QTemporaryDir root;
    EXPECT_TRUE(RemoteFontIndexService::loadEffectiveIndex(root.path()).items.isEmpty());
    writeBytes(FontPaths::remoteIndexCacheFile(root.path()), kGood);
    EXPECT_EQ(RemoteFontIndexService::loadEffectiveIndex(root.path()).items.size(), 1);
    // The same entry as in kGood but without its sha256, which is enough for it not to be offered.
    writeBytes(FontPaths::remoteIndexCacheFile(root.path()),
               R"({"items":[{"name":"Foo","id":"Foo","size":1}]})");
    EXPECT_TRUE(RemoteFontIndexService::loadEffectiveIndex(root.path()).items.isEmpty());
}

TEST(RemoteFontIndexService, NoMirrorsFetchesNothing)
{
    QTemporaryDir root;
    // With no mirrors and no cache the refresh ends as failed instead of throwing.
    RemoteFontIndexService service(std::make_shared<mirt::platform::NetworkHttpClient>(), {});
    EXPECT_EQ(service.refresh(root.path()).kind, Kind::failed);
    qputenv("MIRT_FONT_HOSTS", "https://a.example/, https://b.example");
    // Hosts are separated by commas, the blank after the comma is trimmed, and a trailing slash is
    // dropped before the path is added, so the first address gets no double slash.
    EXPECT_EQ(RemoteFontIndexService::mirrorsFromBuildSettings(),
              QStringList({"https://a.example/fonts/fonts-index.json",
                           "https://b.example/fonts/fonts-index.json"}));
    // The variable is read on each call, so the new value takes effect at once. It belongs to the
    // whole process, and emptying it keeps the example hosts from tests that run later.
    qputenv("MIRT_FONT_HOSTS", "");
    EXPECT_TRUE(RemoteFontIndexService::mirrorsFromBuildSettings().isEmpty());
}
