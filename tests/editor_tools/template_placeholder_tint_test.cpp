// The placeholder tint: pure span rewriting, and the editor's hook on a real code field.

#include "editor/markdown_fonts.h"
#include "editor_tools/templates/template_placeholder_highlight.h"
#include "editor_tools_fixture.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using testing::tokens;

// The format a unit is drawn with: every range over it merged in order.
QTextCharFormat formatAt(const engine::CodeLineSpan& span, int unit)
{
    // Starts empty, and a later range overrides an earlier one where both set the same property.
    // Properties that only the earlier one sets remain.
    QTextCharFormat format;
    for (const QTextLayout::FormatRange& range : span.formats) {
        // The end is exclusive: a range at 4 with length 8 covers the units 4 to 11.
        if (range.start <= unit && unit < range.start + range.length)
            format.merge(range.format);
    }
    return format;
}

// The base size of 20 points makes the reduction easy to check: nine tenths of it are 18.
QTextCharFormat placeholderStyle()
{
    QTextCharFormat base;
    base.setFontPointSize(20);
    return templatePlaceholderTextStyle(Qt::yellow, base, Qt::darkBlue);
}

TEST(TemplatePlaceholderTintTest, TheStyleIsTheWideFaceAtNineTenthsTinted)
{
    const QTextCharFormat style = placeholderStyle();
    EXPECT_EQ(style.fontFamilies().toStringList(), QStringList{u"Iosevka"_qs});
    EXPECT_DOUBLE_EQ(style.fontPointSize(), 18);
    EXPECT_EQ(style.foreground().color(), QColor(Qt::darkBlue));
    EXPECT_EQ(style.background().color(), QColor(Qt::yellow));
    // Without a size in the base there is nothing to scale, so neither size property may be set.
    const QTextCharFormat sizeless = templatePlaceholderTextStyle(Qt::yellow, {}, Qt::darkBlue);
    EXPECT_FALSE(sizeless.hasProperty(QTextFormat::FontPointSize));
    EXPECT_FALSE(sizeless.hasProperty(QTextFormat::FontPixelSize));

    // A base sized in pixels is scaled in the pixel property: 20 becomes 18.
    QTextCharFormat pixels;
    pixels.setProperty(QTextFormat::FontPixelSize, 20);
    EXPECT_EQ(templatePlaceholderTextStyle(Qt::yellow, pixels, Qt::darkBlue)
                  .intProperty(QTextFormat::FontPixelSize),
              18);

    const TemplatePlaceholderColors colors =
        TemplatePlaceholderColors::fromScheme(ui_kit::AppColorScheme::light());
    // The tolerance allows for rounding in the way a colour stores its alpha.
    EXPECT_NEAR(colors.background.alphaF(), 0.55, 0.01);
    EXPECT_NEAR(colors.text.alphaF(), 0.92, 0.01);
    // rgb() leaves the alpha out, so this compares the colour itself although the placeholder
    // background is translucent.
    EXPECT_EQ(colors.background.rgb(), ui_kit::AppColorScheme::light().secondaryContainer.rgb());
}

// Compares the merged format of each unit instead of the list of ranges, so the rewriting may
// split or layer the ranges as it likes as long as the drawn result is the same.
TEST(TemplatePlaceholderTintTest, OnlyTheTokensUnitsChange)
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    const QString text = tokens(u"see [3:name] here"_qs); // the token spans 4 … 12
    // In the last case bold ends at 6, inside the token, and italic begins at 10, also inside it.
    // Units 6 to 9 have neither, so the tint has to cope with ranges that cross its edges and with
    // a gap between them.
    const struct {
        const char* name;
        QList<QTextLayout::FormatRange> formats;
    } cases[] = {
        {"no formats", {}},
        {"one over the line", {{0, int(text.size()), bold}}},
        {"several, overlapping the token's edge", {{0, 6, bold}, {10, 7, italic}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::CodeLineSpan line{text, c.formats, {}};
        const engine::CodeLineSpan tinted =
            applyTemplatePlaceholderHighlight(line, placeholderStyle());
        EXPECT_EQ(tinted.text, text);
        for (int unit = 0; unit < text.size(); ++unit) {
            const QTextCharFormat before = formatAt(line, unit);
            const QTextCharFormat after = formatAt(tinted, unit);
            // The token's end, 12, is exclusive: the space right after it must keep its old
            // format.
            if (unit < 4 || unit >= 12) {
                EXPECT_EQ(after, before) << unit;
            } else {
                EXPECT_EQ(after.fontFamilies().toStringList(), QStringList{u"Iosevka"_qs}) << unit;
                EXPECT_EQ(after.background().color(), QColor(Qt::yellow)) << unit;
                // The unit's own properties survive beneath the placeholder's.
                EXPECT_EQ(after.fontWeight(), before.fontWeight()) << unit;
                EXPECT_EQ(after.fontItalic(), before.fontItalic()) << unit;
            }
        }
    }
}

TEST(TemplatePlaceholderTintTest, LinesWithoutATokenStayUntouched)
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Covers a plain line, an empty one with a range of length zero, a delimiter without its
    // partner, and a token that holds no number.
    for (const QString& text :
         {u"plain line"_qs, u""_qs, tokens(u"half [ token"_qs), tokens(u"[x] is no number"_qs)}) {
        const engine::CodeLineSpan line{text, {{0, int(text.size()), bold}}, {}};
        // The whole span is compared, so a line without a token must come back with its original
        // ranges, not with an equivalent set.
        EXPECT_EQ(applyTemplatePlaceholderHighlight(line, placeholderStyle()), line) << text.toStdString();
    }
    // The tint goes by the token's shape: a number too large to be a placeholder is tinted.
    const QString large = tokens(u"[99999999999999999999]"_qs);
    const engine::CodeLineSpan tinted =
        applyTemplatePlaceholderHighlight({large, {}, {}}, placeholderStyle());
    EXPECT_EQ(formatAt(tinted, 5).background().color(), QColor(Qt::yellow));
}

TEST(TemplatePlaceholderTintTest, TheEditorHookTintsPaintedLines)
{
    // The fonts are installed before any editor is built, so that both editors below are drawn
    // with the same set.
    editor::MarkdownFonts::install();
    const QString text = u"# Link\n\nsee [\u20393:title\u203A](\u20394:url\u203A) here\n"_qs +
                         tokens(u"[5] and [6:a longer label]\nplain"_qs);
    // Handed to the fixture, which applies it to its controller. The second fixture further down
    // gets none, and that is the only difference between the two.
    const auto tint = [](editor::VeskoCodeEditingController& controller) {
        controller.setSpanDecorator(templatePlaceholderSpanDecorator());
    };
    testing::EditorToolsFixture fx(text, {460, 160}, tint);
    engine::CodeTextStyle style;
    style.font.setPixelSize(14);
    // Lines count from zero, so 2 is the one that starts with "see". Unit 4 there is the link's
    // own bracket and unit 5 the first character of the placeholder.
    const engine::CodeLine line(fx.controller.codeLines().at(2).text());
    // The base span carries no formats, so the size of the placeholder can only come from the
    // style passed in.
    const engine::CodeLineSpan base{line.text(), {}, {}};
    const std::optional<engine::CodeLineSpan> span =
        fx.controller.buildTextSpan(2, line, base, style);
    ASSERT_TRUE(span.has_value());
    const QColor expected =
        TemplatePlaceholderColors::fromScheme(ui_kit::AppColorScheme::light()).background;
    EXPECT_EQ(formatAt(*span, 5).background().color(), expected);
    // Nine tenths of 14 pixels are 12.6, which is rounded to 13.
    EXPECT_EQ(formatAt(*span, 5).intProperty(QTextFormat::FontPixelSize), 13);
    EXPECT_FALSE(formatAt(*span, 0).hasProperty(QTextFormat::BackgroundBrush));

    // On screen: against the same note untinted, only the placeholder lines differ.
    testing::EditorToolsFixture plain(text, {460, 160});
    const QImage tinted = fx.editor->grab().toImage();
    const QImage untinted = plain.editor->grab().toImage();
    // Kept for looking at by eye. The result of saving is not checked, so a failed write does not
    // fail the test.
    tinted.save(u"/tmp/i26-placeholder-tint.png"_qs);
    // The loop reads both images at the same coordinates, so they have to be of equal size.
    ASSERT_EQ(tinted.size(), untinted.size());
    // Stays at -1 while no pixel differs. Rows are scanned from the top, so the first hit is the
    // highest changed row.
    int firstChangedRow = -1;
    int changed = 0;
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            if (tinted.pixel(x, y) != untinted.pixel(x, y)) {
                ++changed;
                if (firstChangedRow < 0)
                    firstChangedRow = y;
            }
        }
    }
    // Makes sure that something was tinted at all. The limit below is two rows of 14 times 1.4,
    // cut to 19 pixels each, less 2 for tolerance: the first change must lie below row 36.
    EXPECT_GT(changed, 100);
    // The heading's row (the first two rows of text) is untouched.
    EXPECT_GT(firstChangedRow, 2 * int(14 * 1.4) - 2);
}

} // namespace
} // namespace mirt::editor_tools
