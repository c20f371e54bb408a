/*
 * Tests the style sheet and head markup that give a preview its font, and the lookup that serves
 * the font files behind them. The first tests build text from family and file names alone and
 * compare it with the CSS or HTML expected. The later ones set up a temporary root folder and
 * follow a font id through the resolver to its sheet, or a requested name to a path inside the
 * fonts folder.
 */
#include "fonts/font_manifest_service.h"
#include "fonts/font_paths.h"
#include "fonts/preview_font_css.h"
#include "fonts/preview_font_resolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirt::fonts;

TEST(PreviewFontCss, WritesRegularAndBoldRulesAndTheFamilyStack)
{
    FontVariantFiles files;
    files.regular = "Foo-Regular.ttf";
    files.bold = "Foo-Bold.ttf";
    const QString sheet = PreviewFontCss::buildStyleSheet(QStringList{"Foo", " ", "Foo Alt"},
                                                          std::nullopt, files);
    // A template: %1 takes the variant in the file name and %2 the weight. The single bold file
    // yields two rules, for 500 and 700, after the regular one.
    const QString rule = QStringLiteral("@font-face {\n"
                                        "  font-family: \"Foo\";\n"
                                        "  font-display: swap;\n"
                                        "  src: url(\"vesko://user-fonts/Foo-%1.ttf\") format(\"truetype\");\n"
                                        "  font-weight: %2;\n"
                                        "  font-style: normal;\n"
                                        "}\n\n");
    // The blank family from the list leaves no trace in the stack, and the generic families close
    // it.
    EXPECT_EQ(sheet, rule.arg("Regular", "400") + rule.arg("Bold", "500") + rule.arg("Bold", "700") +
                         ":root {\n  --vesko-preview-font-family: \"Foo\", \"Foo Alt\", system-ui, "
                         "sans-serif;\n}\n");
    EXPECT_EQ(PreviewFontCss::buildStyleSheet(std::nullopt, std::nullopt, std::nullopt),
              ":root {\n  --vesko-preview-font-family: system-ui, sans-serif;\n}\n");
}

TEST(PreviewFontCss, EscapesNamesAndEncodesAddresses)
{
    // Quotes and backslashes get a backslash in front. In the next check the line break becomes \a
    // and a space; the space ends the escape, because CSS would otherwise read \ab as one hex
    // number.
    EXPECT_EQ(PreviewFontCss::fontFamilyCssValue(QStringList{"A\"b\\c"}),
              "\"A\\\"b\\\\c\", system-ui, sans-serif");
    // A line break cannot end the quoted name.
    EXPECT_EQ(PreviewFontCss::escapeFamily("a\nb"), "a\\a b");
    EXPECT_EQ(PreviewFontCss::userFontUrl("Foo Bold.otf"), "vesko://user-fonts/Foo%20Bold.otf");
    EXPECT_EQ(PreviewFontCss::userFontUrl("a(b)!*'~.ttf"), "vesko://user-fonts/a(b)!*'~.ttf");
    // Percent-encoding works on UTF-8 bytes, so this one character becomes three escapes.
    EXPECT_EQ(PreviewFontCss::userFontUrl("字.ttf"), "vesko://user-fonts/%E5%AD%97.ttf");

    FontVariantFiles woff;
    woff.regular = "Foo.woff2";
    const QString sheet = PreviewFontCss::buildStyleSheet(QStringList{"x</style><b>"}, std::nullopt, woff);
    EXPECT_TRUE(sheet.contains("format(\"woff2\")"));
    const QString head = PreviewFontCss::buildHeadHtml(sheet, std::nullopt, woff);
    EXPECT_TRUE(head.startsWith("<link rel=\"preload\" href=\"vesko://user-fonts/Foo.woff2\" as=\"font\" "
                                "type=\"font/woff2\" crossorigin>\n<style id=\"vesko-preview-font\">\n"));
    EXPECT_EQ(head.count("</style>"), 1);
    // HTML matches end tags without regard to case and allows white space before the closing
    // bracket, so guarding against one spelling is not enough. The < of a family name is therefore
    // written as the CSS escape \3c.
    for (const char* name : {"x</STYLE><b>", "x</style ><img>", "x<!--", "x</sTyLe\t>"}) {
        const QString other = PreviewFontCss::buildHeadHtml(
            PreviewFontCss::buildStyleSheet(QStringList{QString::fromUtf8(name)}, std::nullopt, woff),
            std::nullopt, woff);
        const QString text = other.section(QStringLiteral("<style id=\"vesko-preview-font\">"), 1);
        EXPECT_EQ(text.count(QLatin1Char('<')), 1) << name; // only the element's own end tag
        EXPECT_TRUE(text.contains(QStringLiteral("x\\3c "))) << name;
    }
    EXPECT_TRUE(head.endsWith("}\n</style>\n"));
    // A blank sheet gives no markup at all, not even the preload link, although a font file is
    // passed.
    EXPECT_EQ(PreviewFontCss::buildHeadHtml("  ", std::nullopt, woff), QString());
}

TEST(PreviewFontCss, ACollectionWithoutItsFacePointsAtTheCollection)
{
    QTemporaryDir root;
    FontVariantFiles files;
    files.regular = "Foo.ttc";
    InstalledFontEntry entry;
    entry.displayName = "Foo";
    entry.files = files;
    entry.families.insertOrAssign("Foo Sans", QStringList{"en"});
    FontManifestService().write(root.path(), FontManifest{{{"foo", entry}}});
    QDir().mkpath(FontPaths::userFontsDir(root.path()));
    QFile collection(FontPaths::userFontsDir(root.path()) + "/Foo.ttc");
    ASSERT_TRUE(collection.open(QIODevice::WriteOnly));
    collection.write("not a collection");
    collection.close();

    // No face can be cut from this file's content, so the sheet names the .ttc itself and leaves
    // out the format hint. The family comes from the manifest entry.
    const PreviewFontCssPayload payload = PreviewFontResolver::resolvePayload(root.path(), "foo");
    EXPECT_EQ(payload.webFaceFiles, std::nullopt);
    EXPECT_TRUE(payload.styleSheet.contains("src: url(\"vesko://user-fonts/Foo.ttc\");\n"));
    EXPECT_TRUE(payload.styleSheet.contains("\"Foo Sans\", system-ui"));

    // A face cut earlier is used as it is.
    const QString face = PreviewFontResolver::webFaceFileName("foo", "Foo Sans", "regular");
    // Id, family and variant are joined by double underscores, and the space within the family
    // becomes a single one.
    EXPECT_EQ(face, "foo__Foo_Sans__regular.otf");
    QDir().mkpath(FontPaths::webFontFacesDir(root.path()));
    QFile cut(FontPaths::webFontFacesDir(root.path()) + "/" + face);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // An empty file is enough: the resolver goes by its presence under the expected name and does
    // not look into it.
    cut.close();
    const PreviewFontCssPayload cached = PreviewFontResolver::resolvePayload(root.path(), "foo");
    EXPECT_TRUE(cached.styleSheet.contains("vesko://web-font-faces/foo__Foo_Sans__regular.otf\") "
                                           "format(\"opentype\")"));
    EXPECT_TRUE(PreviewFontResolver::buildHeadPiece(root.path(), "foo")
                    .contains("href=\"vesko://web-font-faces/foo__Foo_Sans__regular.otf\" as=\"font\" "
                              "type=\"font/otf\""));
    // An id that the manifest does not hold still gets a sheet, with the family stack but no font
    // rule.
    EXPECT_TRUE(PreviewFontResolver::resolvePayload(root.path(), "gone").styleSheet.startsWith(":root"));
}

TEST(PreviewFontCss, GuardsServeOnlyFilesOfTheirFolder)
{
    QTemporaryDir root;
    const QString fonts = QDir(FontPaths::userFontsDir(root.path())).absolutePath();
    QDir().mkpath(fonts);
    // Escapes count as the characters they stand for, so an encoded slash or backslash is refused
    // like a plain one. A name with nothing in it, or only a slash, is refused too.
    for (const char* refused : {"..%2Fmanifest.json", "a%2Fb.ttf", "%5C", "", "/"}) {
        EXPECT_EQ(PreviewFontResolver::resolveUserFontFile(root.path(), refused), std::nullopt) << refused;
    }
    // One leading slash is dropped. The file need not exist: nothing has been written to the
    // folder yet.
    EXPECT_EQ(PreviewFontResolver::resolveUserFontFile(root.path(), "/Foo-Regular.ttf"),
              fonts + "/Foo-Regular.ttf");
    EXPECT_EQ(PreviewFontResolver::resolveUserFontFile(root.path(), "Foo%20Bold.otf"),
              fonts + "/Foo Bold.otf");
    // zz is not hexadecimal. A broken escape throws, while a refused name gives an empty result,
    // so callers have to expect both.
    EXPECT_THROW((void)PreviewFontResolver::resolveUserFontFile(root.path(), "a%zz.ttf"),
                 std::invalid_argument);
    // A link that leads out of the folder is not followed.
    ASSERT_TRUE(QFile::link(root.path() + "/outside.ttf", fonts + "/out.ttf") ||
                QFile(root.path() + "/outside.ttf").open(QIODevice::WriteOnly));
    QFile outside(root.path() + "/outside.ttf");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // As a name out.ttf would be accepted; only resolving the link shows that its target lies
    // outside the folder.
    EXPECT_EQ(PreviewFontResolver::resolveUserFontFile(root.path(), "out.ttf"), std::nullopt);
}
