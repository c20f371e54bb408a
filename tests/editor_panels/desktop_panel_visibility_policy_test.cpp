/*
 * Checks the width budget that decides which side panels of the desktop editor sit inline. Each
 * test builds a layout by hand, passes it with a container width to the policy's static functions
 * and compares the returned flags and widths, so no widget is created and no state passes between
 * tests. The tables share one sum: 670 is kept back, then properties need 200, navigation 180 and
 * preview 280 of the rest. Opening a panel must also pass a stricter sum that keeps 550 for the
 * editor.
 */
#include "editor/desktop_panel_visibility_policy.h"

#include <gtest/gtest.h>

namespace mirt::editor {
namespace {

using Policy = DesktopPanelVisibilityPolicy;

// Sets only the three open flags, so the stored widths keep the layout's defaults; the 220
// expected for properties below comes from there.
DesktopPanelLayout openPanels(bool navigation, bool properties, bool preview)
{
    DesktopPanelLayout layout;
    layout.isNavigationOpen = navigation;
    layout.isPropertiesOpen = properties;
    layout.isPreviewOpen = preview;
    return layout;
}

struct ResolveCase {
    const char* name;
    DesktopPanelLayout layout;
    double width;
    // Filled by position: navigation, properties and preview inline, then the properties and
    // preview widths. An empty {} therefore means nothing inline and both widths 0.
    DesktopLayoutResolution expected;
};

// Each minimum is taken from the rest in turn. At 1049 the rest is 379: properties leave 179, one
// short of navigation's 180. At 1100 the rest is 430, and 200 and 180 leave only 50 for the
// preview. At 1330 the 660 covers all three exactly.
TEST(DesktopPanelVisibilityPolicyTest, ResolveGrantsPropertiesNavigationPreviewInThatOrder)
{
    const DesktopPanelLayout all = openPanels(true, true, true);
    const ResolveCase cases[] = {
        {"zero width", all, 0, {}},
        {"below the base", all, 669, {}},
        {"exactly the base", all, 670, {}},
        {"properties alone, one short", openPanels(false, true, false), 869, {}},
        {"properties alone", openPanels(false, true, false), 870, {false, true, false, 220, 0}},
        {"navigation alone, one short", openPanels(true, false, false), 849, {}},
        {"navigation alone", openPanels(true, false, false), 850, {true, false, false, 0, 0}},
        {"preview alone, one short", openPanels(false, false, true), 949, {}},
        {"preview alone gets the room left", openPanels(false, false, true), 950,
         {false, false, true, 0, 280}},
        {"all three one short", all, 1329, {true, true, false, 220, 0}},
        {"all three, preview at its minimum", all, 1330, {true, true, true, 220, 280}},
        {"1049: navigation misses by one", all, 1049, {false, true, false, 220, 0}},
        {"1100: preview has no room", all, 1100, {true, true, false, 220, 0}},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopLayoutResolution r = Policy::resolve(c.layout, c.width);
        EXPECT_EQ(r.navigationInline, c.expected.navigationInline);
        EXPECT_EQ(r.propertiesInline, c.expected.propertiesInline);
        EXPECT_EQ(r.previewInline, c.expected.previewInline);
        EXPECT_DOUBLE_EQ(r.propertiesWidth, c.expected.propertiesWidth);
        EXPECT_DOUBLE_EQ(r.previewWidth, c.expected.previewWidth);
    }
}

// Stored widths are first limited, properties to 200 to 420 and preview to 280 to 600. Only the
// preview is then cut to its room: at 1000 a stored 700 becomes 600, then 330. Properties are
// granted on their minimum of 200 but keep the stored width, hence 420 at 870.
TEST(DesktopPanelVisibilityPolicyTest, StoredWidthsAreClampedAndThePreviewKeptToItsRoom)
{
    DesktopPanelLayout layout = openPanels(false, true, false);
    layout.propertiesWidth = 500;
    EXPECT_DOUBLE_EQ(Policy::resolve(layout, 2000).propertiesWidth, 420);
    layout.propertiesWidth = 150;
    EXPECT_DOUBLE_EQ(Policy::resolve(layout, 2000).propertiesWidth, 200);
    // The budget does not limit the properties width.
    layout.propertiesWidth = 420;
    EXPECT_DOUBLE_EQ(Policy::resolve(layout, 870).propertiesWidth, 420);

    DesktopPanelLayout preview = openPanels(false, false, true);
    preview.previewWidth = 700;
    EXPECT_DOUBLE_EQ(Policy::resolve(preview, 2000).previewWidth, 600);
    // 1000 leaves 330 when the preview's turn comes.
    EXPECT_DOUBLE_EQ(Policy::resolve(preview, 1000).previewWidth, 330);
    preview.previewWidth = 100;
    EXPECT_DOUBLE_EQ(Policy::resolve(preview, 2000).previewWidth, 280);
}

// Closing follows the same budget. At 870 the 200 left holds properties, so navigation goes. At
// 850 the 180 left is too little for properties but, once they give way, just enough for
// navigation. At 800 the 130 left holds neither.
TEST(DesktopPanelVisibilityPolicyTest, AutoCloseFreesPropertiesRoomForTheNavigation)
{
    struct Case {
        double width;
        DesktopAutoCloseDecision expected;
    };
    const Case cases[] = {
        {1330, {false, false, false}},
        {1100, {true, false, false}},
        {1049, {true, false, true}},
        {1000, {true, false, true}},
        {870, {true, false, true}},
        // 180 left: the properties panel goes and its room keeps the navigation.
        {850, {true, true, false}},
        {800, {true, true, true}},
        {0, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const DesktopAutoCloseDecision d =
            Policy::resolveAutoCloseIntents(openPanels(true, true, true), c.width);
        EXPECT_EQ(d.closePreview, c.expected.closePreview);
        EXPECT_EQ(d.closeProperties, c.expected.closeProperties);
        EXPECT_EQ(d.closeNavigation, c.expected.closeNavigation);
    }
    // Closed panels are never asked to close.
    EXPECT_FALSE(Policy::resolveAutoCloseIntents(openPanels(false, false, false), 0).closesAny());
}

// The width needed to open a panel is larger than the width needed to keep it. From the note list
// alone the preview opens inline at 240 + 550 + 280 = 1070, while resolve grants an open one from
// 950.
TEST(DesktopPanelVisibilityPolicyTest, OpeningAPanelAlsoKeepsTheEditorComfortable)
{
    // 1100 with properties and navigation open: 50 is left, the preview opens as a sheet.
    EXPECT_FALSE(Policy::wouldOpenPreviewInline(openPanels(true, true, false), 1100));

    // Only the note list (240): properties open inline from 990 = 240 + 550 + 200.
    const DesktopPanelLayout listOnly = openPanels(false, false, false);
    EXPECT_TRUE(Policy::wouldOpenPropertiesInline(listOnly, 990));
    EXPECT_FALSE(Policy::wouldOpenPropertiesInline(listOnly, 989));
    EXPECT_FALSE(Policy::wouldOpenPropertiesInline(listOnly, 870));
    // ... though an open properties panel stays inline down to 870.
    EXPECT_TRUE(Policy::resolve(openPanels(false, true, false), 870).propertiesInline);

    // Defaults (properties open at 220): navigation inline from 1190 = 240 + 220 + 550 + 180.
    const DesktopPanelLayout defaults;
    EXPECT_TRUE(Policy::wouldOpenNavigationInline(defaults, 1190));
    EXPECT_FALSE(Policy::wouldOpenNavigationInline(defaults, 1189.5));
    // Judged with the navigation closed: its own stored width does not count against it.
    DesktopPanelLayout wideNavigation = defaults;
    wideNavigation.navigationWidth = 360;
    EXPECT_TRUE(Policy::wouldOpenNavigationInline(wideNavigation, 1190));

    EXPECT_TRUE(Policy::wouldOpenPreviewInline(listOnly, 1070));
    EXPECT_FALSE(Policy::wouldOpenPreviewInline(listOnly, 1069));
}

// A difference of exactly half a pixel already counts: 300.3 equals 300, 300.5 does not. Flags are
// compared exactly. Values that compare equal must hash alike, or a hash container could miss
// them.
TEST(DesktopPanelVisibilityPolicyTest, ResolutionsWithinHalfAPixelAreEqual)
{
    const DesktopLayoutResolution a{true, true, true, 220, 300};
    DesktopLayoutResolution b = a;
    b.previewWidth = 300.3;
    b.propertiesWidth = 219.8;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.previewWidth = 300.5;
    EXPECT_NE(a, b);
    DesktopLayoutResolution c = a;
    c.navigationInline = false;
    EXPECT_NE(a, c);
}

// Shows the two rules disagreeing. At 1100 resolve grants navigation, but 1100 - 240 - 220 gives
// the editor 640, and 640 - 550 = 90 is less than the 180 needed. The text is compared whole, so
// line order and the single decimal are fixed too.
TEST(DesktopPanelVisibilityPolicyTest, DebugReportExplainsTheDecision)
{
    const QString report =
        Policy::buildInlineDecisionDebugReport(DesktopPanelLayout{}, QStringLiteral("navigation"), 1100);
    EXPECT_EQ(report.toStdString(),
              "[layout-debug][navigation] toggle inline decision\n"
              "- containerWidth: 1100.0\n"
              "- panelRange(min~max): 180.0 ~ 360.0\n"
              "- canShowInlineByResolve: true\n"
              "- assumedResolve: nav=true, properties=true, preview=false\n"
              "- editorWidthBeforeOpen: 640.0\n"
              "- editorComfortReserved(editorMin + margin): 550.0\n"
              "- availableForPanel: 90.0\n"
              "- panelMinNeeded: 180.0\n"
              "- finalDecisionInline: false\n"
              "---");
    // At 700 only 30 is left above 670, so resolve refuses the preview and the report gives 0.0 as
    // the editor width. Panel names are case-sensitive, as the capitalised one below shows.
    const QString refused =
        Policy::buildInlineDecisionDebugReport(DesktopPanelLayout{}, QStringLiteral("preview"), 700);
    EXPECT_TRUE(refused.contains(QStringLiteral("- canShowInlineByResolve: false\n")));
    EXPECT_TRUE(refused.contains(QStringLiteral("- editorWidthBeforeOpen: 0.0\n")));
    EXPECT_EQ(Policy::buildInlineDecisionDebugReport(DesktopPanelLayout{}, QStringLiteral("Preview"), 1400)
                  .toStdString(),
              "[layout-debug] unknown panel=\"Preview\"");
}

} // namespace
} // namespace mirt::editor
