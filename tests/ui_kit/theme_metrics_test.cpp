/*
 * Checks the arithmetic that turns a chosen text size into toolbar, tab bar, menu, icon and font
 * sizes. Most cases take a user scale, apply it to a base theme and read the results through a
 * context made from that theme and a window width. The others check font scaling, token sets and
 * toolbar spacing directly. Each case builds its own theme and widgets, so they can run in any
 * order.
 */
#include "qtest_registry.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/desktop_compact_metrics.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/scaled_font.h"
#include "ui_kit/ui_text_scaler.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

using namespace mirt::ui_kit;

class ThemeMetricsTest : public QObject {
    Q_OBJECT

private slots:
    void metricsFollowTextSize_data()
    {
        QTest::addColumn<double>("textSize");
        QTest::addColumn<double>("toolbar");
        QTest::addColumn<double>("tabBar");
        QTest::addColumn<double>("popupItem");
        QTest::addColumn<double>("iconSize");
        QTest::addColumn<double>("textScale");
        // Sizes grow in proportion to the text size over 14: at 12 px the 40 pixel toolbar becomes
        // 34.29 and the 36 pixel tab bar 30.86. QCOMPARE on doubles allows for rounding, so the
        // expected values may be written as plain expressions.
        QTest::newRow("12 px shrinks by 12/14") << 12.0 << 40 * 12 / 14.0 << 36 * 12 / 14.0
                                                << 36 * 12 / 14.0 << 20 * 12 / 14.0 << 12 / 14.0;
        // The icon column leaves the straight line here: 24 rather than 20, between 17.14 at 12 px
        // and 28.57 at 20 px.
        QTest::newRow("14 px keeps every base value")
            << 14.0 << 40.0 << 36.0 << 36.0 << 24.0 << 1.0;
        QTest::newRow("20 px grows by 20/14") << 20.0 << 40 * 20 / 14.0 << 36 * 20 / 14.0
                                              << 36 * 20 / 14.0 << 20 * 20 / 14.0 << 20 / 14.0;
    }

    void metricsFollowTextSize()
    {
        QFETCH(double, textSize);
        QFETCH(double, toolbar);
        QFETCH(double, tabBar);
        QFETCH(double, popupItem);
        QFETCH(double, iconSize);
        QFETCH(double, textScale);
        const double userScale = DesktopCompactTypography::userScaleForTextSize(textSize);
        const AppTheme theme = DesktopCompactThemeApply::applyIfNeeded(
            AppTheme::base(AppBrightness::light), userScale);
        const DesktopCompactContext ctx(theme, 1200);

        // The toolbar height is reachable by three routes, the context, the static helper and the
        // theme's app bar height, and they have to agree.
        QCOMPARE(ctx.workspaceToolbarHeight(), toolbar);
        QCOMPARE(WorkspaceToolbarMetrics::scaledHeight(userScale), toolbar);
        QCOMPARE(ctx.listTabBarHeight(), tabBar);
        QCOMPARE(ctx.popupMenuItemHeight(), popupItem);
        // At the default size icons keep the toolkit's own 24 pixels.
        QCOMPARE(theme.controls.iconSize, iconSize);
        QCOMPARE(UiTextScaler::merge(1.0, userScale), textScale);
        QCOMPARE(theme.controls.appBarHeight, toolbar);
    }

    void scaledFontKeepsTheUnitOfItsSize_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("scaledPixels");
        QTest::addColumn<double>("scaledPoints");
        // A QFont holds its size in one unit and reports -1 for the other, so -1 in a row marks
        // the unit not in use. 14 × 1.25 = 17.5 gives 18 and 14 × 0.85 = 11.9 gives 12, where
        // truncation would give 17 and 11.
        QTest::newRow("pixels up") << 14 << -1.0 << 1.25 << 18 << -1.0;
        QTest::newRow("pixels down") << 14 << -1.0 << 0.85 << 12 << -1.0;
        QTest::newRow("points") << -1 << 10.0 << 1.2 << -1 << 12.0;
        // 2 × 0.1 = 0.2 would round to 0, which QFont does not accept as a pixel size, so 1 is the
        // floor.
        QTest::newRow("never below a pixel") << 2 << -1.0 << 0.1 << 1 << -1.0;
    }
    void scaledFontKeepsTheUnitOfItsSize()
    {
        QFETCH(int, pixels);
        QFETCH(double, points);
        QFETCH(double, factor);
        QFETCH(int, scaledPixels);
        QFETCH(double, scaledPoints);
        QFont font;
        if (pixels > 0)
            font.setPixelSize(pixels);
        else
            font.setPointSizeF(points);
        const QFont scaled = mirt::ui_kit::scaledFont(font, factor);
        QCOMPARE(scaled.pixelSize(), scaledPixels);
        QCOMPARE(scaled.pointSizeF(), scaledPoints);
    }

    void twentyPixelToolbarIsAbout57()
    {
        // 12.88 is 14 × 0.92, and 0.92 is the effective scale of a theme with no user scale. So 20
        // / 12.88 × 0.92 = 1.4286, and 40 times that is 57.14; for 12 it is 34.29.
        const double at20 = WorkspaceToolbarMetrics::scaledHeight(20 / 12.88);
        const double at12 = WorkspaceToolbarMetrics::scaledHeight(12 / 12.88);
        QVERIFY(qAbs(at20 - 57.14) < 0.01);
        QVERIFY(qAbs(at12 - 34.29) < 0.01);
    }

    void themeWithoutScaleReadsOne()
    {
        const AppTheme plain = AppTheme::base(AppBrightness::dark);
        // No user scale reads as 1, yet the effective scale is still 0.92, so the toolbar is 36.8
        // high and not 40.
        QCOMPARE(plain.userScale(), 1.0);
        QCOMPARE(plain.effectiveScale(), 0.92);
        QCOMPARE(DesktopCompactContext(plain, 800).workspaceToolbarHeight(), 40 * 0.92);
        // Without tokens the theme reads the default set.
        QCOMPARE(plain.tokens().popupMenuItemHeight, 48.0);
    }

    void derivedTokens_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QMarginsF>("dialogBody");
        QTest::addColumn<QMarginsF>("tagRowAtDepth2");
        // QMarginsF takes left, top, right, bottom: at depth 2 the compact row is indented 39 and
        // the default one 44, with 1 against 2 above and below.
        QTest::newRow("compact") << true << QMarginsF(16, 0, 16, 12) << QMarginsF(39, 1, 8, 1);
        QTest::newRow("default") << false << QMarginsF(8, 0, 8, 12) << QMarginsF(44, 2, 10, 2);
    }

    void derivedTokens()
    {
        QFETCH(bool, compact);
        QFETCH(QMarginsF, dialogBody);
        QFETCH(QMarginsF, tagRowAtDepth2);
        const DesktopUiTokens& tokens =
            compact ? DesktopUiTokens::compact() : DesktopUiTokens::defaults();
        QCOMPARE(tokens.dialogBodyPadding(), dialogBody);
        QCOMPARE(tokens.tagTreeItemMargin(2), tagRowAtDepth2);
    }

    void toolbarActionsAreSpaced_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<int>("gaps");
        QTest::newRow("one action, no gap") << 1 << 0;
        QTest::newRow("three actions, two gaps") << 3 << 2;
    }

    void toolbarActionsAreSpaced()
    {
        QFETCH(int, actions);
        QFETCH(int, gaps);
        const AppTheme theme = DesktopCompactThemeApply::applyIfNeeded(
            AppTheme::base(AppBrightness::light), 14 / 12.88);
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        QList<QWidget*> buttons;
        // The host owns the buttons as their parent and sits on the stack, so they go with it at
        // the end of the case.
        for (int i = 0; i < actions; ++i)
            buttons << new QPushButton(&host);
        DesktopCompactContext(theme, 800).spacedToolbarActions(row, buttons);
        int spacers = 0;
        for (int i = 0; i < row->count(); ++i) {
            // spacerItem() is null for an entry that holds a widget, which is how gaps are told
            // from buttons.
            if (row->itemAt(i)->spacerItem() != nullptr) {
                ++spacers;
                QCOMPARE(row->itemAt(i)->spacerItem()->sizeHint().width(), 4);
            }
        }
        QCOMPARE(spacers, gaps);
        // The total catches stray entries of another kind: three buttons and two gaps make exactly
        // 5.
        QCOMPARE(row->count(), actions + gaps);
    }

    void appBarTitleIsMediumSixteenOnWideWindows()
    {
        const AppTheme theme = DesktopCompactThemeApply::applyIfNeeded(
            AppTheme::base(AppBrightness::light), 20 / 12.88);
        const QFont wide = DesktopCompactContext(theme, 600).appBarTitleFont();
        // A font sized in points would report a pixelSize() of -1, so the check below covers the
        // unit as well as the size.
        QCOMPARE(wide.weight(), QFont::Medium);
        QCOMPARE(wide.pixelSize(), 16);
    }
};

// The class is declared in a source file, so the moc output has to be included after it to supply
// its meta-object.
MIRT_REGISTER_QTEST(ThemeMetricsTest)
#include "theme_metrics_test.moc"
