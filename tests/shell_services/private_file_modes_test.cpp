// What the program writes under its own folders is owner-only from the start; exports keep the
// user's usual mode.

#include "editor/editor_recovery_file.h"
#include "editor_tools/assets/vesko_asset_staging.h"
#include "notes/recent_opened_notes_repository.h"
#include "platform/file_dialogs.h"
#include "platform/file_modes.h"
#include "platform/settings_preferences_store.h"
#include "shell/app_log_file.h"
#include "task_runner.h"

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using mirt::platform::FileModes;

namespace {

Q_LOGGING_CATEGORY(lcModesTest, "test.file_modes")

mode_t modeOf(const QString& path)
{
    struct stat info {};
    // lstat reports on a link itself, not its target. A path that can't be read yields 07777, so a
    // missing file counts as open to everyone and fails a mode check instead of passing it.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

void writeReadable(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // The mode is set outright because the mode of a newly created file depends on the process's
    // mask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
}

// Every file and folder under `root` whose mode lets group or others in.
QStringList openToOthers(const QString& root)
{
    QStringList open;
    // The iterator visits what lies below `root` but not `root` itself; hidden entries are
    // included, so dot files are checked too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // 077 covers the group and other bits: 0600 gives 0 and passes, while 0640 leaves 040 and
        // is listed.
        if ((modeOf(path) & 077) != 0) {
            open << QStringLiteral("%1 %2").arg(path).arg(modeOf(path), 4, 8, QLatin1Char('0'));
        }
    }
    return open;
}

} // namespace

TEST(PrivateFileModes, EveryWriterLeavesOwnerOnlyFilesAndExportsKeepTheUsualMode)
{
    // umask can only be read by setting it, so a throwaway value goes in and the user's own is put
    // back at once. It is read before keepNewFilesPrivate because the export check at the end
    // compares against it.
    const mode_t userMask = ::umask(022);
    ::umask(userMask);
    FileModes::keepNewFilesPrivate(); // as main does first
    QTemporaryDir docs, config, support, outside;
    const QString root = docs.path();

    // Written again over files an earlier version left readable.
    const mirt::editor::EditorRecoveryFile recovery =
        mirt::editor::EditorRecoveryFile::forRoot(support.path(), root);
    // The recovery file already exists with mode 0644, so the write below has to end with an
    // owner-only file despite what was there.
    writeReadable(recovery.path(), "{}");
    mirt::editor::EditorRecoveryRecord record;
    record.content = QStringLiteral("a private note");
    ASSERT_TRUE(recovery.write(record));

    mirt::notes::RecentNotesEnvironment environment;
    environment.appSupportDirectory = [&] { return support.path(); };
    environment.documentsRoot = [&] { return root; };
    const mirt::notes::RecentOpenedNotesRepository recent(environment);
    (void)mirt::testing::runTask(recent.recordOpened(QStringLiteral("n1"), QStringLiteral("Title")));
    // Lets the repository's outstanding file work end, so that the scan below sees its finished
    // files.
    mirt::testing::runTask(mirt::notes::RecentOpenedNotesRepository::waitForPendingIo());

    {
        // The block destroys the store before its file is looked for and its mode checked.
        mirt::platform::SettingsPreferencesStore settings(config.path() + "/preferences.ini");
        settings.setString(QStringLiteral("theme"), QStringLiteral("dark"));
    }

    mirt::shell::AppLogFile::install(root);
    qCWarning(lcModesTest) << "a line naming a note";
    mirt::shell::AppLogFile::uninstallForTesting();

    // A picture the user picks is readable by all; its copy in the documents root is not.
    const QString picture = outside.filePath("picture.png");
    writeReadable(picture, QByteArray("\x89PNG\r\n\x1a\n", 8));
    const auto batch = mirt::editor_tools::VeskoAssetStaging::makeBatchFolder(root);
    ASSERT_TRUE(batch);
    const std::optional<QString> staged = mirt::testing::runTask(
        mirt::editor_tools::VeskoAssetStaging::stageFileInCache(picture, "upload", batch->path()));
    ASSERT_TRUE(staged);
    EXPECT_EQ(modeOf(*staged), 0600u);
    EXPECT_FALSE(mirt::editor_tools::VeskoAssetStaging::writeBytesToCacheFile(
                     "png", QStringLiteral("png"), batch->path())
                     .isEmpty());

    // The files must exist first: the scan below returns an empty list for an empty folder too, so
    // a writer that wrote nothing would otherwise pass.
    for (const QString& file :
         {recovery.path(), config.path() + "/preferences.ini",
          mirt::shell::AppLogFile::filePath(root, QDate::currentDate())}) {
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    }
    EXPECT_TRUE(QDir(support.path() + "/cache").exists());
    // `outside` is left out on purpose, since it holds the 0644 picture and the exports, which may
    // be readable by others.
    for (const QString& folder : {root, config.path(), support.path()}) {
        EXPECT_EQ(openToOthers(folder), QStringList()) << folder.toStdString();
    }

    // An export goes where the user chose with the mode their own mask gives a new file; an
    // existing file keeps its mode.
    const QString exported = outside.filePath("note.pdf");
    mirt::platform::FileDialogs::writeFile(exported, "%PDF");
    // With a user mask of 022 this expects 0666 & ~022 = 0644, although the process has been
    // creating private files since the top of the test.
    EXPECT_EQ(modeOf(exported), 0666u & ~userMask);
    ASSERT_EQ(::chmod(QFile::encodeName(exported).constData(), 0640), 0);
    mirt::platform::FileDialogs::writeFile(exported, "%PDF again");
    EXPECT_EQ(modeOf(exported), 0640u);
}

// Builds a tree with loose and already private entries plus a link leading out of it, then checks
// both the resulting modes and the number of changes reported.
TEST(PrivateFileModes, NarrowingTakesGroupAndOthersAwayWithoutFollowingLinks)
{
    QTemporaryDir root, outside;
    writeReadable(root.filePath("cache/fonts/Foo-Regular.ttf"), "face");
    ASSERT_EQ(::chmod(QFile::encodeName(root.filePath("cache")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root.filePath("cache/fonts")).constData(), 0750), 0);
    writeReadable(outside.filePath("shared.txt"), "theirs");
    ASSERT_TRUE(QFile::link(outside.filePath("shared.txt"), root.filePath("link.txt")));
    writeReadable(root.filePath("mine.txt"), "mine");
    ASSERT_EQ(::chmod(QFile::encodeName(root.filePath("mine.txt")).constData(), 0600), 0);

    // The three are `cache` (0755), `cache/fonts` (0750) and the font file (0644). `mine.txt` is
    // already 0600, the link is passed over, and the empty and missing paths add nothing.
    EXPECT_EQ(FileModes::narrowExisting({root.path(), QString(), root.filePath("missing")}), 3);
    EXPECT_EQ(modeOf(root.filePath("cache")), 0700u);
    EXPECT_EQ(modeOf(root.filePath("cache/fonts")), 0700u);
    EXPECT_EQ(modeOf(root.filePath("cache/fonts/Foo-Regular.ttf")), 0600u);
    EXPECT_EQ(modeOf(outside.filePath("shared.txt")), 0644u);
    // A second pass finds nothing left to narrow, so the count covers real changes rather than
    // entries visited.
    EXPECT_EQ(FileModes::narrowExisting({root.path()}), 0);
}
