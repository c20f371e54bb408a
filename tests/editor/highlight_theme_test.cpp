// Markdown highlight themes: colour values, entry keys, node-kind names, the merge of a stack of
// kinds and the monospace face when no theme is loaded.

#include "editor/highlight_style.h"
#include "editor/highlight_text_style_parser.h"
#include "editor/markdown_text_format.h"

#include "../yaml_alias_bomb.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

using namespace mirt::editor;
using mirt::core_bridge::MdNodeType;
using mirt::ui_kit::AppBrightness;

namespace {

// The resolver takes a stack of kinds as plain integers. The order is kept, with the outer kind
// first, and the merge depends on it.
QList<int> kinds(std::initializer_list<MdNodeType> list)
{
    QList<int> result;
    for (const MdNodeType kind : list)
        result.append(int(kind));
    return result;
}

// Installs a theme for the test and removes both afterwards.
class HighlightThemeTest : public ::testing::Test {
protected:
    // Themes are static in HighlightStyle, so one left behind would change the results of later
    // tests in the same process.
    void TearDown() override
    {
        HighlightStyle::setTheme(AppBrightness::light, std::nullopt);
        HighlightStyle::setTheme(AppBrightness::dark, std::nullopt);
    }
};

TEST(HighlightColourTest, ColourValues)
{
    // Three hex digits are doubled, so #abc becomes AABBCC with full alpha; eight carry the alpha
    // first. Digits alone are read as a decimal ARGB number: 4278190335 is 0xFF0000FF, an opaque
    // blue, while 123456 is 0x0001E240, whose alpha is 0.
    const struct {
        const char* yaml;
        std::optional<QRgb> colour;
    } cases[] = {
        {"c: '#abc'", 0xFFAABBCC},       {"c: aabbcc", 0xFFAABBCC},
        {"c: \"80aabbcc\"", 0x80AABBCC}, {"c: '#12345'", std::nullopt},
        {"c: 4278190335", 0xFF0000FF},   {"c: 123456", 0x0001E240},
        {"c: '#zzzzzz'", std::nullopt},  {"c: [1]", std::nullopt},
        {"c: ' #FFF '", 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        const auto colour = HighlightTextStyleParser::parseColour(YAML::Load(c.yaml)["c"]);
        // An assertion, since the comparison below reads the expected value and needs both sides
        // to agree that there is one.
        ASSERT_EQ(colour.has_value(), c.colour.has_value()) << c.yaml;
        if (colour)
            EXPECT_EQ(colour->rgba(), *c.colour) << c.yaml;
    }
}

TEST(HighlightColourTest, EntriesAndNames)
{
    // One unusable entry doesn't spoil the rest: the unknown kind, the unknown decoration and the
    // plain scalar for h1 are each left out while their neighbours are read.
    const HighlightTextStyleConfig config = HighlightTextStyleParser::parseFromString(
        u"fontSize: 16\nhighlights:\n"
        "  Inline_Code_Marker: {color: '#010203'}\n"
        "  no_such_kind: {color: '#010203'}\n"
        "  strong: {bold: 'yes', italic: true}\n"
        "  italic: {bold: false}\n"
        "  link: {decoration: ' Line-Through '}\n"
        "  image: {decoration: wavy}\n"
        "  h1: plain\n"
        "  h3: {fontFamily: Serif, fontFamilyFallback: [A, '', B]}\n"_qs);
    EXPECT_EQ(config.fontSize, 16.0);
    // Eight entries minus no_such_kind, image and h1 leave five.
    EXPECT_EQ(config.nodeStyles.size(), 5);
    // Inline_Code_Marker finds inlineCodeMarker, so letter case and underscores don't count in a
    // kind's name.
    ASSERT_TRUE(config.nodeStyles.contains(int(MdNodeType::inlineCodeMarker)));
    const QTextCharFormat strong = config.nodeStyles[int(MdNodeType::strong)].style;
    // The quoted 'yes' isn't taken as a boolean, so no weight is set, yet italic from the same
    // entry still applies.
    EXPECT_FALSE(strong.hasProperty(QTextFormat::FontWeight));
    EXPECT_TRUE(strong.fontItalic());
    // An explicit false sets the weight 400, unlike a missing or unusable value, which leaves the
    // property unset.
    EXPECT_EQ(config.nodeStyles[int(MdNodeType::italic)].style.fontWeight(), 400);
    // The decoration name is matched after trimming and without regard to case.
    EXPECT_TRUE(config.nodeStyles[int(MdNodeType::link)].style.fontStrikeOut());
    EXPECT_FALSE(config.nodeStyles.contains(int(MdNodeType::image)));
    // The main family comes first and the fallbacks follow in order, with the empty name dropped.
    EXPECT_EQ(config.nodeStyles[int(MdNodeType::h3)].style.property(QTextFormat::FontFamilies),
              QVariant(QStringList{u"Serif"_qs, u"A"_qs, u"B"_qs}));
    // Both the document built of nested aliases and a list at the top level surface as
    // std::runtime_error, so a caller has one type to catch.
    EXPECT_THROW((void)HighlightTextStyleParser::parseFromString(QString::fromLatin1(
                     kYamlAliasBomb)),
                 std::runtime_error);
    EXPECT_THROW((void)HighlightTextStyleParser::parseFromString(u"- a\n- b"_qs),
                 std::runtime_error);
    EXPECT_TRUE(HighlightTextStyleParser::parseFromString(QString()).nodeStyles.isEmpty());
}

TEST_F(HighlightThemeTest, AlphaDimsTheInheritedColour)
{
    // headingMarker has an alpha but no colour of its own, so it has to take the colour from the
    // kind around it.
    HighlightStyle::setTheme(AppBrightness::light,
                             HighlightTextStyleParser::parseFromString(
                                 u"highlights:\n  h2: {color: '#102030', bold: true}\n"
                                 "  headingMarker: {alpha: 0.5}\n"_qs));
    HighlightStyle style;
    QTextCharFormat base;
    // Black differs from the h2 colour, which shows whether the marker inherits from the heading
    // or from the base.
    base.setForeground(QColor(Qt::black));
    const QTextCharFormat marker = style.resolveStyleFromTagValues(
        kinds({MdNodeType::h2, MdNodeType::headingMarker}), nullptr, base, AppBrightness::light);
    // rgb() leaves the alpha out, so colour and transparency are checked apart. QColor holds the
    // alpha as an integer, hence the tolerance on the next line.
    EXPECT_EQ(marker.foreground().color().rgb(), QColor(0x10, 0x20, 0x30).rgb());
    EXPECT_NEAR(marker.foreground().color().alphaF(), 0.5, 0.01);
    // The marker sets no weight, so the heading's bold passes through the merge.
    EXPECT_EQ(marker.fontWeight(), 700);
    // Paragraph adds nothing; the dark theme is not loaded, so nothing there contributes.
    EXPECT_EQ(style.resolveStyleFromTagValues(kinds({MdNodeType::paragraph}), nullptr, base,
                                              AppBrightness::light),
              base);
    EXPECT_EQ(style.resolveStyleFromTagValues(kinds({MdNodeType::h2}), nullptr, base,
                                              AppBrightness::dark),
              base);
}

TEST_F(HighlightThemeTest, CacheStaysBounded)
{
    HighlightStyle::setTheme(AppBrightness::light, HighlightTextStyleConfig{});
    HighlightStyle style;
    // The point sizes run from 1 to 600, so each round has a different base format and can't be
    // answered with an earlier result.
    for (int i = 0; i < 600; ++i) {
        QTextCharFormat base;
        base.setFontPointSize(1 + i);
        (void)style.resolveStyleFromTagValues({}, nullptr, base, AppBrightness::light);
        // Checked after each call, not just at the end; one entry above the limit is allowed.
        EXPECT_LE(style.cacheSize(), HighlightStyle::kMaxCacheEntries + 1);
    }
}

TEST_F(HighlightThemeTest, WithoutThemeFilesInlineCodeIsMonospace)
{
    QTemporaryDir root;
    // The folder is empty. Loading from it still installs a light theme, one without styles, so a
    // loaded theme doesn't prove that a file was found.
    HighlightStyle::loadMdStyles(root.path());
    ASSERT_TRUE(HighlightStyle::theme(AppBrightness::light));
    EXPECT_TRUE(HighlightStyle::theme(AppBrightness::light)->nodeStyles.isEmpty());
    HighlightStyle style;
    QTextCharFormat base;
    base.setFontFamilies({u"Noto Sans"_qs, u"Noto Sans CJK SC"_qs});
    const QTextCharFormat code = style.resolveStyleFromTagValues(kinds({MdNodeType::code}), nullptr,
                                                                 base, AppBrightness::light);
    // The monospace face is put in front and the base families stay behind it in order, so
    // characters it lacks can still be drawn.
    EXPECT_EQ(code.property(QTextFormat::FontFamilies),
              QVariant(QStringList{u"Fira Code Markdown"_qs, u"Noto Sans"_qs,
                                   u"Noto Sans CJK SC"_qs}));
    // A heading marker isn't code, so without a theme it gets the base format unchanged.
    const QTextCharFormat heading = style.resolveStyleFromTagValues(
        kinds({MdNodeType::headingMarker}), nullptr, base, AppBrightness::light);
    EXPECT_EQ(heading, base);
}

TEST_F(HighlightThemeTest, LoadsTheShippedThemes)
{
    QTemporaryDir root;
    // QFile::copy doesn't create folders, so the one the loader reads from has to exist first.
    QDir(root.path()).mkpath(u"cache/markdown-theme"_qs);
    for (const auto* name : {"atom-one-light.yaml", "atom-one-dark.yaml"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESKO_SHELL_ASSETS_DIR "/markdown-theme/") +
                                    QLatin1String(name),
                                root.path() + u"/cache/markdown-theme/"_qs + QLatin1String(name)));
    }
    // The files are read here, so the copies must be complete by now.
    HighlightStyle::loadMdStyles(root.path());
    for (const auto brightness : {AppBrightness::light, AppBrightness::dark}) {
        ASSERT_TRUE(HighlightStyle::theme(brightness));
        // A style for h1 is the sign that a file was read, since a theme can be present without
        // any styles.
        EXPECT_TRUE(HighlightStyle::theme(brightness)->nodeStyles.contains(int(MdNodeType::h1)));
    }
}

} // namespace
