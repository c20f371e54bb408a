// The extension rules, staging, the content store and the picture and file pipelines, on a
// private documents root with a core whose resize the tests steer.

#include "../core_bridge/await_task.h"
#include "asset_test_support.h"
#include "editor_tools/assets/vesko_asset_paths.h"
#include "editor_tools/assets/vesko_asset_staging.h"
#include "editor_tools/assets/vesko_asset_upload_coordinator.h"
#include "platform/logging.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

MIRT_LOGGING_CATEGORY(lcAssetStoreTest, "mirt.tests.AssetStore")

using mirt::testing::await;
using mirt::testing::digestOf;
using mirt::testing::tinyPicture;

// Tests put a file in the root's cache folder and hand its path to the coordinator, which answers
// with a reference, or with none on failure. The coordinator takes the file over: it is gone
// afterwards whether storing worked or not.
class AssetStoreTest : public ::testing::Test {
protected:
    mirt::testing::AssetRoot m_root;
    mirt::testing::FakePictureCore m_core;
    // Holds on to the root, through the lambda, and to the core, so it must be declared after
    // both.
    VeskoAssetUploadCoordinator m_coordinator{[this] { return m_root.path(); }, m_core,
                                              lcAssetStoreTest};

    QString staged(const QString& name, const QByteArray& bytes)
    {
        return m_root.writeFile(QStringLiteral("cache/") + name, bytes);
    }
};

// Only a dot in the last path part counts, so "folder.old/file" has no extension, and neither has
// "name." with nothing behind the dot. A leading dot does count: ".profile" gives "profile".
// Results are lower case whatever the input.
TEST(AssetPathsTest, ExtensionRules)
{
    const struct {
        const char* path;
        std::optional<QString> extension;
        bool picture;
    } cases[] = {
        {"Photo.JPG", u"jpg"_qs, true},
        {"archive.tar.gz", u"gz"_qs, false},
        {"name.", std::nullopt, false},
        {"folder.old/file", std::nullopt, false},
        {".profile", u"profile"_qs, false},
        {"C:\\pics\\a.Png", u"png"_qs, true},
        {"x.svg", u"svg"_qs, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(veskoLowercaseExtensionFromPath(QString::fromUtf8(c.path)), c.extension) << c.path;
        EXPECT_EQ(isVeskoImagePath(QString::fromUtf8(c.path)), c.picture) << c.path;
    }
    // Unlike the plain lookup, which answers none, this one falls back to jpg.
    EXPECT_EQ(veskoImageExtensionOrDefault(u"noext"_qs), u"jpg"_qs);
    EXPECT_TRUE(shouldSkipVeskoImageResize(u"a.SVG"_qs));
    EXPECT_TRUE(shouldSkipVeskoImageThumbnail(u"a.gif"_qs));
    EXPECT_FALSE(shouldSkipVeskoImageThumbnail(u"a.png"_qs));
    // The link text is the last part of the path; a picture gets empty brackets instead.
    EXPECT_EQ(buildVeskoAssetMarkdownParagraph(u"R"_qs, u"/c/drop_tmp_0.pdf"_qs),
              u"[drop_tmp_0.pdf](R)"_qs);
    EXPECT_EQ(buildVeskoAssetMarkdownParagraph(u"R"_qs, u"c:\\x\\a.png"_qs), u"![](R)"_qs);
}

// Storage goes by content, so another name for the same bytes gives the same reference and no
// second file. The second staged copy is deleted all the same.
TEST_F(AssetStoreTest, SamePictureTwiceIsOneFileAndOneReference)
{
    const QByteArray png = tinyPicture();
    const auto first = await(m_coordinator.processTempFileToVeskoUrl(staged(u"Photo.PNG"_qs, png)));
    const QString second = staged(u"again.png"_qs, png);
    const auto again = await(m_coordinator.processTempFileToVeskoUrl(second));
    const QString digest = digestOf(png);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, u"vesko://assets/"_qs + digest.left(12) + u".png"_qs);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(QFileInfo::exists(second));
    // The folders come from the digest: one that begins with "abcd" is stored under
    // uploads/ab/cd/. The file name carries the full digest, while the reference shows only its
    // first 12 digits.
    EXPECT_EQ(m_root.storedFiles(),
              QStringList{m_root.path() + u"/uploads/"_qs + digest.left(2) + u"/"_qs +
                          digest.mid(2, 2) + u"/"_qs + digest + u".png"_qs});
    // Thumbnails are asked for again when known content comes again.
    EXPECT_EQ(m_core.thumbnailed.size(), 2);
}

TEST_F(AssetStoreTest, SvgIsStoredUnchangedAndGifGetsNoThumbnails)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
    const auto svgReference = await(m_coordinator.processTempFileToVeskoUrl(staged(u"a.svg"_qs, svg)));
    ASSERT_TRUE(svgReference.has_value());
    EXPECT_TRUE(svgReference->endsWith(u".svg"_qs));
    EXPECT_TRUE(m_core.resized.isEmpty());
    // The bytes are PNG under a .gif name, so it is the extension that rules out thumbnails. A GIF
    // still goes through the resize, hence the count of one, whereas the SVG before it did not.
    const auto gif = await(m_coordinator.processTempFileToVeskoUrl(staged(u"a.gif"_qs, tinyPicture("png"))));
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(m_core.resized.size(), 1);
    EXPECT_TRUE(m_core.thumbnailed.isEmpty());
    // The store now holds the GIF as well, so the SVG is picked by its ending. If there were none,
    // value(0) would give an empty name and the open below would fail.
    QFile stored(m_root.storedFiles().filter(u".svg"_qs).value(0));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), svg);
}

// A path answered by the resize counts as success only if a file is there. Otherwise the error
// text names that path, no reference is given, the staged file is deleted and the store stays
// empty.
TEST_F(AssetStoreTest, ResizeAnsweringAMissingFileStoresNothing)
{
    m_core.resize = [](const QString&) { return u"/nowhere/x.jpg"_qs; };
    const QString file = staged(u"a.jpg"_qs, tinyPicture("jpg"));
    QString heard;
    // The pipeline is called directly, without the coordinator, so that the test can pass its own
    // error listener.
    VeskoImageAssetPipeline pipeline(VeskoAssetStorageHelper([this] { return m_root.path(); }, lcAssetStoreTest),
                                     m_core, lcAssetStoreTest);
    const auto reference = await(pipeline.processTempFileToVeskoUrl(
        file, [&heard](const QString& text) { heard = text; }));
    EXPECT_FALSE(reference.has_value());
    EXPECT_EQ(heard, u"resizeImage failed: /nowhere/x.jpg"_qs);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(m_root.storedFiles().isEmpty());
}

// A plain file named uploads stands where the store needs a folder, so the folder cannot be made
// and storing fails.
TEST_F(AssetStoreTest, FailingStoreDeletesTheFileAndAnswersNone)
{
    (void)m_root.writeFile(u"uploads"_qs, "a file where the folder should be");
    const QString file = staged(u"a.pdf"_qs, "%PDF-1.4");
    EXPECT_EQ(await(m_coordinator.processTempFileToVeskoUrl(file)), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// The staged name is the given base name plus an extension found by looking at the content: png
// for the picture, bin for bytes not known as one. That .bin then carries through to the
// reference.
TEST_F(AssetStoreTest, ExtensionlessFilesAreStagedByContent)
{
    const QString folder = VeskoAssetStaging::ensureVeskoCacheUploadDir(m_root.path());
    const QString png = m_root.writeFile(u"src/shot"_qs, tinyPicture());
    const QString text = m_root.writeFile(u"src/notes"_qs, "plain words");
    const auto stagedPng = await(VeskoAssetStaging::stageFileInCache(png, u"drop_tmp_0"_qs, folder));
    const auto stagedText = await(VeskoAssetStaging::stageFileInCache(text, u"drop_tmp_1"_qs, folder));
    EXPECT_EQ(stagedPng, folder + u"/drop_tmp_0.png"_qs);
    EXPECT_EQ(stagedText, folder + u"/drop_tmp_1.bin"_qs);
    EXPECT_TRUE(QFileInfo::exists(png)); // the source stays
    const auto textReference = await(m_coordinator.processTempFileToVeskoUrl(*stagedText));
    ASSERT_TRUE(textReference.has_value());
    EXPECT_TRUE(textReference->endsWith(u".bin"_qs));
    // A source that does not exist gives none, even though its name has a usable extension.
    EXPECT_EQ(await(VeskoAssetStaging::stageFileInCache(m_root.path() + u"/gone.png"_qs,
                                                        u"drop_tmp_2"_qs, folder)),
              std::nullopt);
}

} // namespace
} // namespace mirt::editor_tools
