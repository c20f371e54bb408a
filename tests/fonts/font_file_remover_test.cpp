/*
 * Checks which files are deleted along with a font, and what happens when the fonts folder cannot
 * be listed. Both tests work in a temporary root and pass the entry from fooEntry().
 */
#include "font_test_support.h"
#include "fonts/font_file_remover.h"
#include "fonts/font_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirt::fonts;

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT leaves this helper only; the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

InstalledFontEntry fooEntry()
{
    InstalledFontEntry entry;
    entry.displayName = "Foo";
    entry.files.regular = "Foo-Regular.ttf";
    // "../outside.ttf" leads out of the folder and must be ignored, while the padded " Web.woff2 "
    // must be trimmed to match its file.
    entry.filesByFamily = {{"Foo", FontVariantFiles{"Family.otf", "../outside.ttf", {}, {}}}};
    entry.webFilesByFamily = {{"Foo", FontVariantFiles{" Web.woff2 ", {}, {}, {}}}};
    return entry;
}

} // namespace

TEST(FontFileRemover, RecordedFilesAndTheSweepByFontId)
{
    QTemporaryDir root;
    const QDir fonts(FontPaths::userFontsDir(root.path()));
    // Foo-X.woff2 and Foo-Y.TTF are in no record and go by the "Foo-" prefix plus a font extension
    // in either case. Foobar lacks the hyphen, and the notes have another extension.
    for (const char* name : {"Foo-Regular.ttf", "Family.otf", "Web.woff2", "Foo-X.woff2",
                             "Foo-Y.TTF", "Foobar-Regular.ttf", "Foo-notes.txt", "Bar-Regular.ttf"}) {
        touch(fonts.filePath(name));
    }
    touch(QDir(root.path()).filePath("user/outside.ttf"));
    // A folder stays, even with a matching name.
    fonts.mkpath("Foo-Folder.ttf");

    FontFileRemover::removeFontFiles(root.path(), "Foo", fooEntry(),
                                     FontFileRemover::Reason::userDeletion);
    EXPECT_EQ(fonts.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"Bar-Regular.ttf", "Foo-Folder.ttf", "Foo-notes.txt",
                           "Foobar-Regular.ttf"}));
    EXPECT_TRUE(QFileInfo::exists(QDir(root.path()).filePath("user/outside.ttf")));
}

TEST(FontFileRemover, FailedListingByReason)
{
    QTemporaryDir root;
    // A plain file where the folder should be: it exists but cannot be listed.
    touch(FontPaths::userFontsDir(root.path()));
    {
        mirt::testing::FontLogCapture log;
        EXPECT_NO_THROW(FontFileRemover::removeFontFiles(root.path(), "Foo", fooEntry(),
                                                         FontFileRemover::Reason::userDeletion));
        EXPECT_EQ(log.count("扫描用户字体目录删除文件失败: Foo"), 1);
    }
    // The same failure is only logged for a user's deletion but reaches the caller for a
    // withdrawal.
    EXPECT_THROW(FontFileRemover::removeFontFiles(root.path(), "Foo", fooEntry(),
                                                  FontFileRemover::Reason::withdrawal),
                 std::runtime_error);
}
