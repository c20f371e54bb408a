/*
 * Checks how render options become a page size and margin in whole millimetres. Presets bring
 * their own size, custom pages must pass limits on size, aspect ratio and content width, and
 * margins are clamped, not refused. The refusals are tested with values just past a limit, and the
 * last loop accepts close neighbours, so a shifted limit shows up on one side or the other.
 */
#include "pdf/pdf_page_geometry.h"

#include <gtest/gtest.h>

#include <stdexcept>

using vesko::pdf::PdfPageGeometry;
using vesko::pdf::PdfPagePreset;
using vesko::pdf::PdfRenderOptions;

namespace {

// Leaving out the margin asks for the automatic one; a given margin also narrows the content area.
PdfRenderOptions customPage(std::uint16_t width, std::uint16_t height,
                            std::optional<std::uint16_t> margin = std::nullopt)
{
    PdfRenderOptions options;
    options.pagePreset = PdfPagePreset::custom;
    options.pageWidthMm = width;
    options.pageHeightMm = height;
    options.marginMm = margin;
    return options;
}

} // namespace

TEST(PdfPageGeometryTest, PresetsGiveTheirSizeAndAutomaticMargin)
{
    struct Case {
        PdfPagePreset preset;
        int width, height, margin;
    };
    // The expected margins are a tenth of the width, rounded: 10.8 gives 11, 14.8 gives 15 and 21
    // stays.
    for (const Case c : {Case{PdfPagePreset::phonePortrait, 108, 192, 11},
                         Case{PdfPagePreset::a5, 148, 210, 15}, Case{PdfPagePreset::a4, 210, 297, 21}}) {
        PdfRenderOptions options;
        options.pagePreset = c.preset;
        options.pageWidthMm = 300; // ignored by a preset
        const auto geometry = PdfPageGeometry::resolve(options);
        EXPECT_EQ(geometry.widthMm(), c.width);
        EXPECT_EQ(geometry.heightMm(), c.height);
        EXPECT_EQ(geometry.marginMm(), c.margin);
    }
}

TEST(PdfPageGeometryTest, MarginIsClampedAndAutomaticMarginRoundsHalvesUp)
{
    PdfRenderOptions options;
    // Margins outside 8 to 25 are pulled to the nearer end without an error, so 40 becomes 25 and,
    // below, 2 becomes 8.
    options.marginMm = 40;
    EXPECT_EQ(PdfPageGeometry::resolve(options).marginMm(), 25);
    options.marginMm = 2;
    EXPECT_EQ(PdfPageGeometry::resolve(options).marginMm(), 8);
    EXPECT_EQ(PdfPageGeometry::autoMarginMm(80), 8);
    // 14.5 rounds up to 15. The next line's 41.5 shows that the upper bound of 25 holds for
    // automatic margins too.
    EXPECT_EQ(PdfPageGeometry::autoMarginMm(145), 15);
    EXPECT_EQ(PdfPageGeometry::autoMarginMm(415), 25);
}

TEST(PdfPageGeometryTest, BadCustomPagesAreRefusedWithTheOptionsPageText)
{
    struct Case {
        PdfRenderOptions options;
        const char* message;
    };
    PdfRenderOptions missing;
    missing.pagePreset = PdfPagePreset::custom;
    // With 25 mm margins a 97 mm page leaves 47 mm for content and is refused, while 98 mm leaves
    // 48 and passes below. The same pairing holds for shape: 200 by 99 against 200 by 100, and 100
    // by 310 against 100 by 309.
    const Case cases[] = {
        {missing, "Enter custom page width and height"},
        {customPage(100, 79), "Page size is out of allowed range"},
        {customPage(421, 200), "Page size is out of allowed range"},
        {customPage(65000, 300), "Page size is out of allowed range"},
        {customPage(200, 99), "Page aspect ratio is not allowed"},
        {customPage(100, 310), "Page aspect ratio is not allowed"},
        {customPage(97, 200, 25), "Content area is too narrow; reduce margins or enlarge the page"},
    };
    for (const auto& c : cases) {
        try {
            (void)PdfPageGeometry::resolve(c.options);
            ADD_FAILURE() << "accepted, expected " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    auto chinese = customPage(300, 100);
    chinese.language = "zh-CN";
    // The inner catch compares the Chinese text and then rethrows, so the test also fails if
    // nothing is thrown at all.
    EXPECT_THROW(
        {
            try {
                (void)PdfPageGeometry::resolve(chinese);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "页面宽高比不合理");
                throw;
            }
        },
        std::runtime_error);
    for (const auto& ok : {customPage(200, 100), customPage(100, 309), customPage(98, 200, 25)}) {
        EXPECT_NO_THROW((void)PdfPageGeometry::resolve(ok));
    }
}
