// Paste and drop into an editor: what is inserted, the batch limit, the trash, the error toast,
// the processing overlay and two pastes at once, with a clipboard and a core of the test's.

#include "../core_bridge/await_task.h"
#include "asset_test_support.h"
#include "editor_tools/assets/asset_processing_overlay.h"
#include "editor_tools/assets/note_editor_asset_insert_service.h"
#include "platform/fake_clock.h"
#include "ui_kit/toast_layer.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using mirt::testing::await;
using mirt::testing::digestOf;
using mirt::testing::tinyPicture;

// Runs the real service in a small window, with the documents root, core, clock and clipboard
// supplied by the fixture. The callbacks read the fixture's members when called, so a test may
// swap the clipboard or set the trash flag after SetUp. Inserted markdown collects in m_inserted,
// one entry per insertion rather than per file.
class AssetInsertServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(500, 400);
        ui_kit::ToastLayer::install(&m_window);
        // The window owns this child. The service is handed only the editor widget, while the
        // tests look for toasts and the overlay on the window above it.
        m_editor = new QWidget(&m_window);
        m_window.show();
        m_service = NoteEditorAssetInsertService::create(
            VeskoAssetEnvironment{
                .core = &m_core,
                .documentsRoot = [this] { return m_root.path(); },
                .clock = &m_clock,
                .clipboard = [this]() -> const QMimeData* { return m_clipboard.get(); },
                .pickFiles = {},
            },
            NoteEditorAssetInsertService::Callbacks{
                .canInsert = [this] { return !m_inTrash; },
                .contextProvider = [this] { return m_editor; },
                .isMounted = [] { return true; },
                .insertMarkdown = [this](const QString& text) { m_inserted << text; },
            });
    }

    // Replaces the whole clipboard and destroys the previous mime data, so a paste still under way
    // cannot go on reading from the old object.
    void clipboardWith(std::initializer_list<std::pair<const char*, QByteArray>> formats,
                       const QList<QUrl>& urls = {})
    {
        m_clipboard = std::make_unique<QMimeData>();
        for (const auto& [format, bytes] : formats)
            m_clipboard->setData(QString::fromLatin1(format), bytes);
        // Addresses are set only when given, so that a clipboard meant to hold none does not carry
        // an empty address list.
        if (!urls.isEmpty())
            m_clipboard->setUrls(urls);
    }
    QStringList toasts() const { return ui_kit::ToastLayer::of(&m_window)->messages(); }
    // Sources are written under desk/, apart from the staged and stored files that the tests
    // count.
    QUrl fileUrl(const QString& name, const QByteArray& bytes)
    {
        return QUrl::fromLocalFile(m_root.writeFile(u"desk/"_qs + name, bytes));
    }

    mirt::testing::AssetRoot m_root;
    mirt::testing::FakePictureCore m_core;
    platform::FakeClock m_clock;
    QWidget m_window;
    QWidget* m_editor = nullptr;
    std::unique_ptr<QMimeData> m_clipboard;
    // Declared after the core, clock and clipboard it borrows, so the fixture lets go of it before
    // they are destroyed.
    std::shared_ptr<NoteEditorAssetInsertService> m_service;
    QStringList m_inserted;
    bool m_inTrash = false;
};

// Twelve hex digits are the start of the content's digest. Both ends are anchored, so a paragraph
// with anything beside the picture does not match.
const QRegularExpression kPictureParagraph(u"^!\\[\\]\\(vesko://assets/[0-9a-f]{12}\\.png\\)$"_qs);

// The clipboard offers picture bytes and a file address at the same time. One insertion, named by
// the digest of the picture, shows that the address was not taken as well.
TEST_F(AssetInsertServiceTest, PastedPictureDataBeatsAFileAddress)
{
    const QByteArray png = tinyPicture();
    clipboardWith({{"image/png", png}}, {fileUrl(u"doc.pdf"_qs, "%PDF")});
    EXPECT_TRUE(await(m_service->handlePasteFromClipboard()));
    ASSERT_EQ(m_inserted.size(), 1);
    EXPECT_EQ(m_inserted[0], u"![](vesko://assets/"_qs + digestOf(png).left(12) + u".png)"_qs);
    // The batch's staging folder is gone afterwards.
    EXPECT_TRUE(m_root.stagedFiles().isEmpty());
}

// A PNG format that is present but has no bytes is passed over, and the next picture format
// supplies both content and extension.
TEST_F(AssetInsertServiceTest, PastedJpegKeepsItsOwnExtension)
{
    clipboardWith({{"image/png", QByteArray()}, {"image/jpeg", tinyPicture("jpg")}});
    EXPECT_TRUE(await(m_service->handlePasteFromClipboard()));
    ASSERT_EQ(m_inserted.size(), 1);
    EXPECT_TRUE(m_inserted[0].endsWith(u".jpg)"_qs)) << m_inserted[0].toStdString();
}

// The link text is the name given in staging, numbered from 0, and not the source's own name; only
// the extension is carried over.
TEST_F(AssetInsertServiceTest, PastedFileAddressBecomesALink)
{
    const QByteArray pdf = "%PDF-1.4 tiny";
    clipboardWith({}, {fileUrl(u"Report.pdf"_qs, pdf)});
    EXPECT_TRUE(await(m_service->handlePasteFromClipboard()));
    EXPECT_EQ(m_inserted, QStringList{u"[drop_tmp_0.pdf](vesko://assets/"_qs + digestOf(pdf).left(12) +
                                      u".pdf)"_qs});
}

// False tells the caller that the paste was not taken. Three cases lead there: no picture or
// address, an address whose file is gone, and a note in the trash even with a good picture. The
// trash comes last, since the flag stays set, and the one check at the end covers all three.
TEST_F(AssetInsertServiceTest, TextOnlyOrAMissingFileLeavesThePasteToText)
{
    clipboardWith({{"text/plain", "words"}});
    EXPECT_FALSE(await(m_service->handlePasteFromClipboard()));
    clipboardWith({}, {QUrl::fromLocalFile(m_root.path() + u"/gone.png"_qs)});
    EXPECT_FALSE(await(m_service->handlePasteFromClipboard()));
    m_inTrash = true;
    clipboardWith({{"image/png", tinyPicture()}});
    EXPECT_FALSE(await(m_service->handlePasteFromClipboard()));
    EXPECT_TRUE(m_inserted.isEmpty());
}

TEST_F(AssetInsertServiceTest, TwelveDroppedFilesInsertTheFirstNine)
{
    QList<QUrl> urls;
    // The hues run from 0 to 220 in steps of 20, so each picture has different bytes; equal ones
    // would share a single stored file.
    for (int i = 0; i < 12; ++i)
        urls << fileUrl(u"p%1.png"_qs.arg(i), tinyPicture("png", QColor::fromHsv(i * 20, 200, 200)));
    await(m_service->handleDroppedItems(urls));
    ASSERT_EQ(m_inserted.size(), 1);
    // The whole batch arrives as one insertion, its paragraphs separated by blank lines.
    const QStringList paragraphs = m_inserted[0].split(u"\n\n"_qs);
    EXPECT_EQ(paragraphs.size(), 9);
    for (const QString& paragraph : paragraphs)
        EXPECT_TRUE(kPictureParagraph.match(paragraph).hasMatch()) << paragraph.toStdString();
    EXPECT_TRUE(toasts().contains(u"Up to 9 files at a time"_qs));
}

// A folder on its own inserts nothing. Beside a file it is dropped before numbering, so the file
// behind it still becomes drop_tmp_0. In the trash even a good file adds nothing, and the count
// stays at one.
TEST_F(AssetInsertServiceTest, FoldersAreLeftOutAndTheTrashTakesNothing)
{
    const QUrl folder = QUrl::fromLocalFile(m_root.path());
    await(m_service->handleDroppedItems({folder}));
    EXPECT_TRUE(m_inserted.isEmpty());
    await(m_service->handleDroppedItems({folder, fileUrl(u"a.txt"_qs, "hello")}));
    ASSERT_EQ(m_inserted.size(), 1);
    EXPECT_TRUE(m_inserted[0].startsWith(u"[drop_tmp_0.txt](vesko://assets/"_qs));
    m_inTrash = true;
    await(m_service->handleDroppedItems({fileUrl(u"b.txt"_qs, "more")}));
    EXPECT_EQ(m_inserted.size(), 1);
}

TEST_F(AssetInsertServiceTest, AllFailingShowsTheErrorToastAndNoOverlayUnder300ms)
{
    // The picture fails because the answered path does not exist, the second item because its
    // source does not, so nothing in the batch succeeds. The clock never moves in this test, so
    // the overlay's delay cannot run out.
    m_core.resize = [](const QString&) { return u"/nowhere.png"_qs; };
    await(m_service->handleDroppedItems({fileUrl(u"a.png"_qs, tinyPicture()),
                                         QUrl::fromLocalFile(m_root.path() + u"/gone.pdf"_qs)}));
    EXPECT_TRUE(m_inserted.isEmpty());
    EXPECT_TRUE(toasts().contains(u"Could not process any of the selected files"_qs));
    EXPECT_EQ(m_window.findChild<AssetProcessingOverlay*>(), nullptr);
}

TEST_F(AssetInsertServiceTest, OverlayShowsPast300msAndGoesWithTheBatch)
{
    // The resize "takes" long: the clock moves on while the core works.
    bool sawOverlay = false;
    m_core.resize = [this, &sawOverlay](const QString& path) {
        // The two steps test the edge of the delay: at 299 ms the overlay must still be absent,
        // and one more millisecond must bring it up while the resize is running.
        m_clock.advance(std::chrono::milliseconds(299));
        const bool early = m_window.findChild<AssetProcessingOverlay*>() != nullptr;
        m_clock.advance(std::chrono::milliseconds(1));
        auto* overlay = m_window.findChild<AssetProcessingOverlay*>();
        sawOverlay = !early && overlay != nullptr && overlay->text() == u"Processing files..."_qs;
        return path;
    };
    await(m_service->handleDroppedItems({fileUrl(u"a.png"_qs, tinyPicture())}));
    EXPECT_TRUE(sawOverlay);
    EXPECT_EQ(m_window.findChild<AssetProcessingOverlay*>(), nullptr);
    EXPECT_EQ(m_inserted.size(), 1);
}

// The second paste starts before the first is awaited, and by then the clipboard holding the red
// picture has been destroyed. The first must therefore have taken its bytes before its call
// returned.
TEST_F(AssetInsertServiceTest, TwoPastesAtOnceStoreTheirOwnPictures)
{
    const QByteArray red = tinyPicture("png", Qt::red);
    const QByteArray blue = tinyPicture("png", Qt::blue);
    clipboardWith({{"image/png", red}});
    auto first = m_service->handlePasteFromClipboard();
    clipboardWith({{"image/png", blue}});
    auto second = m_service->handlePasteFromClipboard();
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_TRUE(await(std::move(second)));
    QStringList expected{u"![](vesko://assets/"_qs + digestOf(red).left(12) + u".png)"_qs,
                         u"![](vesko://assets/"_qs + digestOf(blue).left(12) + u".png)"_qs};
    QStringList inserted = m_inserted;
    // Either paste may finish first, so both lists are sorted before they are compared.
    inserted.sort();
    expected.sort();
    EXPECT_EQ(inserted, expected);
    EXPECT_EQ(m_root.storedFiles().size(), 2);
}

// Without an extension the content decides: picture bytes become a picture paragraph, and other
// content gets .bin and a link. Paragraphs keep the order of the drop, which is why the text file
// carries number 1.
TEST_F(AssetInsertServiceTest, ExtensionlessPictureIsAPictureAndTextABinLink)
{
    await(m_service->handleDroppedItems({fileUrl(u"screenshot"_qs, tinyPicture()),
                                         fileUrl(u"README"_qs, "just text")}));
    ASSERT_EQ(m_inserted.size(), 1);
    const QStringList paragraphs = m_inserted[0].split(u"\n\n"_qs);
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_TRUE(kPictureParagraph.match(paragraphs[0]).hasMatch()) << paragraphs[0].toStdString();
    EXPECT_TRUE(paragraphs[1].startsWith(u"[drop_tmp_1.bin](vesko://assets/"_qs));
    EXPECT_TRUE(paragraphs[1].endsWith(u".bin)"_qs));
}

} // namespace
} // namespace mirt::editor_tools
