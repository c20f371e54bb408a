// The PDF export settings: stored form and its damage, geometry rules, the custom page check
// and the render options sent to the core.

#include "platform/in_memory_preferences_store.h"
#include "preview/pdf_export_settings.h"
#include "preview/pdf_export_settings_notifier.h"
#include "preview/pdf_export_settings_repository.h"

#include <gtest/gtest.h>

using mirt::platform::InMemoryPreferencesStore;
using mirt::preview::PdfExportPagePreset;
using mirt::preview::PdfExportSettings;
using mirt::preview::PdfExportSettingsChanges;
using mirt::preview::PdfExportSettingsNotifier;
using mirt::preview::PdfExportSettingsRepository;
using Json = nlohmann::ordered_json;

namespace {

// The PDF settings are one member, pdf_export, of the JSON document under this key. Other members
// such as deploy sit beside it, so the tests write and read the document as a whole.
const QString kKey = QString::fromLatin1(PdfExportSettingsRepository::kPreferenceKey);

// Starts from the defaults, so what is not passed keeps its default. A given margin also turns off
// following the page; otherwise the number would be dropped in favour of the margin worked out
// from the page size.
PdfExportSettings custom(std::optional<int> width, std::optional<int> height,
                         std::optional<int> margin = std::nullopt)
{
    PdfExportSettingsChanges c;
    c.pagePreset = PdfExportPagePreset::custom;
    c.pageWidthMm = width;
    c.pageHeightMm = height;
    if (margin) {
        c.marginMm = margin;
        c.marginFollowPage = false;
    }
    return PdfExportSettings::defaults().copyWith(c);
}

// The text becomes the whole stored document, not just the pdf_export member, so a caller can pass
// text that is not JSON at all.
PdfExportSettings loadFrom(const char* document)
{
    InMemoryPreferencesStore store;
    store.setString(kKey, QString::fromUtf8(document));
    return PdfExportSettingsRepository::load(store);
}

} // namespace

// Loading must not throw, whatever is stored. A missing key, blank text, a root that is no object,
// broken JSON, an absent or mistyped pdf_export and a member of the wrong type all end in the
// defaults.
TEST(PdfExportSettingsTest, LoadFallsBackToDefaultsOnAnyDamage)
{
    InMemoryPreferencesStore empty;
    EXPECT_EQ(PdfExportSettingsRepository::load(empty), PdfExportSettings::defaults());
    for (const char* document : {"", "  ", "[]", "42", "{", R"({"deploy":{"a":1}})",
                                 R"({"pdf_export":[]})", R"({"pdf_export":{"page_preset":3}})",
                                 R"({"pdf_export":{"page_footer":"yes"}})"}) {
        EXPECT_EQ(loadFrom(document), PdfExportSettings::defaults()) << document;
    }
}

// Here fromJson gets the inner object directly. 150.9 is cut to 150 and the text "150" is read as
// a number, while "wide" and true give no width. An unknown preset becomes A4, and "Custom" with a
// capital counts as unknown. The width is kept even when the preset is A4.
TEST(PdfExportSettingsTest, StoredValuesAreReadLeniently)
{
    struct Case {
        const char* member;
        PdfExportPagePreset preset;
        std::optional<int> width;
    };
    const Case cases[] = {
        {R"({"page_preset":"A4"})", PdfExportPagePreset::a4, std::nullopt},
        {R"({"page_preset":"letter"})", PdfExportPagePreset::a4, std::nullopt},
        {R"({"page_preset":null})", PdfExportPagePreset::a4, std::nullopt},
        {R"({"page_preset":"Custom"})", PdfExportPagePreset::a4, std::nullopt},
        {R"({"page_preset":"phone_portrait"})", PdfExportPagePreset::phonePortrait, std::nullopt},
        {R"({"page_preset":"phonePortrait"})", PdfExportPagePreset::phonePortrait, std::nullopt},
        {R"({"page_preset":"custom","page_width_mm":150.9})", PdfExportPagePreset::custom, 150},
        {R"({"page_width_mm":"150"})", PdfExportPagePreset::a4, 150},
        {R"({"page_width_mm":"wide"})", PdfExportPagePreset::a4, std::nullopt},
        {R"({"page_width_mm":true})", PdfExportPagePreset::a4, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto s = PdfExportSettings::fromJson(Json::parse(c.member));
        EXPECT_EQ(s.pagePreset(), c.preset) << c.member;
        EXPECT_EQ(s.pageWidthMm(), c.width) << c.member;
    }
}

// Saving replaces one member and must carry the others through unchanged, including nested values
// and nulls.
TEST(PdfExportSettingsTest, SaveKeepsOtherMembersAndRefusesDamagedDocuments)
{
    InMemoryPreferencesStore store;
    store.setString(kKey, QStringLiteral(R"({"deploy":{"z":1,"a":[true,null]},"x":2})"));
    PdfExportSettingsRepository::save(store, custom(100, 200, 12));
    // The text comparison works because ordered_json keeps members in insertion order: deploy and
    // x stay in front and pdf_export is added at the end. A change in the order toJson writes its
    // members breaks it too.
    const Json saved = Json::parse(store.getString(kKey)->toStdString());
    EXPECT_EQ(saved.dump(),
              R"({"deploy":{"z":1,"a":[true,null]},"x":2,"pdf_export":{"page_preset":"custom",)"
              R"("page_width_mm":100,"page_height_mm":200,"margin_mm":12,"margin_follow_page":false,)"
              R"("heading_numbering":true,"page_footer":false,"code_line_numbers":true}})");
    EXPECT_EQ(PdfExportSettingsRepository::load(store), custom(100, 200, 12));

    // Documents that parse but are not objects do not make save throw, unlike the broken text
    // below.
    for (const char* other : {"[]", "42"}) {
        store.setString(kKey, QString::fromLatin1(other));
        PdfExportSettingsRepository::save(store, PdfExportSettings::defaults());
        EXPECT_EQ(Json::parse(store.getString(kKey)->toStdString()).size(), 1u);
    }

    // Text that cannot be parsed may still hold other features' data, so save throws and leaves it
    // exactly as it was instead of writing a fresh document over it.
    store.setString(kKey, QStringLiteral("{"));
    EXPECT_ANY_THROW(PdfExportSettingsRepository::save(store, PdfExportSettings::defaults()));
    EXPECT_EQ(store.getString(kKey), QStringLiteral("{"));

    // The notifier starts with the defaults because the stored text is damaged. When its save
    // throws, the settings in memory must stay as they were, or the screens would show values that
    // were not stored.
    PdfExportSettingsNotifier notifier(store);
    EXPECT_ANY_THROW(notifier.save(custom(100, 200)));
    EXPECT_EQ(notifier.settings(), PdfExportSettings::defaults());
}

// The 12 is set while the margin still follows the page, so it has no effect. It is stored as null
// and left out of the core options.
TEST(PdfExportSettingsTest, MarginFollowingThePageIsStoredAsNull)
{
    PdfExportSettingsChanges c;
    c.marginMm = 12;
    const auto s = PdfExportSettings::defaults().copyWith(c);
    EXPECT_TRUE(s.toJson()["margin_mm"].is_null());
    EXPECT_FALSE(s.toBridgeOptions(std::nullopt, std::nullopt).marginMm.has_value());
}

TEST(PdfExportSettingsTest, GeometryAndMargins)
{
    struct Case {
        PdfExportSettings settings;
        int width, height, margin;
    };
    PdfExportSettingsChanges phone, a5;
    phone.pagePreset = PdfExportPagePreset::phonePortrait;
    a5.pagePreset = PdfExportPagePreset::a5;
    // A leftover custom width must not change a named preset: A5 stays 148 by 210.
    a5.pageWidthMm = 300;
    // The following margins fit a tenth of the width, rounded and held to 8 to 25: 108 gives 10.8,
    // so 11, and 415 gives 41.5, so 25. Fixed margins have the same limits, so 40 becomes 25 and 2
    // becomes 8. Custom without a size falls back to A4.
    const Case cases[] = {
        {PdfExportSettings::defaults(), 210, 297, 21},
        {PdfExportSettings::defaults().copyWith(phone), 108, 192, 11},
        {PdfExportSettings::defaults().copyWith(a5), 148, 210, 15},
        {custom(std::nullopt, std::nullopt), 210, 297, 21},
        {custom(80, 200), 80, 200, 8},
        {custom(415, 500), 415, 500, 25},
        {custom(200, 200, 40), 200, 200, 25},
        {custom(200, 200, 2), 200, 200, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.settings.effectivePageWidthMm(), c.width);
        EXPECT_EQ(c.settings.effectivePageHeightMm(), c.height);
        EXPECT_EQ(c.settings.resolvedMarginMm(), c.margin);
    }
}

TEST(PdfExportSettingsTest, CustomPageCheck)
{
    struct Case {
        PdfExportSettings settings;
        std::optional<QString> problem;
    };
    const auto code = [](const char* text) { return std::optional<QString>(QString::fromLatin1(text)); };
    // Pairs on either side of each limit. Sides start at 80 and end at 420. Height over width may
    // be 0.5 but not 0.495, and 3.09 but not 3.1. The width left between the margins must reach
    // 48: 97 - 2 * 25 = 47 is refused, 98 - 2 * 25 = 48 passes.
    const Case cases[] = {
        {PdfExportSettings::defaults(), std::nullopt},
        {custom(std::nullopt, 200), code("custom_page_size_required")},
        {custom(100, 79), code("custom_page_out_of_range")},
        {custom(421, 200), code("custom_page_out_of_range")},
        {custom(200, 99), code("custom_page_bad_aspect")},
        {custom(200, 100), std::nullopt},
        {custom(100, 309), std::nullopt},
        {custom(100, 310), code("custom_page_bad_aspect")},
        {custom(300, 100), code("custom_page_bad_aspect")},
        {custom(97, 200, 25), code("custom_page_content_too_narrow")},
        {custom(98, 200, 25), std::nullopt},
        {custom(80, 80, 25), code("custom_page_content_too_narrow")},
        {custom(80, 80), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.settings.validateCustomPage(), c.problem)
            << c.settings.effectivePageWidthMm() << " x " << c.settings.effectivePageHeightMm();
    }
}

TEST(PdfExportSettingsTest, BridgeOptions)
{
    PdfExportSettingsChanges a5;
    a5.pagePreset = PdfExportPagePreset::a5;
    a5.pageWidthMm = 300;
    a5.marginMm = 30;
    a5.marginFollowPage = false;
    const auto options = PdfExportSettings::defaults().copyWith(a5).toBridgeOptions(
        QStringLiteral("zh-CN"), QStringLiteral("lxgw"));
    EXPECT_EQ(options.pagePreset, mirt::core_bridge::PagePresetBridge::a5);
    EXPECT_FALSE(options.pageWidthMm.has_value());
    EXPECT_EQ(options.marginMm, std::optional<uint16_t>(25));
    EXPECT_EQ(options.language, QStringLiteral("zh-CN"));
    EXPECT_EQ(options.previewFont, QStringLiteral("lxgw"));
    EXPECT_TRUE(options.extraTexts->empty());
    EXPECT_TRUE(options.extraSwitch1 && options.extraSwitch2);
    EXPECT_EQ(options.brand, QStringLiteral("vesko"));

    // The fallback to A4 measures is not sent: the core gets the custom preset with both sides
    // absent.
    const auto noSize = custom(std::nullopt, std::nullopt).toBridgeOptions(std::nullopt, std::nullopt);
    EXPECT_EQ(noSize.pagePreset, mirt::core_bridge::PagePresetBridge::custom);
    EXPECT_FALSE(noSize.pageWidthMm.has_value());
    EXPECT_FALSE(noSize.pageHeightMm.has_value());
    // Building the options does not check the page. A 5 by 5 page passes through here with its
    // margin raised to 8, so validateCustomPage has to be called separately.
    EXPECT_EQ(custom(5, 5, 5).toBridgeOptions(std::nullopt, std::nullopt).marginMm,
              std::optional<uint16_t>(8));
}

// When a change carries both a value and its clear flag, the flag wins, so the width ends up
// absent, not 150. Untouched members keep their values, and an empty change gives an equal copy.
TEST(PdfExportSettingsTest, CopyWithClearFlagsWin)
{
    const auto s = custom(100, 200, 12);
    PdfExportSettingsChanges c;
    c.pageWidthMm = 150;
    c.clearPageWidthMm = true;
    c.clearMarginMm = true;
    const auto copy = s.copyWith(c);
    EXPECT_FALSE(copy.pageWidthMm().has_value());
    EXPECT_EQ(copy.pageHeightMm(), 200);
    EXPECT_FALSE(copy.marginMm().has_value());
    EXPECT_EQ(s.copyWith({}), s);
}
