// Theme archives given by address, named in the catalogue or picked by the user: downloads
// from a loopback server (status, cuts, size cap, zip check, per-address cache), catalogue
// installs found again offline, local lookups and uploads.

#include "../core_bridge/await_task.h"
#include "platform/fake_file_dialogs.h"
#include "platform/network_http_client.h"
#include "publish/themes/publish_theme_upload.h"
#include "publish/themes/theme_install_resolver.h"
#include "theme_fixtures.h"
#include "theme_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <zip.h>

using namespace mirt::publish;
using mirt::testing::await;
using mirt::testing::makeThemeZip;

namespace {

// Drives the install resolver and the upload against a loopback server and a temporary root that
// init() builds anew for each run. A test sets the server's answers, awaits the resolver, and then
// checks the files on disk and the server's hit counts, which tell a fresh download from a cached
// one. Failures are read as text through failureOf(). Archives are built in memory with a marker
// inside; the same marker gives the same bytes again, so a test can rebuild an archive to compare
// it with the file on disk.
QByteArray themeZip(const QByteArray& marker)
{
    return makeThemeZip({{"theme/layout.html", "<html>" + marker + "</html>"}});
}

// A file that cannot be opened reads as empty. That never equals a themeZip() archive, so a
// missing file shows up as a failed comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The members are destroyed in reverse order, the resolver first. Its catalogue function holds the
// HTTP client by reference, so the client has to be declared before the resolver.
class ThemeInstallTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<mirt::testing::ThemeTestServer> m_server;
    std::unique_ptr<mirt::platform::NetworkHttpClient> m_http;
    std::unique_ptr<ThemeInstallResolver> m_resolver;

    QString cacheDir() const { return m_root->filePath(QStringLiteral("cache/themes")); }
    // Hidden files are listed too, so a leftover under a dot name would be noticed. Folders are
    // not listed, which keeps the catalogue subfolder out, and a cache folder that does not exist
    // gives an empty list.
    QStringList cacheFiles() const
    {
        return QDir(cacheDir()).entryList(QDir::Files | QDir::Hidden);
    }
    // Awaits a resolve that should fail and returns the exception's text; an empty result means
    // that the resolve succeeded.
    QString failureOf(const QString& expression)
    {
        try {
            (void)await(m_resolver->resolveForPreview(expression));
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    // The root is captured as a copied text, but the client by reference. The catalogue host is
    // the test server's own address, so init() must have made the folder, the server and the
    // client before this is called.
    std::unique_ptr<ThemeInstallResolver> makeResolver(ThemeInstallResolver::Limits limits)
    {
        const QString root = m_root->path();
        return std::make_unique<ThemeInstallResolver>(
            [root] { return root; }, *m_http, limits,
            mirt::testing::loopbackCatalogue(*m_http, m_server->url(QString())));
    }

    // Catalogue installs lie in a folder per owner below the cache, apart from the archives
    // downloaded by address.
    QString catalogueDir() const { return cacheDir() + QStringLiteral("/catalogue/ana"); }

    // Lists three themes of one owner: one with two addresses, one with none and one whose
    // download is no archive. Nothing is set for /dl/gone.zip, so the first address of ink fails.
    void serveCatalogue()
    {
        const auto theme = [](const char* name, QJsonArray urls) {
            // The catalogue writes the version with a v, while the tests ask for 2.0.0 and expect
            // messages with 2.0.0, so the prefix must not count in the comparison.
            return QJsonObject{{"owner", "ana"}, {"name", name}, {"version", "v2.0.0"},
                               {"download_urls", urls}};
        };
        const QJsonObject catalogue{
            {"themes",
             QJsonArray{theme("ink", {m_server->url(QStringLiteral("/dl/gone.zip")),
                                      m_server->url(QStringLiteral("/dl/ink.zip"))}),
                        theme("empty", {}),
                        theme("bad", {m_server->url(QStringLiteral("/dl/bad.zip"))})}}};
        m_server->answer(QString::fromLatin1(ThemeCatalogueLoader::kCataloguePath),
                         {200, QJsonDocument(catalogue).toJson()});
        m_server->answer(QStringLiteral("/dl/ink.zip"), {200, themeZip("INK")});
        // The status is 200, so just a look at the bytes can tell that this is no theme.
        m_server->answer(QStringLiteral("/dl/bad.zip"), {200, "<html>not a theme</html>"});
    }

private slots:
    // QTest calls this before each test function and, for those with a table, before each row, so
    // cached files and hit counts start from nothing.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<mirt::testing::ThemeTestServer>();
        m_http = std::make_unique<mirt::platform::NetworkHttpClient>();
        ThemeInstallResolver::Limits limits;
        // The cap is 65536 bytes; the oversized row sends 200 * 1024 = 204800.
        limits.maxArchiveBytes = 64 * 1024;
        limits.bodyTimeout = std::chrono::milliseconds(3000);
        // The whole download gets less time than the body limit above, so the slow row ends with
        // the 1500 ms message. At a byte every 100 ms about 15 bytes arrive by then, fewer than
        // the smallest zip archive has.
        limits.totalTimeout = std::chrono::milliseconds(1500);
        m_resolver = makeResolver(limits);
    }

    void failedDownloadsLeaveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << 404 << QByteArray("no") << false
                             << "HTTP 404 when downloading theme";
        // 204 is a success code in HTTP, but it brings no archive and is refused like an error.
        QTest::newRow("204") << 204 << QByteArray() << false << "HTTP 204 when downloading theme";
        // An empty message accepts any failure text; the test then checks just that there is one.
        QTest::newRow("cut mid-body") << 200 << themeZip("x") << true << "";
        QTest::newRow("over the cap") << 200 << QByteArray(200 * 1024, 'z') << false << "";
        QTest::newRow("a byte every 100 ms past the whole-download limit")
            << 200 << themeZip("slow") << false << "The exchange took longer than 1500 ms";
        QTest::newRow("not a zip") << 200 << QByteArray("<html>oops</html>") << false
                                   << "the theme download is not a zip archive";
        // The archive itself is well formed; it is the entry name, leading out of the target
        // folder, that must be refused.
        QTest::newRow("parent entry") << 200 << makeThemeZip({{"../evil.html", "x"}}) << false
                                      << "the theme archive has an unsafe entry: ../evil.html";
        QTest::newRow("absolute entry") << 200 << makeThemeZip({{"/etc/evil", "x"}}) << false
                                        << "the theme archive has an unsafe entry: /etc/evil";
        // The third value marks the entry as a symbolic link in its Unix attributes. The ordinary
        // entry before it shows that one bad entry is enough to refuse the archive.
        QTest::newRow("link entry")
            << 200 << makeThemeZip({{"a.html", "x"}, {"link", "/etc/passwd", true}}) << false
            << "the theme archive has a link entry: link";
    }
    void failedDownloadsLeaveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cut);
        QFETCH(QString, message);
        // The slow answer is chosen by the row's name. If the row is renamed without "100 ms", the
        // server sends the archive at once and the expected failure does not come.
        const bool drip = QByteArray(QTest::currentDataTag()).contains("100 ms");
        m_server->answer(QStringLiteral("/t/theme.zip"), {status, body, cut, drip});
        const QString failure = failureOf(m_server->url(QStringLiteral("/t/theme.zip")));
        // Checked apart from the message, because rows with an empty message would otherwise pass
        // even when the download succeeded.
        QVERIFY(!failure.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(failure, message);
        // Neither a finished archive nor a partial or hidden file may stay behind after a failure.
        QCOMPARE(cacheFiles(), QStringList());
    }

    // Both addresses end in theme.zip and so share one cache file. Going a, a, b, a gives two hits
    // for a and one for b: the second a comes from the cache, then b replaces the file and a has
    // to be fetched again.
    void aDownloadIsCachedForItsOwnAddressOnly()
    {
        const QString a = QStringLiteral("/a/theme.zip");
        const QString b = QStringLiteral("/b/theme.zip");
        m_server->answer(a, {200, themeZip("A")});
        m_server->answer(b, {200, themeZip("B")});

        const auto first = await(m_resolver->resolveForPreview(m_server->url(a)));
        QCOMPARE(first.packagePath, cacheDir() + QStringLiteral("/theme.zip"));
        QCOMPARE(readAll(*first.packagePath), themeZip("A"));
        (void)await(m_resolver->resolveForPreview(QStringLiteral("  ") + m_server->url(a)));
        // The spaces before the address do not count as a different address, so the server was not
        // asked again.
        QCOMPARE(m_server->hits(a), 1);

        const auto second = await(m_resolver->resolveForPreview(m_server->url(b)));
        QCOMPARE(readAll(*second.packagePath), themeZip("B"));
        const auto again = await(m_resolver->resolveForPreview(m_server->url(a)));
        QCOMPARE(readAll(*again.packagePath), themeZip("A"));
        QCOMPARE(m_server->hits(a), 2);
        QCOMPARE(m_server->hits(b), 1);
    }

    // A cache file needs content as well as the right address to be used. The test first plants an
    // empty archive, then clears a good one, and expects a download both times.
    void anEmptyOrForgottenCacheIsFetchedAgain()
    {
        const QString path = QStringLiteral("/t/paper.zip");
        m_server->answer(path, {200, themeZip("P")});
        const QString address = m_server->url(path);
        QDir().mkpath(cacheDir());
        QFile empty(cacheDir() + QStringLiteral("/paper.zip"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile source(cacheDir() + QStringLiteral("/paper.zip.source"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        // The note beside the archive names the right address, so the empty archive is the one
        // reason left to download again.
        source.write(address.toUtf8());
        source.close();

        (void)await(m_resolver->resolveForPreview(address));
        QCOMPARE(m_server->hits(path), 1);
        QCOMPARE(readAll(cacheDir() + QStringLiteral("/paper.zip")), themeZip("P"));

        // The cold restart forgets the download; a registry reference or local name is untouched.
        await(m_resolver->clearUrlThemeCacheIfNeeded(QStringLiteral("tarbek/paper")));
        // This has to remove the archive and its .source note together, since the listing below
        // must be empty.
        await(m_resolver->clearUrlThemeCacheIfNeeded(address));
        QCOMPARE(cacheFiles(), QStringList());
        (void)await(m_resolver->resolveForPreview(address));
        QCOMPARE(m_server->hits(path), 2);
    }

    // Names under .invalid never resolve, so an attempted connection would end in a different
    // error; the message about https shows that the address was refused beforehand.
    void plainHttpElsewhereIsRefusedWithoutAConnection()
    {
        QCOMPARE(failureOf(QStringLiteral("http://themes.example.invalid/t/theme.zip")),
                 QStringLiteral("theme downloads need an https address: "
                                "http://themes.example.invalid/t/theme.zip"));
        QCOMPARE(cacheFiles(), QStringList());
    }

    void otherExpressions()
    {
        // The built-in theme resolves without an archive: success with no package path, which
        // differs from a failure.
        QVERIFY(!await(m_resolver->resolveForPreview(QStringLiteral("tarbek/paper@1.0.0")))
                     .packagePath.has_value());
        QCOMPARE(failureOf(QStringLiteral("  ")), QStringLiteral("theme expression is empty"));
        QCOMPARE(failureOf(QStringLiteral("a/b/c")),
                 QStringLiteral("invalid theme expression: a/b/c"));
        // Asked before the upload exists; the same name must resolve at the end of this test, so
        // the miss may not be remembered.
        QCOMPARE(failureOf(QStringLiteral("mine.zip")),
                 QStringLiteral("local theme zip not found: mine.zip"));
        QCOMPARE(failureOf(QStringLiteral("https://host/")),
                 QStringLiteral("URL path has no basename: https://host/"));
        const QString uploads = m_root->filePath(QStringLiteral("user/upload_themes"));
        QDir().mkpath(uploads);
        QFile upload(uploads + QStringLiteral("/mine.zip"));
        QVERIFY(upload.open(QIODevice::WriteOnly));
        upload.write(themeZip("M"));
        // Closing writes out the buffered bytes before the resolver looks at the file.
        upload.close();
        QCOMPARE(await(m_resolver->resolveForPreview(QStringLiteral("mine.zip"))).packagePath,
                 upload.fileName());
    }

    // Follows one install through its life: fetched from the second address, found again by name
    // and by version, kept through a cold restart, and used by a new resolver without any server.
    // The hit counts between the steps show which of them reached the network.
    void aCatalogueThemeIsInstalledOnceAndFoundAgainOffline()
    {
        serveCatalogue();
        const QString catalogue = QString::fromLatin1(ThemeCatalogueLoader::kCataloguePath);
        const QString installed = catalogueDir() + QStringLiteral("/ink.zip");

        // The first address is gone; the mirror after it gives the archive.
        QCOMPARE(await(m_resolver->resolveForPreview(QStringLiteral("ana/ink"))).packagePath,
                 installed);
        QCOMPARE(readAll(installed), themeZip("INK"));
        QCOMPARE(m_server->hits(QStringLiteral("/dl/gone.zip")), 1);
        QCOMPARE(await(m_resolver->resolveForPreview(QStringLiteral("ana/ink@2.0.0"))).packagePath,
                 installed);
        // Still one catalogue request after two resolves: the second, with a version, was answered
        // from the install.
        QCOMPARE(m_server->hits(catalogue), 1);
        QCOMPARE(m_server->hits(QStringLiteral("/dl/ink.zip")), 1);

        // The built-in theme never asks the catalogue; a cold restart keeps the install.
        for (const char* builtIn : {"paper", "tarbek/paper@1.0.0"}) {
            QVERIFY(!await(m_resolver->resolveForPreview(QString::fromLatin1(builtIn)))
                         .packagePath.has_value());
        }
        await(m_resolver->clearUrlThemeCacheIfNeeded(QStringLiteral("ana/ink")));
        QCOMPARE(m_server->hits(catalogue), 1);

        // After a restart with the server gone.
        m_server.reset();
        // The old resolver goes as well, so whatever the new one knows about the install must come
        // from the disk.
        m_resolver.reset();
        auto restarted = std::make_unique<ThemeInstallResolver>(
            [root = m_root->path()] { return root; }, *m_http, ThemeInstallResolver::Limits{},
            mirt::testing::loopbackCatalogue(*m_http, QStringLiteral("http://127.0.0.1:9")));
        QCOMPARE(await(restarted->resolveForPreview(QStringLiteral("ana/ink"))).packagePath,
                 installed);
        // failureOf() works on the member, so the new resolver is moved there before the next
        // call.
        m_resolver = std::move(restarted);
        const QString other = failureOf(QStringLiteral("ana/ink@2.1.0"));
        // Just the start is compared, because the reason in brackets comes from the failed
        // connection and may differ between systems.
        QVERIFY2(other.startsWith(
                     QStringLiteral("the theme ana/ink@2.1.0 is not installed and the theme "
                                    "catalogue cannot be loaded (")),
                 qPrintable(other));
        // Asking for a version that cannot be had must leave the installed archive as it was.
        QCOMPARE(readAll(installed), themeZip("INK"));
    }

    void catalogueThemesThatCannotBeInstalled_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");
        QTest::newRow("not listed") << "ana/none" << "the theme catalogue has no theme ana/none";
        // A version in the expression must match exactly; the listed 2.0.0 is not installed in
        // place of 1.0.0.
        QTest::newRow("other version")
            << "ana/ink@1.0.0" << "the theme catalogue offers ana/ink in version 2.0.0, not 1.0.0";
        QTest::newRow("no address")
            << "ana/empty" << "the theme catalogue gives no download address for ana/empty";
        QTest::newRow("not a zip") << "ana/bad" << "the theme download is not a zip archive";
    }
    void catalogueThemesThatCannotBeInstalled()
    {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        serveCatalogue();
        QCOMPARE(failureOf(expression), message);
        // A refused theme leaves no file in the owner's folder, hidden ones included; a folder
        // that was never made also lists as empty.
        QCOMPARE(QDir(catalogueDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void uploadCopiesASoundArchiveUnderItsName()
    {
        QTemporaryDir picked;
        const QString good = picked.filePath(QStringLiteral("Paper.zip"));
        const QString bad = picked.filePath(QStringLiteral("broken.zip"));
        // The content is a sound archive, so the .txt ending alone must cause the refusal;
        // broken.zip is the reverse case, a good name with bad bytes.
        const QString text = picked.filePath(QStringLiteral("notes.txt"));
        for (const auto& [path, bytes] :
             {std::pair{good, themeZip("1")}, std::pair{bad, QByteArray("nope")},
              std::pair{text, themeZip("t")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        mirt::platform::FakeFileDialogs dialogs;
        const QString root = m_root->path();
        PublishThemeUpload upload(dialogs, [root] { return root; });
        const QString saved = root + QStringLiteral("/user/upload_themes/Paper.zip");

        // No path stands for a cancelled dialog. Cancelling and a refused file both end in
        // nullopt, so the caller cannot tell them apart by the result.
        dialogs.queueAnswer(std::nullopt);
        QCOMPARE(await(upload.pickAndSaveThemeZip()), std::nullopt);
        dialogs.queueAnswer(good);
        // The result is the bare file name, the same form that resolves as a local archive in
        // otherExpressions().
        QCOMPARE(await(upload.pickAndSaveThemeZip()), std::optional(QStringLiteral("Paper.zip")));
        QCOMPARE(readAll(saved), themeZip("1"));

        // The same name again replaces the earlier archive.
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(themeZip("2"));
        file.close();
        dialogs.queueAnswer(good);
        QCOMPARE(await(upload.pickAndSaveThemeZip()), std::optional(QStringLiteral("Paper.zip")));
        QCOMPARE(readAll(saved), themeZip("2"));

        dialogs.queueAnswer(bad);
        QCOMPARE(await(upload.pickAndSaveThemeZip()), std::nullopt);
        dialogs.queueAnswer(text);
        QCOMPARE(await(upload.pickAndSaveThemeZip()), std::nullopt);
        // One file after five picks: the repeated name did not make a second copy, and the refused
        // files were not copied.
        QCOMPARE(QDir(root + QStringLiteral("/user/upload_themes")).entryList(QDir::Files),
                 QStringList{QStringLiteral("Paper.zip")});
    }
};

// No widgets are used, so a core application is enough; it still gives the event loop that the
// network code needs.
QTEST_GUILESS_MAIN(ThemeInstallTest)
#include "theme_install_test.moc"
