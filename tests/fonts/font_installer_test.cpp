/*
 * Installs font packages from local HTTP servers into a temporary root and checks the result, the
 * files left behind and the manifest. InstallFixture zips the entries, serves them through a
 * mirror and owns the installer; itemFor() describes the same bytes, so an unchanged item matches
 * what "/good.zip" sends. Tests then alter the item, the limits, the archive or the files already
 * present. Refused packages must leave the fonts folder as it was and the temporary folder empty.
 */
#include "font_test_support.h"
#include "fonts/font_health_checker.h"
#include "fonts/font_installer.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_paths.h"
#include "platform/network_http_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mirt::fonts;
using mirt::testing::LoopbackMirror;
using mirt::testing::MirrorReply;

namespace {

// Besides the plain italic face this holds a licence, a folder entry, a path with a backslash, a
// path climbing out of its folder and a manifest.json of its own. An install should keep just
// Foo-Regular.ttf and Foo-Italic.ttf.
const QList<std::pair<QString, QByteArray>> kFamily = {
    {"OFL.txt", "licence"},
    {"fonts/", {}},
    {"fonts\\Foo-Regular.ttf", "regular face"},
    {"../Foo-Bold.ttf", "escaping face"},
    {"fonts/Foo-Italic.ttf", "italic face"},
    {"manifest.json", "{}"},
};

// toHex() gives lower-case digits; one test turns them to upper case to show that the comparison
// ignores case.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

RemoteFontIndexItem itemFor(const QByteArray& archive, const QStringList& urls)
{
    RemoteFontIndexItem item;
    item.name = QStringLiteral("福");
    item.id = QStringLiteral("Foo");
    item.downloadUrls = urls;
    // Digest and size come from the same bytes. A body with 4096 bytes added is refused while
    // downloading, so it counts as a failed mirror and not as a digest error.
    item.sha256 = sha256(archive);
    item.size = archive.size();
    item.version = QStringLiteral("2");
    return item;
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed so that a leftover dot file would show up. Subfolders are not, and a
    // folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Answers "/good.zip" with `archive`, "/big.zip" with it padded, anything else with 404.
LoopbackMirror::Script archiveServer(QByteArray archive)
{
    // The archive is captured by value because the script is called long after this function has
    // returned.
    return [archive](const QByteArray&, const QString& path) {
        if (path == QLatin1String("/good.zip")) {
            return MirrorReply{200, archive, {}};
        }
        if (path == QLatin1String("/big.zip")) {
            return MirrorReply{200, archive + QByteArray(4096, 'x'), {}};
        }
        return MirrorReply{404, "missing", {}};
    };
}

struct InstallFixture {
    QTemporaryDir root;
    // Must stay declared before `mirror`: members are initialised in declaration order, and the
    // constructor below builds the mirror's script from this one.
    QByteArray archive;
    LoopbackMirror mirror;
    FontInstaller installer;

    explicit InstallFixture(QList<std::pair<QString, QByteArray>> entries = kFamily,
                            FontInstallLimits limits = {})
        : InstallFixture(mirt::testing::makeZip(entries), limits)
    {}
    // Takes finished zip bytes, so that a test can pass an archive whose headers it has changed;
    // the other constructor zips its entries and delegates to this one.
    InstallFixture(QByteArray zip, FontInstallLimits limits)
        : archive(std::move(zip)), mirror(archiveServer(archive)),
          installer(std::make_shared<mirt::platform::NetworkHttpClient>(), limits)
    {}
    QString url(const char* path) const { return mirror.address(QString::fromLatin1(path)); }
    QString fonts() const { return FontPaths::userFontsDir(root.path()); }
};

// `zip` with the unpacked size of its first entry stated as `size`, in both of its headers.
QByteArray withStatedSize(QByteArray zip, quint32 size)
{
    // Writes four bytes, lowest first, as zip headers store numbers: 1000 is 0x3e8 and becomes e8
    // 03 00 00.
    const auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i) {
            zip[at + i] = char((size >> (8 * i)) & 0xff);
        }
    };
    // The unpacked size is at offset 22 of a local header and at offset 24 of a central directory
    // header. Both get the same value, so the headers agree with each other and only the data
    // contradicts them. The zip needs at least one entry, or the signatures are not found.
    put(zip.indexOf("PK\x03\x04") + 22);
    put(zip.indexOf("PK\x01\x02") + 24);
    return zip;
}

// Every file directly in `folder` but the manifest, with its bytes; a subfolder shows as "<dir>".
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Skipped by name, so a folder called manifest.json is left out as well.
        if (info.fileName() == QLatin1String("manifest.json")) {
            continue;
        }
        QFile file(info.filePath());
        // A file that cannot be opened also shows as "<dir>", so it cannot pass for one with the
        // expected bytes.
        contents.insert(info.fileName(), info.isDir() || !file.open(QIODevice::ReadOnly)
                                             ? QByteArray("<dir>")
                                             : file.readAll());
    }
    return contents;
}

} // namespace

// Packages that try to flood the disk or take other fonts' files: each is refused or trimmed
// to this font's own files, bounded in files and bytes, and leaves the other fonts as they were.
TEST(FontInstaller, HostilePackagesTable)
{
    const QMap<QString, QByteArray> others = {
        {"Existing-Regular.ttf", "their regular"}, // recorded by the font "Existing"
        {"Existing-Light.ttf", "their light"},     // carries its id: deleting it removes this
        {"Stray-Regular.ttf", "dropped by the user"}, // in no entry yet
    };
    // Adds up to 301 files that all carry this font's id, so their number, and not their names, is
    // what gets the package refused.
    QList<std::pair<QString, QByteArray>> manyFiles = {{"Foo-Regular.ttf", "r"}};
    for (int i = 0; i < 300; ++i) {
        manyFiles.append({QStringLiteral("Foo-%1.ttf").arg(i), "x"});
    }
    // 4 MiB of zeros shrink to a tiny fraction when compressed, which gives a small download with
    // a very large unpacked size.
    const auto fourMegabytes = QByteArray(4 << 20, '\0');

    struct Case {
        const char* what;
        QByteArray archive;
        QString message; // empty: success
        QMap<QString, QByteArray> fontsAdded;
        FontInstallLimits limits = {};
        bool manifestUnwritable = false;
    };
    // In the second row the headers state 1000 bytes but 4 MiB come out; in the third they are
    // honest, and the expansion floor is lowered to 1 MiB so that 4 MiB goes past it. Names of
    // other fonts are skipped without failing the package, whether they are recorded, carry
    // another font's id or merely lie in the folder. Of the paths, "a/b/c/" and "/abs/" are cut
    // down to the file name, while an entry with ".." is dropped.
    const std::vector<Case> cases = {
        {"more files than the cap are refused before one is written",
         mirt::testing::makeZip(manyFiles), "字体包过大，未安装任何文件。", {}},
        {"an entry inflating past its stated size is cut off",
         withStatedSize(mirt::testing::makeZip({{"Foo-Regular.ttf", fourMegabytes}}), 1000),
         "字体包过大，未安装任何文件。", {}},
        {"a bomb within its stated sizes is refused by the expansion bound",
         mirt::testing::makeZip({{"Foo-Regular.ttf", fourMegabytes}}), "字体包过大，未安装任何文件。",
         {}, FontInstallLimits{.expansionFloorBytes = 1 << 20}},
        {"other fonts' names are left alone",
         mirt::testing::makeZip({{"Foo-Regular.ttf", "mine"},
                                 {"other/Existing-Regular.ttf", "evil"},
                                 {"Existing-Light.ttf", "evil"},
                                 {"Stray-Regular.ttf", "evil"},
                                 {"Foo-Bold.ttf", "my bold"}}),
         {}, {{"Foo-Regular.ttf", "mine"}, {"Foo-Bold.ttf", "my bold"}}},
        {"a package of other fonts' files only installs nothing",
         mirt::testing::makeZip({{"other/Existing-Regular.ttf", "evil"}}),
         "未找到可用的 Regular 字体文件", {}},
        {"paths with folders land flat, never outside",
         mirt::testing::makeZip({{"a/b/c/Foo-Regular.ttf", "deep"},
                                 {"../../Foo-Bold.ttf", "out"},
                                 {"/abs/Foo-Italic.ttf", "abs"}}),
         {}, {{"Foo-Regular.ttf", "deep"}, {"Foo-Italic.ttf", "abs"}}},
        {"a manifest that cannot be written puts the folder back",
         mirt::testing::makeZip({{"Foo-Regular.ttf", "new"}, {"Foo-Italic.ttf", "new"}}),
         "安装失败", {}, {}, true},
    };
    for (const Case& c : cases) {
        // A new fixture for each row gives it its own root, so no row sees files from an earlier
        // one.
        InstallFixture f(c.archive, c.limits);
        QDir().mkpath(f.fonts());
        for (const auto& [name, bytes] : others.asKeyValueRange()) {
            QFile file(QDir(f.fonts()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        FontManifest before;
        InstalledFontEntry existing;
        existing.displayName = "Existing";
        existing.files.regular = "Existing-Regular.ttf";
        before.installed.insertOrAssign("Existing", existing);
        QMap<QString, QByteArray> expected = others;
        if (c.manifestUnwritable) {
            // A folder in the manifest's place: it reads as empty and cannot be replaced.
            ASSERT_TRUE(QDir().mkpath(FontPaths::manifestFile(f.root.path()) + "/x"));
            // An older Foo-Regular.ttf is in place before the install. The package overwrites it
            // and adds an italic, so the rollback has to bring back the old bytes and also remove
            // the new file.
            QFile old(QDir(f.fonts()).filePath("Foo-Regular.ttf"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
            expected.insert("Foo-Regular.ttf", "old");
            expected.insert("manifest.json", "<dir>");
        } else {
            FontManifestService().write(f.root.path(), before);
        }
        // Merges the row's files over those already expected. Rows that fail add nothing, so they
        // demand the folder exactly as it was.
        expected.insert(c.fontsAdded);

        const RemoteFontIndexItem item = itemFor(f.archive, {f.url("/good.zip")});
        const FontInstallResult result = f.installer.installRemoteFont(f.root.path(), item, false);
        EXPECT_EQ(result, c.message.isEmpty() ? FontInstallResult::success()
                                              : FontInstallResult::failed(c.message))
            << c.what;
        // The flag must agree with the message: set for the three oversized packages and clear in
        // the other rows.
        EXPECT_EQ(result.isPackageTooLarge(), c.message == "字体包过大，未安装任何文件。") << c.what;
        QMap<QString, QByteArray> after = contentsOf(f.fonts());
        if (c.manifestUnwritable) {
            after.insert("manifest.json", "<dir>");
        }
        EXPECT_EQ(after, expected) << c.what;
        // Checked after success and failure alike, with hidden files and folders included, so
        // unpacked leftovers of either kind would be noticed.
        EXPECT_TRUE(QDir(FontPaths::installTempDir(f.root.path()))
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty())
            << c.what;
        // "a" is the first folder of the path "a/b/c/Foo-Regular.ttf"; it must not be created
        // under the root.
        EXPECT_FALSE(QFileInfo::exists(QDir(f.root.path()).filePath("a"))) << c.what;
        if (!c.manifestUnwritable) {
            const FontManifest manifest = FontManifestService().read(f.root.path());
            // The other font's record must survive each outcome, whereas "Foo" is recorded just
            // when the install succeeded.
            EXPECT_EQ(manifest.installed.find("Existing")->files, existing.files) << c.what;
            EXPECT_EQ(manifest.installed.contains("Foo"), c.message.isEmpty()) << c.what;
        }
    }
}

TEST(FontInstaller, InstallsTheCheckedArchiveFlat)
{
    InstallFixture f;
    // The first address answers 404, so the installer has to go on to the second; the request list
    // below checks both the order and that each was tried once.
    RemoteFontIndexItem item = itemFor(f.archive, {f.url("/missing.zip"), f.url("/good.zip")});
    item.sha256 = item.sha256.toUpper();
    qint64 lastProgress = 0;
    const FontInstallResult result = f.installer.installRemoteFont(
        f.root.path(), item, true, [&](qint64 received, qint64) { lastProgress = received; });
    ASSERT_EQ(result, FontInstallResult::success());
    // The last progress report must equal the full archive size, so the download's final bytes are
    // reported too.
    EXPECT_EQ(lastProgress, f.archive.size());
    EXPECT_EQ(f.mirror.requests(), QStringList({"GET /missing.zip", "GET /good.zip"}));
    EXPECT_EQ(filesIn(f.fonts()),
              QStringList({"Foo-Italic.ttf", "Foo-Regular.ttf", "manifest.json"}));
    // This is where "../Foo-Bold.ttf" would land if its path were followed from the fonts folder.
    // It is missing from the folder itself as well, so the entry was dropped and not flattened.
    EXPECT_FALSE(QFileInfo::exists(QDir(f.root.path()).filePath("user/Foo-Bold.ttf")));
    EXPECT_TRUE(filesIn(FontPaths::installTempDir(f.root.path())).isEmpty());

    const FontManifest manifest = FontManifestService().read(f.root.path());
    const InstalledFontEntry* entry = manifest.installed.find("Foo");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->displayName, QStringLiteral("福"));
    EXPECT_EQ(entry->source, FontInstallSource::remote);
    EXPECT_TRUE(entry->isProtected);
    // Records the address that delivered the archive, not the first one listed.
    EXPECT_EQ(entry->zip, f.url("/good.zip"));
    EXPECT_EQ(entry->sha256, item.sha256); // as the catalogue spelled it
    EXPECT_EQ(entry->version, "2");
    // The bold face stays empty, as its entry was dropped for its path.
    EXPECT_EQ(entry->files, (FontVariantFiles{"Foo-Regular.ttf", {}, "Foo-Italic.ttf", {}}));
    EXPECT_TRUE(FontHealthChecker::isHealthy(f.root.path(), *entry));
    // The regular face is still there, so losing any recorded face, here the italic, must be
    // enough to make the font unhealthy.
    QFile::remove(QDir(f.fonts()).filePath("Foo-Italic.ttf"));
    EXPECT_FALSE(FontHealthChecker::isHealthy(f.root.path(), *entry));
}

TEST(FontInstaller, FailuresTable)
{
    struct Case {
        const char* what;
        QList<std::pair<QString, QByteArray>> entries;
        // Runs after the fixture exists, because a row may need the mirror's addresses and those
        // are known only once it is built.
        std::function<void(RemoteFontIndexItem&, const InstallFixture&)> change;
        QString message;
        // An empty list means that the item must be refused before anything is fetched, as with an
        // id leading out of the folder or a missing address.
        QStringList requests;
        QStringList fontsAfter;
        FontInstallLimits limits = {};
    };
    // In the last two rows the second limit caps one entry and the third the total. 2048 bytes
    // exceed the 1024 allowed for an entry, although the total of 1 MiB is far off. Two faces of
    // 800 bytes each pass the entry cap, but together make 1600 and exceed a total of 1024.
    const std::vector<Case> cases = {
        {"a wrong digest unpacks nothing", kFamily,
         [](RemoteFontIndexItem& item, const InstallFixture&) { item.sha256 = QString(64, 'a'); },
         "sha256 校验失败", {"GET /good.zip"}, {}},
        {"no regular face leaves nothing behind", {{"FooBold.ttf", "b"}}, {},
         "未找到可用的 Regular 字体文件", {"GET /good.zip"}, {}},
        {"an id leading out of the folder", kFamily,
         [](RemoteFontIndexItem& item, const InstallFixture&) { item.id = "../x"; }, "安装失败",
         {}, {}},
        {"no address", kFamily,
         [](RemoteFontIndexItem& item, const InstallFixture&) { item.downloadUrls.clear(); },
         "无可用下载 URL", {}, {}},
        {"every mirror failing", kFamily,
         [](RemoteFontIndexItem& item, const InstallFixture& f) {
             item.downloadUrls = {f.url("/a.zip"), f.url("/b.zip")};
         },
         "所有镜像下载失败", {"GET /a.zip", "GET /b.zip"}, {}},
        {"an oversized body fails its mirror", kFamily,
         [](RemoteFontIndexItem& item, const InstallFixture& f) {
             item.downloadUrls = {f.url("/big.zip")};
         },
         "所有镜像下载失败", {"GET /big.zip"}, {}},
        {"an entry over the cap writes nothing", {{"Foo-Regular.ttf", QByteArray(2048, 'r')}}, {},
         "字体包过大，未安装任何文件。", {"GET /good.zip"}, {}, FontInstallLimits{1 << 20, 1024, 1 << 20}},
        {"all entries over the total cap write nothing",
         {{"Foo-Regular.ttf", QByteArray(800, 'r')}, {"Foo-Bold.ttf", QByteArray(800, 'b')}}, {},
         "字体包过大，未安装任何文件。", {"GET /good.zip"}, {}, FontInstallLimits{1 << 20, 1024, 1024}},
    };
    for (const Case& c : cases) {
        InstallFixture f(c.entries, c.limits);
        RemoteFontIndexItem item = itemFor(f.archive, {f.url("/good.zip")});
        // Rows without a change hold an empty std::function, and calling one would throw.
        if (c.change) {
            c.change(item, f);
        }
        EXPECT_EQ(f.installer.installRemoteFont(f.root.path(), item, false),
                  FontInstallResult::failed(c.message))
            << c.what;
        EXPECT_EQ(f.mirror.requests(), c.requests) << c.what;
        EXPECT_EQ(filesIn(f.fonts()), c.fontsAfter) << c.what;
        EXPECT_TRUE(filesIn(FontPaths::installTempDir(f.root.path())).isEmpty()) << c.what;
        // A refused install must not leave an entry either; with no manifest written, reading
        // gives an empty one.
        EXPECT_TRUE(FontManifestService().read(f.root.path()).installed.isEmpty()) << c.what;
    }
}

TEST(FontInstaller, OversizedFirstMirrorFallsBackAndReinstallKeepsPlace)
{
    InstallFixture f;
    const RemoteFontIndexItem item = itemFor(f.archive, {f.url("/big.zip"), f.url("/good.zip")});
    // Starts out as a failure, so the check further down also catches a registrar that was not
    // called.
    FontInstallResult registered = FontInstallResult::failed("not called");
    f.installer.setRuntimeRegistrar(
        [&](const QString&, const FontVariantFiles& files, const QString& id) {
            registered = files.regular == "Foo-Regular.ttf" && id == "Foo"
                             ? FontInstallResult::success()
                             : FontInstallResult::failed("wrong");
        });
    FontManifest before;
    InstalledFontEntry other;
    other.displayName = "Bar";
    other.files.regular = "Bar.ttf";
    // "Foo" goes in before "Bar", against alphabetical order. Finding it first again after the
    // install shows that the entry was replaced in place, and neither sorted nor appended.
    before.installed.insertOrAssign("Foo", other);
    before.installed.insertOrAssign("Bar", other);
    FontManifestService().write(f.root.path(), before);

    ASSERT_EQ(f.installer.installRemoteFont(f.root.path(), item, false),
              FontInstallResult::success());
    EXPECT_EQ(registered, FontInstallResult::success());
    const FontManifest after = FontManifestService().read(f.root.path());
    ASSERT_EQ(after.installed.size(), 2);
    EXPECT_EQ(after.installed.begin()->first, "Foo"); // replaced where it stood
    EXPECT_EQ(after.installed.begin()->second.zip, f.url("/good.zip"));

    // A registrar that throws turns the result into a failure, yet the manifest still holds the
    // font.
    f.installer.setRuntimeRegistrar([](const QString&, const FontVariantFiles&, const QString&) {
        throw std::runtime_error("engine refused");
    });
    EXPECT_EQ(f.installer.installRemoteFont(f.root.path(), item, false),
              FontInstallResult::failed("安装失败"));
    EXPECT_TRUE(FontManifestService().read(f.root.path()).installed.contains("Foo"));
    // The last argument switches registration off, so the throwing registrar is not reached and
    // the same package installs again over its own files.
    EXPECT_EQ(f.installer.installRemoteFont(f.root.path(), item, false, {}, false),
              FontInstallResult::success());
}

// A mirror that answers at once and then sends its body a byte every 50 ms: no silence limit
// ever fires, the whole download's limit does, and the next mirror is tried.
TEST(FontInstaller, ADrippingMirrorIsLeftAtTheDownloadLimit)
{
    FontInstallLimits limits;
    // At one byte every 50 ms about 12 bytes arrive within these 600 ms, far fewer than the
    // archive has.
    limits.archiveTotalTimeout = std::chrono::milliseconds(600);
    InstallFixture f(kFamily, limits);
    QTcpServer dripping;
    // With no port given the system picks a free one, which serverPort() reports when the address
    // is built below.
    ASSERT_TRUE(dripping.listen(QHostAddress::LocalHost));
    QObject::connect(&dripping, &QTcpServer::newConnection, [&dripping, &f] {
        QTcpSocket* socket = dripping.nextPendingConnection();
        // States the archive's real length, so the client has no reason to refuse the reply early
        // and keeps waiting for the rest of the body.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                      QByteArray::number(f.archive.size()) + "\r\n\r\n");
        // The timer is a child of the socket and goes with it, so nothing is written to a socket
        // that has been deleted.
        auto* drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("d"); });
        drip->start(50);
    });
    const QString slow = QStringLiteral("http://127.0.0.1:%1/slow.zip").arg(dripping.serverPort());
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(f.installer.installRemoteFont(f.root.path(),
                                            itemFor(f.archive, {slow, f.url("/good.zip")}), false),
              FontInstallResult::success());
    // The headers of six zip entries alone take over 400 bytes, so the whole body would need more
    // than 20 seconds at this pace. Finishing within 10 shows that the slow mirror was abandoned,
    // with ample room for a busy machine.
    EXPECT_LT(elapsed.elapsed(), 10000);
    // The dripping server is separate from the fixture's mirror, so the mirror sees just the one
    // fallback request.
    EXPECT_EQ(f.mirror.requests(), QStringList{"GET /good.zip"});
    EXPECT_TRUE(filesIn(f.fonts()).contains("Foo-Regular.ttf"));
}
