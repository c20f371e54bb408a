// Resizing before storing, thumbnails of stored pictures and full-page screenshots, on tiny
// pictures written by the tests.

#include "media/image_path_resolver.h"
#include "media/image_resizer.h"
#include "media/image_thumbnailer.h"
#include "media/screenshot_stitcher.h"
#include "media_test_folder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <libheif/heif.h>

#include <stdexcept>

namespace fs = std::filesystem;
using namespace vesko::media;

namespace {

class PictureOperationsTest : public vesko::media::testing::MediaTestFolder {};

// A JPEG whose EXIF orientation says "rotate 90° clockwise to show".
fs::path writeRotatedJpeg(const fs::path& file, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    {
        QPainter painter(&image);
        painter.fillRect(0, 0, width / 2, height, Qt::red); // left half red as stored
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg", 95);
    // APP1 "Exif", little-endian TIFF with one IFD entry: Orientation (0x0112) = 6.
    const QByteArray tiff = QByteArray::fromHex("49492a0008000000" "0100" "120103000100000006000000"
                                                "00000000");
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int length = static_cast<int>(app1.size()) + 2;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
    segment += app1;
    jpeg.insert(2, segment);
    QFile out(QString::fromStdString(file.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpeg);
    return file;
}

TEST_F(PictureOperationsTest, ResizeKeepsBothBoundsAndAspect)
{
    const fs::path big = writePicture(m_base / "big.jpg", 6000, 4000, "jpg");
    const fs::path kept = ImageResizer::resize(big, 2048, 4096);
    EXPECT_NE(kept, big);
    EXPECT_EQ(kept.parent_path(), big.parent_path());
    EXPECT_EQ(kept.extension(), ".jpg");
    EXPECT_EQ(sizeOf(kept), QSize(3072, 2048));
    // A second resize of the same input never reuses the first file.
    EXPECT_NE(ImageResizer::resize(big, 2048, 4096), kept);

    const fs::path tall = writePicture(m_base / "tall.png", 100, 5000, "png");
    EXPECT_EQ(sizeOf(ImageResizer::resize(tall, 2048, 4096)), QSize(82, 4096));

    const fs::path small = writePicture(m_base / "small.jpg", 1000, 800, "jpg");
    EXPECT_EQ(ImageResizer::resize(small, 2048, 4096), small);
}

TEST_F(PictureOperationsTest, ResizeWritesRotatedPhotosUpright)
{
    const fs::path rotated = writeRotatedJpeg(m_base / "rotated.jpg", 40, 20);
    const fs::path kept = ImageResizer::resize(rotated, 2048, 4096);
    ASSERT_NE(kept, rotated);
    const QImage upright(QString::fromStdString(kept.string()));
    ASSERT_EQ(upright.size(), QSize(20, 40));
    // The stored left half (red) is the top after a clockwise turn.
    EXPECT_GT(QColor(upright.pixel(10, 5)).red(), 200);
    EXPECT_GT(QColor(upright.pixel(10, 35)).blue(), 200);
}

TEST_F(PictureOperationsTest, ResizeConvertsTiffAndKeepsAnimatedGif)
{
    const fs::path tiff = writePicture(m_base / "scan.tiff", 30, 20, "tiff");
    const fs::path kept = ImageResizer::resize(tiff, 2048, 4096);
    EXPECT_EQ(kept.extension(), ".jpg");
    EXPECT_EQ(sizeOf(kept), QSize(30, 20));

    QImage alpha(30, 20, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    const fs::path alphaTiff = m_base / "alpha.tif";
    ASSERT_TRUE(alpha.save(QString::fromStdString(alphaTiff.string()), "tiff"));
    EXPECT_EQ(ImageResizer::resize(alphaTiff, 2048, 4096).extension(), ".png");

    // GIF89a, 2 frames of 1×1 (Qt cannot write GIFs).
    const QByteArray gif = QByteArray::fromHex(
        "474946383961010001008000000000" "00ffffff21ff0b4e45545343415045322e300301000000"
        "21f904000a0000002c00000000010001000002024401002c000000000100010000020244010" "03b");
    const fs::path animated = m_base / "anim.gif";
    touch(animated, gif.toStdString());
    EXPECT_EQ(ImageResizer::resize(animated, 1, 1), animated);

    touch(m_base / "broken.png", "not a picture");
    EXPECT_THROW((void)ImageResizer::resize(m_base / "broken.png", 2048, 4096), std::runtime_error);
}

TEST_F(PictureOperationsTest, ResizeTurnsHeicIntoJpeg)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code !=
        heif_error_Ok) {
        heif_context_free(context);
        GTEST_SKIP() << "no HEVC encoder to write a test picture";
    }
    heif_image* image = nullptr;
    heif_image_create(64, 48, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 48, 8);
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 48; ++y) std::fill(pixels + y * stride, pixels + y * stride + 64 * 3, 200);
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, nullptr).code,
              heif_error_Ok);
    const fs::path heic = m_base / "photo.HEIC";
    ASSERT_EQ(heif_context_write_to_file(context, heic.c_str()).code, heif_error_Ok);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);

    const fs::path kept = ImageResizer::resize(heic, 2048, 4096);
    EXPECT_EQ(kept.extension(), ".jpg");
    EXPECT_EQ(sizeOf(kept), QSize(64, 48));
}

TEST_F(PictureOperationsTest, ThumbnailsOnlyBelowThePictureWidthAndResolvable)
{
    const fs::path root = m_base / "docs";
    const std::string digest = "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
    const fs::path wide = writePicture(root / "uploads/ab/cd" / (digest + ".png"), 2000, 1000, "png");
    const ImageThumbnailer thumbnailer(root);
    const auto made = thumbnailer.generate(wide, {640, 1200, 1600});
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(sizeOf(made[0]), QSize(640, 320));
    EXPECT_EQ(sizeOf(made[2]), QSize(1600, 800));
    EXPECT_EQ(ImagePathResolver(root).resolve("vesko://assets/abcdef012345.png", 700), made[1]);
    EXPECT_EQ(ImagePathResolver(root).resolve("vesko://assets/abcdef012345.png", std::nullopt),
              wide);

    const fs::path narrow = writePicture(root / "uploads/12/34/1234.jpg", 500, 400, "jpg");
    EXPECT_TRUE(thumbnailer.generate(narrow, {640, 1200, 1600}).empty());
    EXPECT_FALSE(fs::exists(root / "uploads/.thumbs/640/12/34/1234.jpg"));

    const fs::path outside = writePicture(m_base / "outside.png", 2000, 10, "png");
    EXPECT_THROW((void)thumbnailer.generate(outside, {640}), std::runtime_error);
}

TEST_F(PictureOperationsTest, StitchJoinsOverlappingShots)
{
    // A page 250 CSS px tall in a 100 px viewport at ratio 2: shots at 0, 100 and 150.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int k = 0; k < 3; ++k) {
        writePicture(m_base / (std::to_string(k + 1) + ".png"), 60, 200, "png", colours[k]);
    }
    EXPECT_EQ(ScreenshotStitcher::shotCount(250, 100), 3u);
    const fs::path output = m_base / "output.jpg";
    EXPECT_EQ(ScreenshotStitcher::stitch(m_base, output, 2.0F, 250, 100), output);
    const QImage page(QString::fromStdString(output.string()));
    ASSERT_EQ(page.size(), QSize(60, 500));
    EXPECT_GT(QColor(page.pixel(30, 100)).red(), 200);
    EXPECT_GT(QColor(page.pixel(30, 250)).green(), 200);
    EXPECT_GT(QColor(page.pixel(30, 450)).blue(), 200); // the last shot overlaps the second

    EXPECT_THROW((void)ScreenshotStitcher::stitch(m_base, output, 2.0F, 400000, 100),
                 std::runtime_error);
    EXPECT_THROW((void)ScreenshotStitcher::stitch(m_base, output, 2.0F, 450, 100),
                 std::runtime_error); // shot 5 missing
}

} // namespace
