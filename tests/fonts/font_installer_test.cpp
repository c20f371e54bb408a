#include "font_test_support.h"
#include "fonts/font_health_checker.h"
#include "fonts/font_installer.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_paths.h"
#include "platform/network_http_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirt::fonts;
using mirt::testing::LoopbackMirror;
using mirt::testing::MirrorReply;

namespace {

const QList<std::pair<QString, QByteArray>> kFamily = {
    {"OFL.txt", "licence"},
    {"fonts/", {}},
    {"fonts\\Foo-Regular.ttf", "regular face"},
    {"../Foo-Bold.ttf", "escaping face"},
    {"fonts/Foo-Italic.ttf", "italic face"},
    {"manifest.json", "{}"},
};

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
    item.sha256 = sha256(archive);
    item.size = archive.size();
    item.version = QStringLiteral("2");
    return item;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Answers "/good.zip" with `archive`, "/big.zip" with it padded, anything else with 404.
LoopbackMirror::Script archiveServer(QByteArray archive)
{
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
    QByteArray archive;
    LoopbackMirror mirror;
    FontInstaller installer;

    explicit InstallFixture(QList<std::pair<QString, QByteArray>> entries = kFamily,
                            FontInstallLimits limits = {})
        : archive(mirt::testing::makeZip(entries)), mirror(archiveServer(archive)),
          installer(std::make_shared<mirt::platform::NetworkHttpClient>(), limits)
    {}
    QString url(const char* path) const { return mirror.address(QString::fromLatin1(path)); }
    QString fonts() const { return FontPaths::userFontsDir(root.path()); }
};

} // namespace

TEST(FontInstaller, InstallsTheCheckedArchiveFlat)
{
    InstallFixture f;
    RemoteFontIndexItem item = itemFor(f.archive, {f.url("/missing.zip"), f.url("/good.zip")});
    item.sha256 = item.sha256.toUpper();
    qint64 lastProgress = 0;
    const FontInstallResult result = f.installer.installRemoteFont(
        f.root.path(), item, true, [&](qint64 received, qint64) { lastProgress = received; });
    ASSERT_EQ(result, FontInstallResult::success());
    EXPECT_EQ(lastProgress, f.archive.size());
    EXPECT_EQ(f.mirror.requests(), QStringList({"GET /missing.zip", "GET /good.zip"}));
    EXPECT_EQ(filesIn(f.fonts()),
              QStringList({"Foo-Italic.ttf", "Foo-Regular.ttf", "manifest.json"}));
    EXPECT_FALSE(QFileInfo::exists(QDir(f.root.path()).filePath("user/Foo-Bold.ttf")));
    EXPECT_TRUE(filesIn(FontPaths::installTempDir(f.root.path())).isEmpty());

    const FontManifest manifest = FontManifestService().read(f.root.path());
    const InstalledFontEntry* entry = manifest.installed.find("Foo");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->displayName, QStringLiteral("福"));
    EXPECT_EQ(entry->source, FontInstallSource::remote);
    EXPECT_TRUE(entry->isProtected);
    EXPECT_EQ(entry->zip, f.url("/good.zip"));
    EXPECT_EQ(entry->sha256, item.sha256); // as the catalogue spelled it
    EXPECT_EQ(entry->version, "2");
    EXPECT_EQ(entry->files, (FontVariantFiles{"Foo-Regular.ttf", {}, "Foo-Italic.ttf", {}}));
    EXPECT_TRUE(FontHealthChecker::isHealthy(f.root.path(), *entry));
    QFile::remove(QDir(f.fonts()).filePath("Foo-Italic.ttf"));
    EXPECT_FALSE(FontHealthChecker::isHealthy(f.root.path(), *entry));
}

TEST(FontInstaller, FailuresTable)
{
    struct Case {
        const char* what;
        QList<std::pair<QString, QByteArray>> entries;
        std::function<void(RemoteFontIndexItem&, const InstallFixture&)> change;
        QString message;
        QStringList requests;
        QStringList fontsAfter;
        FontInstallLimits limits = {};
    };
    const std::vector<Case> cases = {
        {"a wrong digest unpacks nothing", kFamily,
         [](RemoteFontIndexItem& item, const InstallFixture&) { item.sha256 = QString(64, 'a'); },
         "sha256 校验失败", {"GET /good.zip"}, {}},
        {"no regular face", {{"FooBold.ttf", "b"}}, {}, "未找到可用的 Regular 字体文件",
         {"GET /good.zip"}, {"FooBold.ttf"}},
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
         "安装失败", {"GET /good.zip"}, {}, FontInstallLimits{1 << 20, 1024, 1 << 20}},
        {"all entries over the total cap write nothing",
         {{"Foo-Regular.ttf", QByteArray(800, 'r')}, {"Foo-Bold.ttf", QByteArray(800, 'b')}}, {},
         "安装失败", {"GET /good.zip"}, {}, FontInstallLimits{1 << 20, 1024, 1024}},
    };
    for (const Case& c : cases) {
        InstallFixture f(c.entries, c.limits);
        RemoteFontIndexItem item = itemFor(f.archive, {f.url("/good.zip")});
        if (c.change) {
            c.change(item, f);
        }
        EXPECT_EQ(f.installer.installRemoteFont(f.root.path(), item, false),
                  FontInstallResult::failed(c.message))
            << c.what;
        EXPECT_EQ(f.mirror.requests(), c.requests) << c.what;
        EXPECT_EQ(filesIn(f.fonts()), c.fontsAfter) << c.what;
        EXPECT_TRUE(filesIn(FontPaths::installTempDir(f.root.path())).isEmpty()) << c.what;
        EXPECT_TRUE(FontManifestService().read(f.root.path()).installed.isEmpty()) << c.what;
    }
}

TEST(FontInstaller, OversizedFirstMirrorFallsBackAndReinstallKeepsPlace)
{
    InstallFixture f;
    const RemoteFontIndexItem item = itemFor(f.archive, {f.url("/big.zip"), f.url("/good.zip")});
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

    f.installer.setRuntimeRegistrar([](const QString&, const FontVariantFiles&, const QString&) {
        throw std::runtime_error("engine refused");
    });
    EXPECT_EQ(f.installer.installRemoteFont(f.root.path(), item, false),
              FontInstallResult::failed("安装失败"));
    EXPECT_TRUE(FontManifestService().read(f.root.path()).installed.contains("Foo"));
    EXPECT_EQ(f.installer.installRemoteFont(f.root.path(), item, false, {}, false),
              FontInstallResult::success());
}
