/*
 * Checks how a font's shown name, primary family and face files are chosen from catalogue and
 * manifest data. The inputs are small maps kept in document order, since several expectations turn
 * on which entry comes first. Tags match whatever their case and whether they use "_" or "-", and
 * blank values count as absent.
 */
#include "fonts/installed_font_entry.h"
#include "fonts/manifest_font_family_pick.h"
#include "fonts/manifest_font_files_resolve.h"
#include "fonts/remote_font_display_name.h"
#include "fonts/remote_font_index.h"

#include <gtest/gtest.h>

using namespace mirt::fonts;

TEST(RemoteFontDisplayName, PicksByLocaleThenLanguageThenEnglish)
{
    // "zh_CN" and "ZH-cn" are the same tag once case and separator are levelled, so the earlier
    // entry wins. The "de" name is blank and must be passed over, not shown.
    const FontOrderedMap<QString> names{{"zh_CN", " N1 "}, {"en", "N2"}, {"ZH-cn", "ignored"}, {"de", "  "}};
    struct Case {
        const char* tag;
        const char* expected;
    };
    // "zh-tw" gets the English name: the language step looks for a plain "zh" key, and "zh_CN"
    // does not stand in for it.
    for (const Case c : {Case{"zh-cn", "N1"}, Case{" ZH_cn ", "N1"}, Case{"zh-tw", "N2"}, Case{"fr", "N2"},
                         Case{"", "N2"}, Case{"de", "N2"}}) {
        EXPECT_EQ(RemoteFontDisplayName::pick(names, "Plain", c.tag), c.expected) << c.tag;
    }
    EXPECT_EQ(RemoteFontDisplayName::pick({}, "Plain", "zh-cn"), "Plain");
    EXPECT_EQ(RemoteFontDisplayName::pick({{"fr", "Fr"}}, "Plain", "de"), "Plain");
    EXPECT_EQ(RemoteFontDisplayName::pick({{"zh", "Zh"}}, "Plain", "zh-hk"), "Zh");
}

TEST(RemoteFontDisplayName, LabelsShowTheIdOnlyWhenItDiffers)
{
    EXPECT_EQ(RemoteFontDisplayName::label("Noto Sans", "noto-sans"), (RemoteFontLabel{"Noto Sans", "noto-sans"}));
    EXPECT_EQ(RemoteFontDisplayName::label("", "noto-sans"), (RemoteFontLabel{"noto-sans", std::nullopt}));
    EXPECT_EQ(RemoteFontDisplayName::label(" noto-sans ", "noto-sans"), (RemoteFontLabel{"noto-sans", std::nullopt}));
    EXPECT_EQ(RemoteFontDisplayName::label("Name", " "), (RemoteFontLabel{"Name", std::nullopt}));
}

TEST(RemoteFontDisplayName, InstalledFontsPreferTheCatalogueName)
{
    InstalledFontEntry entry;
    entry.displayName = "Local";
    entry.names = {{"en", "Local En"}};
    RemoteFontIndex catalogue;
    EXPECT_EQ(RemoteFontDisplayName::forInstalled(entry, "f", catalogue, "en").title, "Local En");
    RemoteFontIndexItem item;
    item.id = "f";
    item.name = "Remote";
    catalogue.items.append(item);
    // The item has no names map, yet its plain name "Remote" beats the entry's own "Local En". The
    // id is shown because "f" differs from the title.
    EXPECT_EQ(RemoteFontDisplayName::forInstalled(entry, "f", catalogue, "en"), (RemoteFontLabel{"Remote", "f"}));
}

TEST(RemoteFontDisplayName, LocaleTagsFromLocales)
{
    EXPECT_EQ(RemoteFontDisplayName::localeBcp47From(QLocale(QLocale::Chinese, QLocale::China)), "zh-cn");
    EXPECT_EQ(RemoteFontDisplayName::localeBcp47From(QLocale(QLocale::English, QLocale::UnitedStates)), "en-us");
}

TEST(ManifestFontFamilyPick, PrimaryFamilyAndStack)
{
    const FontOrderedMap<QStringList> families{{"A", {"en"}}, {"B", {"zh-CN", "zh"}}, {" ", {"fr"}}};
    // No tag equals "zh-hk", so its language part "zh" finds B.
    EXPECT_EQ(ManifestFontFamilyPick::pickPrimary(families, "zh-hk"), "B");
    EXPECT_EQ(ManifestFontFamilyPick::pickPrimary(families, "zh_CN"), "B");
    EXPECT_EQ(ManifestFontFamilyPick::pickPrimary(families, "de"), "A");
    // With no match the first family wins, even one with an empty tag list.
    EXPECT_EQ(ManifestFontFamilyPick::pickPrimary({{"C", {}}, {"D", {"ja"}}}, "de"), "C");
    // A bare language also matches a regional tag, so "zh" reaches D through "zh-TW".
    EXPECT_EQ(ManifestFontFamilyPick::pickPrimary({{"C", {}}, {"D", {"zh-TW"}}}, "zh"), "D");
    EXPECT_EQ(ManifestFontFamilyPick::pickPrimary({}, "en"), std::nullopt);
    // The matching family leads and the other follows as a fallback; the blank family name is
    // dropped.
    EXPECT_EQ(ManifestFontFamilyPick::cssFamilyStack(families, "zh-hk"), (QStringList{"B", "A"}));
    EXPECT_TRUE(ManifestFontFamilyPick::cssFamilyStack({}, "zh").isEmpty());
}

TEST(ManifestFontFilesResolve, ResolvesFamiliesAndWebFiles)
{
    InstalledFontEntry entry;
    entry.files = {"Own.ttf", {}, {}, {}};
    entry.filesByFamily = {{"Fam", {"Fam.ttc", {}, {}, {}}}};
    entry.webFilesByFamily = {{"Fam", {"Fam.woff2", {}, {}, {}}}, {"Other", {"Fam.woff2", {}, {}, {}}}};
    EXPECT_EQ(ManifestFontFilesResolve::resolve(" ", entry).regular, "Own.ttf");
    EXPECT_EQ(ManifestFontFilesResolve::resolve("Unknown", entry).regular, "Own.ttf");
    EXPECT_EQ(ManifestFontFilesResolve::resolve(" Fam ", entry).regular, "Fam.ttc");
    EXPECT_EQ(ManifestFontFilesResolve::resolveForWebPreview("Fam", entry).regular, "Fam.woff2");
    EXPECT_EQ(ManifestFontFilesResolve::resolveForWebPreview("", entry).regular, "Own.ttf");
    EXPECT_TRUE(ManifestFontFilesResolve::isCollectionFiles({"a.ttf", {}, QStringLiteral(" b.OTC "), {}}));
    EXPECT_FALSE(ManifestFontFilesResolve::isCollectionFiles({"a.ttf", {}, {}, {}}));
    // Both families name Fam.woff2, and the list holds it once.
    EXPECT_EQ(ManifestFontFilesResolve::allWebDeclaredFileNames(entry), (QStringList{"Fam.woff2"}));
    struct Case {
        const char* name;
        bool web;
    };
    // A web name needs a stem as well as the extension: ".woff" and the bare "woff2" both fail,
    // while surrounding blanks and letter case do not matter.
    for (const Case c : {Case{".woff", false}, Case{"a.", false}, Case{" a.WOFF2 ", true}, Case{"a.woff", true},
                         Case{"a.ttf", false}, Case{"woff2", false}}) {
        EXPECT_EQ(ManifestFontFilesResolve::isWebFontFileName(c.name), c.web) << c.name;
    }
}
