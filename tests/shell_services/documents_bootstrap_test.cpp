/*
 * Checks the copying of bundled resources into a documents folder and the version marker that
 * decides whether they must be copied again. Tests on the fixture work in a temporary folder of
 * their own, run the install to its end, plant or edit files, and install once more: an edit that
 * survives shows that nothing was copied, one that is gone shows a new install. Expected paths are
 * worked out from the same resource table the install uses. Two tests call the copy step alone
 * with their own targets, and the last two check how the documents root is created from an
 * environment variable.
 */
#include "shell/documents_bootstrap.h"
#include "shell/documents_directory.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace mirt::shell;
using mirt::testing::runTask;

Q_LOGGING_CATEGORY(lcBootstrapTest, "test.documents_bootstrap")

namespace {

// The version and build number together name the marker, here 1.4.2-57.version.
const AppPackageInfo kRunning{QStringLiteral("1.4.2"), QStringLiteral("57")};

// A file that cannot be opened reads as an empty string, the same as an empty file.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not the
// calling test. The text is flushed when the QFile goes out of scope, so it is on disk once the
// helper returns.
void writeText(const QString& path, const QByteArray& text)
{
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// QDir::Files leaves out folders, so one named notes.version is not taken for a marker.
QStringList markerFiles(const QString& root)
{
    return QDir(root).entryList({QStringLiteral("*.version")}, QDir::Files);
}

// Every installed destination, in table order.
QStringList installedPaths(const QString& root)
{
    QStringList paths;
    for (const CopyTarget& target : bootstrapResourceTable()) {
        for (const QString& key : target.assetKeys) {
            // Only the last part of the key is kept: assets/markdown-theme/atom-one-dark.yaml is
            // installed as atom-one-dark.yaml in the target's directory.
            paths << root + QLatin1Char('/') + target.targetDirectory + QLatin1Char('/') +
                         key.section(QLatin1Char('/'), -1);
        }
    }
    return paths;
}

class DocumentsBootstrapTest : public ::testing::Test {
protected:
    void install(const AppPackageInfo& info = kRunning)
    {
        runTask(bootstrapDocumentsFiles(root(), lcBootstrapTest(), info));
    }
    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }
    QString commandsFile() const { return path(QStringLiteral("cache/system_commands.yaml")); }

private:
    QTemporaryDir m_dir;
};

TEST_F(DocumentsBootstrapTest, EveryResourceOfTheTableIsCompiledIn)
{
    int count = 0;
    for (const CopyTarget& target : bootstrapResourceTable()) {
        // With this flag set, a file already in place would be kept instead of replaced, as the
        // copy test further down shows.
        EXPECT_FALSE(target.skipIfExists);
        for (const QString& key : target.assetKeys) {
            QFile asset(applicationAssetPath(key));
            ASSERT_TRUE(asset.open(QIODevice::ReadOnly)) << key.toStdString();
            EXPECT_GT(asset.size(), 0) << key.toStdString();
            ++count;
        }
    }
    // Fonts, commands, highlight themes and the four legal pages.
    EXPECT_EQ(count, 18);
}

TEST_F(DocumentsBootstrapTest, FirstRunInstallsEveryFileAndTheMarker)
{
    // There is no marker yet, but the cache folder already holds a file; the first run must clear
    // it as well as install.
    writeText(path(QStringLiteral("cache/stale.bin")), "old");
    install();

    for (const QString& installed : installedPaths(root())) {
        EXPECT_TRUE(QFileInfo(installed).isFile()) << installed.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("cache/stale.bin"))));
    EXPECT_EQ(markerFiles(root()), QStringList{QStringLiteral("1.4.2-57.version")});
    EXPECT_EQ(readText(path(QStringLiteral("1.4.2-57.version"))),
              QStringLiteral("version=1.4.2\nbuildNumber=57\n"));
    QFile asset(applicationAssetPath(QStringLiteral("assets/system_commands.yaml")));
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    EXPECT_EQ(readText(commandsFile()), QString::fromUtf8(asset.readAll()));
}

TEST_F(DocumentsBootstrapTest, SecondRunOfTheSameVersionChangesNothing)
{
    install();
    // Two probes: copying again would overwrite the edited file, and clearing the cache would
    // delete the extra one.
    writeText(commandsFile(), "edited by hand");
    writeText(path(QStringLiteral("cache/fonts/user-cache.bin")), "kept");
    install();
    EXPECT_EQ(readText(commandsFile()), QStringLiteral("edited by hand"));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("cache/fonts/user-cache.bin"))));
    EXPECT_EQ(markerFiles(root()), QStringList{QStringLiteral("1.4.2-57.version")});
}

struct VersionChange {
    const char* name;
    AppPackageInfo installed;
};

void PrintTo(const VersionChange& change, std::ostream* out)
{
    *out << change.name;
}

class VersionChangeTest : public DocumentsBootstrapTest,
                          public ::testing::WithParamInterface<VersionChange> {};

// The other version is installed for real first, and the files are edited after that, so only the
// second install can have undone the edits.
TEST_P(VersionChangeTest, AnotherInstalledVersionIsReplaced)
{
    install(GetParam().installed);
    writeText(commandsFile(), "from the old version");
    writeText(path(QStringLiteral("cache/old-download.bin")), "old");

    install();
    EXPECT_EQ(markerFiles(root()), QStringList{QStringLiteral("1.4.2-57.version")});
    EXPECT_NE(readText(commandsFile()), QStringLiteral("from the old version"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("cache/old-download.bin"))));
}

// The installed version only has to differ, not be older: a downgrade from 1.5.0 and a change of
// build number from 56 to 57 both replace the files.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionChangeTest,
    ::testing::Values(VersionChange{"upgrade", {QStringLiteral("1.4.1"), QStringLiteral("50")}},
                      VersionChange{"downgrade", {QStringLiteral("1.5.0"), QStringLiteral("60")}},
                      VersionChange{"build_number_only",
                                    {QStringLiteral("1.4.2"), QStringLiteral("56")}}),
    [](const ::testing::TestParamInfo<VersionChange>& info) { return info.param.name; });

TEST_F(DocumentsBootstrapTest, TwoMarkersCountAsOutOfDateAndLeaveOneNewMarker)
{
    install();
    // The expected marker is present too, but it has to be the only one. The content of the extra
    // file plays no part in what is checked here.
    writeText(path(QStringLiteral("0.9-1.version")), "version=0.9\n");
    writeText(commandsFile(), "edited");
    install();
    EXPECT_EQ(markerFiles(root()), QStringList{QStringLiteral("1.4.2-57.version")});
    EXPECT_NE(readText(commandsFile()), QStringLiteral("edited"));
}

TEST_F(DocumentsBootstrapTest, AFolderNamedLikeAMarkerIsNeitherCountedNorRemoved)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("notes.version/inside"))));
    install();
    writeText(commandsFile(), "edited");
    install();
    // Not counted: the only marker file is the expected one, so nothing is installed again.
    EXPECT_EQ(readText(commandsFile()), QStringLiteral("edited"));

    // A real version change removes the old marker file, while the folder that matches the same
    // name pattern keeps its contents.
    install({QStringLiteral("2.0"), QStringLiteral("1")});
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("notes.version/inside"))).isDir());
    EXPECT_EQ(markerFiles(root()), QStringList{QStringLiteral("2.0-1.version")});
}

TEST_F(DocumentsBootstrapTest, MissingInstalledFilesAreInstalledAgainUnderACurrentMarker)
{
    install();
    // The marker lies in the root, outside the cache, and so survives this. The files must come
    // back because they are missing, not because the version differs.
    ASSERT_TRUE(QDir(path(QStringLiteral("cache"))).removeRecursively());
    install();
    for (const QString& installed : installedPaths(root())) {
        EXPECT_TRUE(QFileInfo(installed).isFile()) << installed.toStdString();
    }

    // One missing file is enough to bring about an install, even with the marker current and the
    // rest in place.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("cache/markdown-theme/atom-one-dark.yaml"))));
    install();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("cache/markdown-theme/atom-one-dark.yaml"))));
    EXPECT_EQ(markerFiles(root()), QStringList{QStringLiteral("1.4.2-57.version")});
}

TEST_F(DocumentsBootstrapTest, CopyGoesOnPastAMissingAssetAndHonoursSkipIfExists)
{
    writeText(path(QStringLiteral("target/atom-one-light.yaml")), "kept");
    // The first target puts a missing asset before a real one, so the real one arrives only if
    // copying goes on after the failure. The second shows that skipIfExists is decided file by
    // file: the light theme already there is kept and the dark one is still copied.
    const QList<CopyTarget> targets{
        {{QStringLiteral("assets/no-such-asset.txt"),
          QStringLiteral("assets/system_commands.yaml")},
         QStringLiteral("nested/deeper"),
         false},
        {{QStringLiteral("assets/markdown-theme/atom-one-light.yaml"),
          QStringLiteral("assets/markdown-theme/atom-one-dark.yaml")},
         QStringLiteral("target"),
         true},
    };
    copyPredefinedAssetsToDocumentsDirectory(targets, root(), lcBootstrapTest());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nested/deeper/no-such-asset.txt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("nested/deeper/system_commands.yaml"))));
    EXPECT_EQ(readText(path(QStringLiteral("target/atom-one-light.yaml"))), QStringLiteral("kept"));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("target/atom-one-dark.yaml"))));
}

// A copy that cannot be written whole (a full disk; here the process's file-size limit) leaves
// no cut-off file behind: the next start sees the file missing and installs it again.
TEST_F(DocumentsBootstrapTest, ACopyCutShortLeavesNoFile)
{
    // Both files have to be larger than the 1024-byte limit set below, or they would be copied
    // whole and the test would prove nothing.
    const QList<CopyTarget> targets{
        {{QStringLiteral("assets/fonts/PTSerif-Regular.ttf")}, QStringLiteral("fonts"), false},
        {{QStringLiteral("assets/system_commands.yaml")}, QStringLiteral("small"), false}};
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the copy can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // Only the soft limit is lowered; an unprivileged process can raise it again up to the hard
    // limit, but could not restore a lowered hard limit.
    limit.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    copyPredefinedAssetsToDocumentsDirectory(targets, root(), lcBootstrapTest());
    // Restored before the checks, because the limit holds for every file this process writes, not
    // just for the copies.
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("fonts/PTSerif-Regular.ttf"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("small/system_commands.yaml"))));
    EXPECT_EQ(missingInstalledResources(targets, root()).size(), 2);
}

TEST(DocumentsDirectoryTest, TheRootIsCreatedOnEveryCall)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/a/b/MirtNote");
    // The environment belongs to the whole process, so the value is kept here and put back at the
    // end.
    const QByteArray previous = qgetenv(kDocumentsRootVariable);
    qputenv(kDocumentsRootVariable, root.toUtf8());
    EXPECT_EQ(runTask(getAppDocumentsDirectory()), root);
    // Removing the folder between the calls shows that the second call creates it again instead of
    // relying on the first.
    ASSERT_TRUE(QDir(root).removeRecursively());
    EXPECT_EQ(runTask(getAppDocumentsDirectory()), root);
    EXPECT_TRUE(QFileInfo(root).isDir());
    qputenv(kDocumentsRootVariable, previous);
}

TEST(DocumentsDirectoryTest, ARootThatCannotBeCreatedFails)
{
    QTemporaryDir dir;
    // A plain file stands where a parent folder is needed, so creating the root fails whatever
    // rights the test runs with, which a read-only folder would not ensure for root.
    const QString blocker = dir.path() + QStringLiteral("/file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray previous = qgetenv(kDocumentsRootVariable);
    qputenv(kDocumentsRootVariable, (blocker + QStringLiteral("/MirtNote")).toUtf8());
    EXPECT_THROW(runTask(getAppDocumentsDirectory()), std::runtime_error);
    qputenv(kDocumentsRootVariable, previous);
}

} // namespace
