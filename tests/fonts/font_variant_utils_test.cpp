/*
 * Checks the sorting of font file names into regular, bold, italic and bold italic, working on
 * names alone. Picking fills the slots from a list, reconciling adds missing faces of the same
 * font id from a folder, and falling back repeats a present face in an empty slot. List order
 * matters, as a slot may go to the first comer until a better name turns up.
 */
#include "fonts/font_variant_utils.h"

#include <gtest/gtest.h>

using namespace mirt::fonts;

namespace {

FontVariantFiles faces(const char* regular, const char* bold = nullptr,
                       const char* italic = nullptr, const char* boldItalic = nullptr)
{
    // A null pointer becomes "no such face", which is not the same as a face with an empty name.
    auto optional = [](const char* name) {
        return name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt;
    };
    return {QString::fromUtf8(regular), optional(bold), optional(italic), optional(boldItalic)};
}

} // namespace

TEST(FontVariantUtils, PickVariantFilesTable)
{
    struct Case {
        const char* what;
        QStringList names;
        std::optional<FontVariantFiles> expected;
    };
    const std::vector<Case> cases = {
        {"a full family",
         {"Foo-Light.ttf", "Foo-Regular.ttf", "Foo-Medium.ttf", "Foo-Bold.ttf", "Foo-Italic.ttf",
          "Foo-BoldItalic.ttf", "Foo-Regular.woff2"},
         faces("Foo-Regular.ttf", "Foo-Bold.ttf", "Foo-Italic.ttf", "Foo-BoldItalic.ttf")},
        {"medium alone keeps the bold slot", {"Foo-Regular.ttf", "Foo-Medium.ttf"},
         faces("Foo-Regular.ttf", "Foo-Medium.ttf")},
        {"a real bold replaces an alias", {"Foo-R.ttf", "Foo-SemiBold.ttf", "Foo-ExtraBold.ttf"},
         faces("Foo-R.ttf", "Foo-ExtraBold.ttf")},
        {"medium italic is italic, semibold italic bold italic",
         {"Foo.ttf", "Foo-MediumItalic.ttf", "Foo-SemiBoldItalic.ttf"},
         faces("Foo.ttf", nullptr, "Foo-MediumItalic.ttf", "Foo-SemiBoldItalic.ttf")},
        {"a bold family has no regular", {"FooBold-Regular.ttf", "FooBold-Italic.ttf"},
         std::nullopt},
        {"a licence listed first takes the regular slot", {"OFL.txt", "Foo-Light.ttf"},
         faces("OFL.txt")},
        {"a later regular name replaces the licence", {"OFL.txt", "Foo-Regular.ttf"},
         faces("Foo-Regular.ttf")},
        {"only web fonts", {"Foo-Regular.woff", "Foo-Regular.WOFF2"}, std::nullopt},
        {"no names", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontVariantUtils::pickVariantFiles(c.names), c.expected) << c.what;
    }
}

TEST(FontVariantUtils, NamesAndFallbacks)
{
    EXPECT_EQ(FontVariantUtils::fontIdFromFileName("Foo-Bold.ttf"), "Foo");
    EXPECT_EQ(FontVariantUtils::fontIdFromFileName("Foo.ttf"), "Foo.ttf");
    // Cutting the suffix would leave an empty id, so the whole name is kept.
    EXPECT_EQ(FontVariantUtils::fontIdFromFileName("-Bold.ttf"), "-Bold.ttf");
    // Bold falls back to regular. Bold italic takes the italic here, and the bold in the next
    // check, where no italic is given.
    EXPECT_EQ(FontVariantUtils::resolveFallback(faces("R.ttf", nullptr, "I.ttf")),
              faces("R.ttf", "R.ttf", "I.ttf", "I.ttf"));
    EXPECT_EQ(FontVariantUtils::resolveFallback(faces("R.ttf", "B.ttf")),
              faces("R.ttf", "B.ttf", "R.ttf", "B.ttf"));
    const QStringList folder = {"Foo-Regular.ttf", "Foo-Bold.ttf", "Bar-Italic.ttf"};
    // Only empty slots are filled: Mine.ttf stays although the folder has Foo-Regular.ttf, and
    // Bar-Italic.ttf belongs to another id.
    EXPECT_EQ(FontVariantUtils::reconcileMissingVariants(faces("Mine.ttf"), folder, "Foo"),
              faces("Mine.ttf", "Foo-Bold.ttf"));
    EXPECT_EQ(FontVariantUtils::reconcileMissingVariants(faces("Mine.ttf"), folder, "Baz"),
              faces("Mine.ttf"));
    // The second argument admits web fonts, so "x.woff2" passes here while "x.woff" fails below
    // with false.
    for (const char* name : {"Foo.TTF", "a.otc", "x.woff2"}) {
        EXPECT_TRUE(FontVariantUtils::isFontFileName(name, true)) << name;
    }
    // Both a stem and a known extension are needed: ".ttf" lacks the first, "Foo." the second.
    for (const char* name : {".ttf", "Foo.", "Foo", "OFL.txt"}) {
        EXPECT_FALSE(FontVariantUtils::isFontFileName(name, true)) << name;
    }
    EXPECT_FALSE(FontVariantUtils::isFontFileName("x.woff", false));
}
