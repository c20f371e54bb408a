/*
 * Runs the remote font catalogue against a loopback HTTP mirror and a temporary documents root,
 * from a single pass up to the controller that a window would talk to. A test fills the fixture's
 * catalogue, puts fonts on disk, lets a pass or a controller call run, then reads the manifest,
 * the files and the mirror's request list. The background sync keeps its network and its worker
 * runner in static state, so tests set both before scheduling and clear the runner before their
 * locals go. Semaphores hold a pass in the middle, which makes the sharing of one running pass
 * testable without timing.
 */
#include "font_test_support.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_paths.h"
#include "fonts/font_runtime_loader.h"
#include "fonts/remote_fonts_background_sync.h"
#include "fonts/remote_fonts_bootstrap.h"
#include "fonts/remote_fonts_controller.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/network_http_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace mirt::fonts;
using mirt::testing::LoopbackMirror;
using mirt::testing::MirrorReply;

namespace {

const QString kCatalogue = QStringLiteral("/fonts/fonts-index.json");

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open
// therefore ends this helper and marks the test failed, but the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not create missing folders, so the parent path has to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Made once per id: an archive carries its time of making, which its digest must match.
QByteArray archiveOf(const QString& fontId)
{
    static QMap<QString, QByteArray> made;
    if (!made.contains(fontId)) {
        // For "Foo" the archive holds one entry, Foo-Regular.ttf, with the bytes "regular Foo".
        // That is no real font, so tests using it must not depend on the face being loadable.
        made.insert(fontId, mirt::testing::makeZip({{fontId + "-Regular.ttf", "regular " + fontId.toUtf8()}}));
    }
    return made.value(fontId);
}

// A documents root and one loopback mirror serving a catalogue and an archive per font id
// ("/<id>.zip"); a font id listed in `broken` answers 404.
struct SyncFixture {
    QTemporaryDir root;
    QList<RemoteFontIndexItem> items;
    bool catalogueDown = false;
    QStringList broken;
    // Declared last so that it is destroyed first, while the fields its script reads are still
    // alive.
    LoopbackMirror mirror;

    SyncFixture()
    {
        // The script looks at the fields on each request, so a test can change the catalogue or
        // the broken ids between two passes. It holds `this`, so the fixture must stay where it
        // was built.
        mirror.setScript([this](const QByteArray&, const QString& path) {
            if (path == kCatalogue) {
                if (catalogueDown) {
                    return MirrorReply{503, "down", {}};
                }
                FontJson catalogue;
                catalogue["items"] = FontJson::array();
                for (const RemoteFontIndexItem& item : items) {
                    catalogue["items"].push_back(item.toJson());
                }
                return MirrorReply{200, QByteArray::fromStdString(catalogue.dump()), {}};
            }
            // For "/Foo.zip", mid(1) gives "Foo.zip" and chopped(4) takes off ".zip", leaving
            // "Foo".
            const QString id = path.mid(1).chopped(4);
            if (path.endsWith(".zip") && !broken.contains(id)) {
                // The id need not be in the catalogue: whatever is not listed as broken gets an
                // archive.
                return MirrorReply{200, archiveOf(id), {}};
            }
            return MirrorReply{404, "missing", {}};
        });
    }

    RemoteFontsNetwork network() const
    {
        // One catalogue address, and a factory that makes a new client on each call instead of
        // sharing one between threads.
        return {{mirror.address(kCatalogue)},
                [] { return std::make_shared<mirt::platform::NetworkHttpClient>(); }};
    }
    // Builds a catalogue entry but does not list it; the test puts it into `items` itself. Without
    // a version argument the entry offers "1", while std::nullopt makes one that offers no
    // version.
    RemoteFontIndexItem item(const QString& id, std::optional<QString> version = "1",
                             bool preinstall = false) const
    {
        RemoteFontIndexItem item;
        item.id = id;
        item.name = id;
        item.downloadUrls = {mirror.address("/" + id + ".zip")};
        // Digest and size are taken from the same cached bytes that the mirror serves, so a
        // download of this item can pass a check against them.
        item.sha256 = QString::fromLatin1(
            QCryptographicHash::hash(archiveOf(id), QCryptographicHash::Sha256).toHex());
        item.size = archiveOf(id).size();
        item.version = std::move(version);
        item.preinstall = preinstall;
        return item;
    }
    QString path() const { return root.path(); }
    QString fontFile(const QString& name) const
    {
        return FontPaths::userFontsDir(path()) + "/" + name;
    }
    // An installed font with its regular face on disk.
    void install(const QString& id, FontInstallSource source, std::optional<QString> version,
                 bool isProtected = false, const QString& regular = {})
    {
        InstalledFontEntry entry;
        entry.displayName = id;
        entry.source = source;
        entry.version = std::move(version);
        entry.isProtected = isProtected;
        // Passing `regular` lets two entries name the same face, as the deletion test does with
        // "Copy" and "Cat-Regular.ttf".
        entry.files.regular = regular.isEmpty() ? id + "-Regular.ttf" : regular;
        writeFile(fontFile(entry.files.regular), "face");
        // The entry is added to the manifest that update() hands in, so several install() calls
        // build up one manifest.
        FontManifestService().update(path(), [&](const FontManifest& current) {
            return std::optional(FontManifestService::upsertInstalled(entry, id, current));
        });
    }
    [[nodiscard]] FontManifest manifest() const { return FontManifestService().read(path()); }
    [[nodiscard]] int downloads(const QString& id) const
    {
        // Compares whole strings, so "GET /Foo.zip" is not counted for a longer name. A second
        // fetch of the same archive raises the number.
        return int(mirror.requests().count("GET /" + id + ".zip"));
    }
    void runPass() const { RemoteFontsBootstrap(network()).run(path()); }
};

// Blocks the test but keeps the Qt event loop turning until the coroutine ends, which its
// continuations on this thread need. A task can only be moved, hence the rvalue.
template <typename T> T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

TEST(FontsSyncPass, PreinstallsMissingFontsAsProtectedRemoteFonts)
{
    SyncFixture f;
    f.items = {f.item("Foo", "1", true), f.item("Bar")};
    f.runPass();
    // Held in a local because find() returns a pointer, which must not outlive the manifest it
    // came from.
    const FontManifest manifest = f.manifest();
    const InstalledFontEntry* foo = manifest.installed.find("Foo");
    ASSERT_NE(foo, nullptr) << f.mirror.requests().join(",").toStdString();
    EXPECT_TRUE(foo->isProtected);
    EXPECT_EQ(foo->source, FontInstallSource::remote);
    EXPECT_EQ(foo->zip, f.mirror.address("/Foo.zip"));
    // Bar is listed without the preinstall flag, and being offered is not enough for a pass to
    // install it.
    EXPECT_FALSE(f.manifest().installed.contains("Bar"));
}

TEST(FontsSyncPass, MarksProtectedWithoutDownloadingAndReinstallsChangedVersions)
{
    // One row is one font: the version on disk, the version offered, and the number of archive
    // fetches expected from a single pass. `lostFace` deletes the face while the manifest goes on
    // naming it.
    struct Case {
        const char* id;
        std::optional<QString> installed;
        std::optional<QString> offered;
        bool preinstall;
        FontInstallSource source;
        bool lostFace;
        int downloads;
    };
    // "Dotted" shows that 1.0 and 1.0.0 count as different versions, so it is fetched once. "Lost"
    // has equal versions but no face on disk and is fetched too. "Local" stays although 2.0 is
    // offered, and a version missing on either side starts no download.
    const QList<Case> cases{
        {"Same", "1.0", "1.0", true, FontInstallSource::remote, false, 0},
        {"Lost", "1.0", "1.0", true, FontInstallSource::remote, true, 1},
        {"Local", "1.0", "2.0", true, FontInstallSource::local, false, 0},
        {"Dotted", "1.0", "1.0.0", false, FontInstallSource::remote, false, 1},
        {"NoVersion", std::nullopt, "2", false, FontInstallSource::remote, false, 0},
        {"NoOffer", "1", std::nullopt, false, FontInstallSource::remote, false, 0},
    };
    SyncFixture f;
    for (const Case& c : cases) {
        f.install(c.id, c.source, c.installed);
        if (c.lostFace) {
            QFile::remove(f.fontFile(QString(c.id) + "-Regular.ttf"));
        }
        f.items.append(f.item(c.id, c.offered, c.preinstall));
    }
    f.runPass();
    const FontManifest manifest = f.manifest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(f.downloads(c.id), c.downloads);
        const InstalledFontEntry* entry = manifest.installed.find(c.id);
        ASSERT_NE(entry, nullptr);
        // All rows start unprotected, so a true here was set by the pass, also for "Same" and
        // "Local", which are not downloaded.
        EXPECT_EQ(entry->isProtected, c.preinstall);
        if (c.downloads > 0) {
            EXPECT_EQ(entry->version, c.offered);
        }
    }
}

// A catalogue that cannot be fetched must not be taken for one that lists nothing, or a network
// failure would delete the installed remote fonts. Once a catalogue arrives without "Gone", that
// font goes, although it was installed as protected.
TEST(FontsSyncPass, AnEmptyCatalogueRemovesNothingAndWithdrawnFontsGoWithTheirFiles)
{
    SyncFixture f;
    f.catalogueDown = true;
    f.install("Gone", FontInstallSource::remote, "1", true);
    f.install("Mine", FontInstallSource::local, std::nullopt);
    f.runPass();
    EXPECT_TRUE(f.manifest().installed.contains("Gone"));
    EXPECT_TRUE(QFile::exists(f.fontFile("Gone-Regular.ttf")));

    f.catalogueDown = false;
    // The catalogue needs at least one item here, so that the missing "Gone" reads as withdrawn.
    f.items = {f.item("Other")};
    f.runPass();
    EXPECT_FALSE(f.manifest().installed.contains("Gone"));
    EXPECT_FALSE(QFile::exists(f.fontFile("Gone-Regular.ttf")));
    // A local font is not measured against the catalogue, so its absence there changes nothing.
    EXPECT_TRUE(f.manifest().installed.contains("Mine"));
}

TEST(FontsBackgroundSync, SharesOnePassAndFallsBackToTheInterfaceThread)
{
    SyncFixture f;
    f.items = {f.item("Foo", "1", true)};
    RemoteFontsBackgroundSync::setNetwork(f.network());
    int started = 0;
    // Starts with no permits, so the worker waits in acquire() and the first pass is still running
    // when the second schedule() comes.
    QSemaphore gate;
    RemoteFontsBackgroundSync::setWorkerRunnerForTesting([&](std::function<void()> job) {
        ++started;
        // The job is copied because the runner returns before it is run; the gate is shared by
        // reference and must outlive the worker.
        return QtConcurrent::run([job, &gate] {
            gate.acquire();
            job();
        });
    });
    const auto first = RemoteFontsBackgroundSync::schedule(f.path());
    // Asks for another root, yet joins the running pass. Foo later appears under the first root.
    const auto second = RemoteFontsBackgroundSync::schedule(QStringLiteral("/elsewhere"));
    EXPECT_TRUE(first.sameAs(second));
    gate.release();
    QCoro::waitFor(second.wait());
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(f.manifest().installed.contains("Foo"));

    // A worker that cannot start: the pass runs here instead.
    f.items = {f.item("Foo", "1", true), f.item("Bar", "1", true)};
    QThread* ranOn = nullptr;
    // The return type is spelled out because a body that only throws would be deduced as returning
    // void, which does not fit the runner's signature.
    RemoteFontsBackgroundSync::setWorkerRunnerForTesting([&](std::function<void()>) -> QFuture<void> {
        ranOn = QThread::currentThread();
        throw std::runtime_error("no worker");
    });
    const auto fallback = RemoteFontsBackgroundSync::schedule(f.path());
    QCoro::waitFor(fallback.wait());
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_TRUE(f.manifest().installed.contains("Bar"));
    // The runner is static and refers to locals of this test, so it has to be cleared before they
    // go out of scope.
    RemoteFontsBackgroundSync::setWorkerRunnerForTesting({});
}

namespace {

// Adds the controller and what it depends on. Members are destroyed in reverse order, so the
// controller goes before the font choice and the list it refers to, and all of them before the
// mirror and the folder of the base.
struct ControllerFixture : SyncFixture {
    mirt::platform::InMemoryPreferencesStore preferences;
    FontNotifier choice{preferences, [this] { return path(); }};
    QStringList registered;
    std::unique_ptr<RemoteFontsController> controller;

    // Call it after the fonts and the catalogue that the first state should see are in place. It
    // returns when that state has arrived.
    void start()
    {
        // The controller and the static background sync get the same network; otherwise the sync
        // would keep the mirror of an earlier test.
        RemoteFontsBackgroundSync::setNetwork(network());
        RemoteFontsController::Dependencies deps;
        deps.documentsRoot = [this] { return path(); };
        deps.network = network();
        deps.registrar = [this](const QString&, const FontVariantFiles&, const QString& id) {
            registered.append(id); // from the worker; read after the install ended
        };
        deps.fontChoice = &choice;
        controller = std::make_unique<RemoteFontsController>(std::move(deps));
        QCoro::waitFor(controller->firstState());
        ASSERT_NE(state(), nullptr);
    }
    // Null as long as the controller holds no value. start() asserts that there is one, so tests
    // dereference it directly.
    const RemoteFontsState* state() const { return controller->state().valueOrNull(); }
};

} // namespace

TEST(RemoteFontsController, BootstrapsOnceAndARefreshSharesTheRunningPass)
{
    ControllerFixture f;
    f.items = {f.item("Foo", "1", true)};
    f.start();
    int started = 0;
    QSemaphore gate;
    RemoteFontsBackgroundSync::setWorkerRunnerForTesting([&](std::function<void()> job) {
        ++started;
        return QtConcurrent::run([job, &gate] {
            gate.acquire();
            job();
        });
    });
    // Kept and not awaited, because the pass it waits for is held by the gate.
    auto bootstrap = f.controller->runBootstrap();
    (void)f.controller->runBootstrap(); // while running: nothing
    // This has to return while the pass is still held: the new index is published at once, and the
    // installed fonts follow later.
    const RemoteIndexRefreshResult refreshed = await(f.controller->refreshRemoteIndex());
    EXPECT_EQ(refreshed.kind, RemoteIndexRefreshResult::Kind::updated);
    EXPECT_EQ(f.state()->index.items.size(), 1);
    EXPECT_FALSE(f.state()->manifest.installed.contains("Foo")); // the pass is held
    // One permit lets one job through; a second pass would stay stuck in acquire().
    gate.release();
    QCoro::waitFor(std::move(bootstrap));
    // The part of the refresh that waits for the shared pass ends here, so the state is settled
    // before it is checked.
    QCoro::waitFor(f.controller->refreshFollowUp().wait());
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(f.state()->manifest.installed.contains("Foo"));
    EXPECT_TRUE(f.state()->isHealthy("Foo"));

    QCoro::waitFor(f.controller->runBootstrap()); // after: nothing either
    EXPECT_EQ(started, 1);
    RemoteFontsBackgroundSync::setWorkerRunnerForTesting({});
}

TEST(RemoteFontsController, RecordsFailedDownloadsAndClearsThemOnSuccess)
{
    ControllerFixture f;
    f.start();
    f.broken = {"Foo"};
    QList<FontDownloadState> seen;
    // Collects the states of Foo's row in order. Changes without such a row are passed over, so
    // first() is how the download began.
    QObject::connect(f.controller.get(), &mirt::platform::NotifierBase::changed, [&] {
        if (f.state()->downloads.contains("Foo")) {
            seen.append(f.state()->downloads.value("Foo"));
        }
    });
    const FontInstallResult failed = await(f.controller->downloadAndInstall(f.item("Foo")));
    EXPECT_FALSE(failed.succeeded);
    // The row keeps how it ended, to say why.
    EXPECT_EQ(f.state()->downloads.value("Foo"), FontDownloadState::failed(failed));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), FontDownloadState::downloading(0, 0));

    f.broken.clear();
    // Emptied so that first() below belongs to the second attempt.
    seen.clear();
    EXPECT_TRUE(await(f.controller->downloadAndInstall(f.item("Foo"))).succeeded);
    // Success removes the row, while a failure leaves it in place.
    EXPECT_FALSE(f.state()->downloads.contains("Foo"));
    EXPECT_EQ(seen.first(), FontDownloadState::downloading(0, 0));
    EXPECT_TRUE(f.state()->isHealthy("Foo"));
    // One id after two attempts: the failed download registered nothing.
    EXPECT_EQ(f.registered, QStringList{"Foo"});
}

TEST(RemoteFontsController, DeletesOnlyWhatItMayAndDropsTheFontInUse)
{
    ControllerFixture f;
    const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The font in use needs a real face, unlike the others, and the test stops here on a system
    // without this one.
    ASSERT_TRUE(QFile::exists(dejaVu));
    f.install("Locked", FontInstallSource::remote, "1", true);
    f.install("Cat", FontInstallSource::remote, "1");
    f.install("Copy", FontInstallSource::remote, "1", false, "Cat-Regular.ttf");
    QDir().mkpath(FontPaths::userFontsDir(f.path()));
    ASSERT_TRUE(QFile::copy(dejaVu, f.fontFile("Used-Regular.ttf")));
    // Entered by hand, since install() would overwrite the copied face with plain bytes.
    InstalledFontEntry used;
    used.displayName = "Used";
    used.source = FontInstallSource::local;
    used.files.regular = "Used-Regular.ttf";
    FontManifestService().update(f.path(), [&](const FontManifest& m) {
        return std::optional(FontManifestService::upsertInstalled(used, "Used", m));
    });
    f.items = {f.item("Locked"), f.item("Cat"), f.item("Copy")};
    f.start();
    f.choice.setFont(QStringLiteral("Used"));
    // Polls up to 200 times with 5 ms between, about one second in all. The wait happens on a
    // worker, so this thread's event loop can carry the font change through.
    ASSERT_TRUE(QCoro::waitFor([&]() -> QCoro::Task<bool> {
        for (int i = 0; i < 200 && f.choice.state() != std::optional<QString>("Used"); ++i) {
            co_await QtConcurrent::run([] { QThread::msleep(5); });
        }
        co_return f.choice.state() == std::optional<QString>("Used");
    }()));

    // A protected font and an unknown id are both refused with false, and the manifest keeps the
    // protected one.
    EXPECT_FALSE(await(f.controller->deleteRemoteFont("Locked")));
    EXPECT_FALSE(await(f.controller->deleteRemoteFont("Nobody")));
    EXPECT_TRUE(f.state()->manifest.installed.contains("Locked"));

    // Its only face belongs to the catalogue font: the entry goes, the file stays.
    EXPECT_TRUE(await(f.controller->deleteRemoteFont("Copy")));
    EXPECT_FALSE(f.state()->manifest.installed.contains("Copy"));
    EXPECT_TRUE(QFile::exists(f.fontFile("Cat-Regular.ttf")));

    // No other entry names this face, so the file goes with the entry. As it was the chosen font,
    // the choice falls back to none and the preference is stored as "system".
    EXPECT_TRUE(await(f.controller->deleteRemoteFont("Used")));
    EXPECT_FALSE(QFile::exists(f.fontFile("Used-Regular.ttf")));
    EXPECT_EQ(f.choice.state(), std::nullopt);
    EXPECT_EQ(f.preferences.getString(FontNotifier::kPreferenceKey), "system");
}
