/*
 * Checks how a scan of the user's font folder turns the files found there into manifest entries,
 * and how the manifest service stores them. Each test builds a documents root in a temporary
 * folder, seeds font files and, where needed, a manifest and a cached catalogue, then compares the
 * scan result with what is read back from disk. The scanner takes its clock as a function, so
 * install times are exact values. The last test leaves the scanner out and drives the service from
 * two threads.
 */
#include "font_test_support.h"
#include "fonts/font_health_checker.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_paths.h"
#include "fonts/user_fonts_scanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace mirt::fonts;

namespace {

using namespace std::chrono;
// The time of seeded entries, kept apart from kLater, so that an entry made by the scanner can be
// told from one that was there before.
const FontTimestamp kEarlier = sys_days{year{2024} / 1 / 1} + 1h;
// The three microseconds would be lost in a manifest that stored only milliseconds, and the
// comparison after reading back would then fail.
const FontTimestamp kLater = sys_days{year{2024} / 6 / 1} + 2h + 3us;

// Opening with WriteOnly empties an existing file, so a second call replaces the content.
void touchFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

InstalledFontEntry entryOf(FontInstallSource source, const char* regular,
                           FontVariantFilesMap byFamily = {})
{
    InstalledFontEntry entry;
    entry.displayName = "x";
    entry.source = source;
    entry.files.regular = QString::fromUtf8(regular);
    entry.filesByFamily = std::move(byFamily);
    entry.installedAt = kEarlier;
    return entry;
}

// Lists the ids in the manifest's own order, so comparing two of these lists checks the order as
// well.
QStringList idsOf(const FontManifest& manifest)
{
    QStringList ids;
    for (const auto& [id, entry] : manifest.installed) {
        ids.append(id);
    }
    return ids;
}

// Gives 0 when the file cannot be examined. A file replaced by a rename normally gets another
// inode, so an equal number means that the path still names the same file.
ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

const QByteArray kCatalogue =
    R"({"items":[{"name":"Cat","id":"Cat","sha256":"a","size":1,"families":{"Cat":["zh"]}}]})";

} // namespace

TEST(UserFontsScanner, ScanTable)
{
    // `ids` is what the manifest must hold after the scan, `discovered` what the folder yielded.
    // The two differ when a file is found but gets no entry of its own.
    struct Case {
        const char* what;
        QStringList files;
        QStringList folders;
        FontManifest before;
        bool catalogue;
        QStringList ids;
        QStringList discovered;
    };
    FontManifest withCat;
    withCat.installed.insertOrAssign("Cat", entryOf(FontInstallSource::remote, "Cat-Regular.ttf"));
    FontManifest withGhost = withCat;
    // Cat claims Mine-Regular.ttf through its "Mine" family, while a local entry "Mine" names the
    // same file. The scan must drop the local one.
    withGhost.installed.insertOrAssign(
        "Cat", entryOf(FontInstallSource::remote, "Cat-Regular.ttf",
                       {{"Mine", FontVariantFiles{"Mine-Regular.ttf", {}, {}, {}}}}));
    withGhost.installed.insertOrAssign("Mine", entryOf(FontInstallSource::local, "Mine-Regular.ttf"));
    FontManifest withMissing;
    withMissing.installed.insertOrAssign("Gone", entryOf(FontInstallSource::local, "Gone.ttf"));

    // Foo.ttc shows the difference the catalogue makes: without one it becomes an entry, with one
    // that does not list it, it is discovered but not entered. Among the odd names only Foo.TTF
    // counts, so the extension's case does not matter, while a bare ".ttf", a name without
    // extension and a folder named Bar.ttf are passed over.
    const std::vector<Case> cases = {
        {"regular and bold copied in", {"MyFont-Regular.ttf", "MyFont-Bold.ttf"}, {}, {}, false,
         {"MyFont"}, {"MyFont"}},
        {"a single file keeps its extension in the id", {"MyFont.ttf"}, {}, {}, false,
         {"MyFont.ttf"}, {"MyFont.ttf"}},
        {"which names are font files", {"Foo.TTF", ".ttf", "Foo.", "notes.txt"}, {"Bar.ttf"}, {},
         false, {"Foo.TTF"}, {"Foo.TTF"}},
        {"a catalogue font's files make no local entry", {"Cat-Regular.ttf"}, {}, withCat, true,
         {"Cat"}, {"Cat"}},
        {"a local entry owned by a catalogue font is a ghost", {"Mine-Regular.ttf"}, {}, withGhost,
         true, {"Cat"}, {"Mine"}},
        {"a collection the catalogue does not list adds nothing", {"Foo.ttc"}, {}, {}, true, {},
         {"Foo.ttc"}},
        {"a collection without a catalogue is added", {"Foo.ttc"}, {}, {}, false, {"Foo.ttc"},
         {"Foo.ttc"}},
        {"an entry whose files were deleted stays", {}, {}, withMissing, false, {"Gone"}, {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        const QDir fonts(FontPaths::userFontsDir(root.path()));
        fonts.mkpath(".");
        for (const QString& name : c.files) {
            touchFile(fonts.filePath(name));
        }
        for (const QString& name : c.folders) {
            fonts.mkpath(name);
        }
        // Rows without earlier entries start with no manifest file at all, which is a different
        // start from an empty one.
        if (!c.before.installed.isEmpty()) {
            FontManifestService().write(root.path(), c.before);
        }
        if (c.catalogue) {
            touchFile(FontPaths::remoteIndexCacheFile(root.path()), kCatalogue);
        }
        UserFontsScanner scanner({}, [] { return kLater; });
        const UserFontsScanResult result = scanner.scanAndUpdateManifest(root.path());
        EXPECT_EQ(idsOf(result.manifest), c.ids) << c.what;
        EXPECT_EQ(result.discoveredLocalFontIds, c.discovered) << c.what;
        // The result must also be what is on disk, so a scan that changes the manifest has to
        // store it before returning.
        EXPECT_EQ(FontManifestService().read(root.path()), result.manifest) << c.what;
    }
}

TEST(UserFontsScanner, NewLocalEntryAndUnchangedFolder)
{
    QTemporaryDir root;
    const QDir fonts(FontPaths::userFontsDir(root.path()));
    touchFile(fonts.filePath("MyFont-Regular.ttf"));
    touchFile(fonts.filePath("MyFont-Bold.ttf"));
    touchFile(fonts.filePath("Only.ttc"));
    UserFontsScanner scanner({}, [] { return kLater; });
    const FontManifest first = scanner.scanAndUpdateManifest(root.path()).manifest;
    const InstalledFontEntry* entry = first.installed.find("MyFont");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->displayName, "MyFont");
    EXPECT_EQ(entry->source, FontInstallSource::local);
    EXPECT_FALSE(entry->isProtected);
    // The two files are joined under the part of the name before the dash, as regular and bold;
    // the remaining two faces stay empty.
    EXPECT_EQ(entry->files, (FontVariantFiles{"MyFont-Regular.ttf", "MyFont-Bold.ttf", {}, {}}));
    EXPECT_EQ(entry->installedAt, kLater);
    EXPECT_TRUE(FontHealthChecker::isHealthy(root.path(), *entry));

    // With no catalogue the collection-only entry is dropped and added back on every scan;
    // the same files must not rewrite the manifest.
    const QString manifestFile = FontPaths::manifestFile(root.path());
    const ino_t inode = inodeOf(manifestFile);
    // A clock one hour ahead: an entry stamped anew would show 03:00 instead of 02:00 and make the
    // manifests differ.
    UserFontsScanner later({}, [] { return kLater + 1h; });
    const UserFontsScanResult second = later.scanAndUpdateManifest(root.path());
    EXPECT_EQ(second.manifest, first);
    EXPECT_EQ(idsOf(second.manifest), idsOf(first));
    EXPECT_EQ(inodeOf(manifestFile), inode);
    // The collection entry keeps its first install time, although it was added back in the second
    // scan.
    EXPECT_EQ(second.manifest.installed.find("Only.ttc")->installedAt, kLater);
}

// A scan without a font folder finds nothing and must not create a manifest. A manifest of blanks
// reads as empty without a log line, while valid JSON with an array at its root reads as empty and
// logs one.
TEST(UserFontsScanner, NoFolderAndBlankManifest)
{
    QTemporaryDir root;
    UserFontsScanner scanner;
    const UserFontsScanResult result = scanner.scanAndUpdateManifest(root.path());
    EXPECT_TRUE(result.manifest.installed.isEmpty());
    EXPECT_TRUE(result.discoveredLocalFontIds.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FontPaths::manifestFile(root.path())));

    touchFile(FontPaths::manifestFile(root.path()), " \n\t ");
    mirt::testing::FontLogCapture log;
    EXPECT_TRUE(FontManifestService().read(root.path()).installed.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    touchFile(FontPaths::manifestFile(root.path()), "[1]");
    EXPECT_TRUE(FontManifestService().read(root.path()).installed.isEmpty());
    EXPECT_EQ(log.count("manifest.json 根对象不是 JSON object"), 1);
}

// Two threads add 200 entries each through one service. Were reading and writing not one step, an
// update could start from a stale manifest and wipe out the other thread's entry.
TEST(FontManifestService, ConcurrentUpsertsLoseNothing)
{
    QTemporaryDir root;
    const FontManifestService service;
    auto upsertMany = [&](const QString& prefix) {
        for (int i = 0; i < 200; ++i) {
            InstalledFontEntry entry = entryOf(FontInstallSource::local, "x.ttf");
            (void)service.update(root.path(), [&](const FontManifest& current) {
                // Builds on the manifest passed in, not on one read earlier, and the prefixes keep
                // the ids apart: a0 to a199 and b0 to b199 make 400.
                return std::optional(FontManifestService::upsertInstalled(
                    entry, prefix + QString::number(i), current));
            });
        }
    };
    std::thread a(upsertMany, QStringLiteral("a"));
    std::thread b(upsertMany, QStringLiteral("b"));
    a.join();
    b.join();
    EXPECT_EQ(service.read(root.path()).installed.size(), 400);
    const FontManifest less = FontManifestService::removeInstalled("a7", service.read(root.path()));
    EXPECT_EQ(less.installed.size(), 399);
    // Removing an unknown id gives back an equal manifest and is no error.
    EXPECT_EQ(FontManifestService::removeInstalled("zz", less), less);
}
