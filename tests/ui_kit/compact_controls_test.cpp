/*
 * Checks the compact desktop theme and widgets that take their look from it, along with the lookup
 * of overlay scopes. compactTheme() turns a text size into a font scale; some tests read the
 * resulting theme directly, others apply it through AppStyle and measure or grab real widgets. The
 * applied theme is shared by the application, so cleanup() puts the 14 px light theme back after
 * each test row.
 */
#include "qtest_registry.h"
#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_controls.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/overlay_portal_scope.h"
#include "ui_kit/route_page_app_bar.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

using namespace mirt::ui_kit;

namespace {

// The user scale is the text size divided by 12.88: 14 gives about 1.087 and 20 about 1.553.
AppTheme compactTheme(double textSize)
{
    return DesktopCompactThemeApply::applyIfNeeded(AppTheme::base(AppBrightness::light),
                                                   textSize / 12.88);
}

} // namespace

// Has no fields: the tests keep their widgets on the stack, which leaves the applied theme as the
// state that could leak from one to the next.
class CompactControlsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AppStyle::apply(compactTheme(14)); }

    void compactThemeSetsControlSizes_data()
    {
        QTest::addColumn<double>("textSize");
        QTest::addColumn<double>("iconButton");
        QTest::addColumn<double>("iconButtonIcon");
        QTest::newRow("14 px") << 14.0 << 24.0 << 16.0;
        // Icon sizes grow in proportion to the text size, starting from 14, and are not rounded:
        // 480 / 14.0 is about 34.29 and 320 / 14.0 about 22.86. The 14.0 keeps the division in
        // floating point.
        QTest::newRow("20 px") << 20.0 << 24 * 20 / 14.0 << 16 * 20 / 14.0;
    }

    void compactThemeSetsControlSizes()
    {
        QFETCH(double, textSize);
        QFETCH(double, iconButton);
        QFETCH(double, iconButtonIcon);
        const AppTheme theme = compactTheme(textSize);
        QCOMPARE(theme.controls.iconButtonSize, iconButton);
        QCOMPARE(theme.controls.iconButtonIconSize, iconButtonIcon);
        // Buttons do not scale: 40 x 32 at least, 12/6 padding, radius 8, flat.
        QCOMPARE(theme.controls.buttonMinWidth, 40.0);
        QCOMPARE(theme.controls.buttonMinHeight, 32.0);
        QCOMPARE(theme.controls.buttonRadius, 8.0);
        QVERIFY(theme.controls.flatButtons);
        // Resolving the chip theme again from the finished theme must give the stored one, so the
        // stored copy has to be made from the final values.
        QCOMPARE(theme.controls.chip, DesktopCompactInputs::resolveChipTheme(theme));
        QVERIFY(theme.uiTokens == DesktopUiTokens::compact());
        // Built with the same division as in compactTheme(), so the exact comparison holds. An
        // empty optional would fail too.
        QCOMPARE(theme.uiFontScale, std::optional(textSize / 12.88));
    }

    // The box of a check box stands out from the page in both themes.
    void checkBoxesShowTheirBox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Draws a check box and looks for the indicator pixel whose grey value differs most from the
    // page background. With a ground of 250, a pixel of 190 gives 60 and passes, while 210 gives
    // 40 and fails.
    void checkBoxesShowTheirBox()
    {
        QFETCH(bool, dark);
        const AppTheme theme = DesktopCompactThemeApply::applyIfNeeded(
            AppTheme::base(dark ? AppBrightness::dark : AppBrightness::light), 14 / 12.88);
        AppStyle::apply(theme);
        QWidget page;
        page.setAutoFillBackground(true);
        auto* box = new QCheckBox(&page);
        // There is no layout and the page is never shown, so the box has to be given its size by
        // hand before the grab.
        box->resize(box->sizeHint());
        const QImage image = page.grab(QRect(QPoint(0, 0), box->size())).toImage();
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const int ground = qGray(theme.scheme.background.rgb());
        // Starts at 0, so an empty indicator rectangle fails the check instead of passing unseen.
        // QRect's bottom() and right() are inside the rectangle, hence the <= in the loops.
        int strongest = 0;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - ground));
        QVERIFY2(strongest >= 48, qPrintable(QStringLiteral("contrast %1").arg(strongest)));
    }

    void tagInputTakesErrorColours_data()
    {
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("focused");
        QTest::newRow("valid") << false << QColor(Qt::gray) << QColor(Qt::blue);
        QTest::newRow("invalid") << true << QColor(Qt::red) << QColor(Qt::red);
    }

    // The colours passed in differ from each other, so a mixed-up argument shows. Without an error
    // the border takes the last one, grey, and the focused border the third, blue; with an error
    // both take the first, red.
    void tagInputTakesErrorColours()
    {
        QFETCH(bool, hasError);
        QFETCH(QColor, border);
        QFETCH(QColor, focused);
        const TagInputDecoration decoration = DesktopCompactInputs::tagInputDecoration(
            Qt::red, Qt::white, Qt::blue, hasError, Qt::darkGray, QStringLiteral("Add tag"),
            Qt::gray);
        QCOMPARE(decoration.borderColor, border);
        QCOMPARE(decoration.focusedBorderColor, focused);
        QCOMPARE(decoration.contentPadding, QMarginsF(8, 5, 8, 5));
        QCOMPARE(decoration.radius, 16.0);
        QCOMPARE(decoration.focusedBorderWidth, 1.5);
        QVERIFY(decoration.styleSheet().contains(QStringLiteral("border-radius: 16px")));
    }

    // Tokens are not blended: lerp() hands back one of the two objects, so the test compares
    // addresses. The change comes at exactly 0.5, and a null target keeps the start even at 1.0.
    void tokensSwitchHalfWayAndScalesBlend()
    {
        const DesktopUiTokens& from = DesktopUiTokens::defaults();
        const DesktopUiTokens& to = DesktopUiTokens::compact();
        QVERIFY(&from.lerp(&to, 0.49) == &from);
        QVERIFY(&from.lerp(&to, 0.5) == &to);
        QVERIFY(&from.lerp(nullptr, 1.0) == &from);
        // Two present scales are blended, 1.0 + (2.0 - 1.0) * 0.25 = 1.25. If one is missing, as
        // in the next line, the other is taken whole.
        QCOMPARE(AppTheme::lerpUiFontScale(1.0, 2.0, 0.25), std::optional(1.25));
        QCOMPARE(AppTheme::lerpUiFontScale(std::nullopt, 2.0, 0.25), std::optional(2.0));
    }

    void routePageAppBar_data()
    {
        QTest::addColumn<double>("textSize");
        QTest::addColumn<bool>("withBack");
        QTest::addColumn<int>("height");
        QTest::newRow("14 px with back") << 14.0 << true << 40;
        // The height is 40 at 14 px and follows the text size, rounded to whole pixels: 40 * 20 /
        // 14 = 57.14 gives 57, and 40 * 12 / 14 = 34.29 gives 34.
        QTest::newRow("20 px without back") << 20.0 << false << 57;
        QTest::newRow("12 px") << 12.0 << false << 34;
    }

    void routePageAppBar()
    {
        QFETCH(double, textSize);
        QFETCH(bool, withBack);
        QFETCH(int, height);
        AppStyle::apply(compactTheme(textSize));
        QWidget window;
        window.resize(900, 600);
        int backs = 0;
        RoutePageAppBarOptions options;
        options.actions = {new QToolButton, new QToolButton, new QToolButton};
        // The callback decides about the back button: if onBack stays empty, the bar must have no
        // leading widget.
        if (withBack)
            options.onBack = [&backs] { ++backs; };
        RoutePageAppBar* bar = buildRoutePageAppBar(&window, QStringLiteral("Language"), options);
        // The window has no layout, so the bar gets its size by hand, with the height from its own
        // size hint.
        bar->resize(900, bar->sizeHint().height());
        bar->show();
        QCOMPARE(bar->toolbarHeight(), height);
        QCOMPARE(bar->title(), QStringLiteral("Language"));
        auto* title = bar->findChild<QLabel*>(QStringLiteral("RoutePageAppBarTitle"));
        QVERIFY(title->alignment().testFlag(Qt::AlignLeft));
        // Wide windows: 16-pixel medium titles.
        QCOMPARE(title->font().pixelSize(), qRound(16 * compactTheme(textSize).textScale));
        QCOMPARE(bar->leadingWidget() != nullptr, withBack);
        if (withBack) {
            qobject_cast<QToolButton*>(bar->leadingWidget())->click();
            QCOMPARE(backs, 1);
        }

        RoutePageAppBar* primary = buildPrimaryMobileAppBar(&window, {});
        QVERIFY(primary->leadingWidget() == nullptr);
    }

    // Changes brightness and text size while the bar is on screen; the existing bar has to take
    // both without being built again.
    void routePageAppBarFollowsTheTheme()
    {
        AppStyle::apply(compactTheme(14));
        QWidget window;
        window.resize(900, 600);
        RoutePageAppBarOptions options;
        options.onBack = [] {};
        RoutePageAppBar* bar = buildRoutePageAppBar(&window, QStringLiteral("Notes"), options);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Grabs the bar anew at each call, so the polling check below sees the current drawing.
        // The point near the top right corner is clear of the left-aligned title.
        const auto background = [bar] {
            return bar->grab().toImage().pixelColor(bar->width() - 4, 4);
        };
        QCOMPARE(background(), AppColorScheme::light().surface);

        AppStyle::apply(DesktopCompactThemeApply::applyIfNeeded(AppTheme::base(AppBrightness::dark),
                                                                20 / 12.88));
        QTRY_COMPARE(background(), AppColorScheme::dark().surface);
        QCOMPARE(bar->toolbarHeight(), 57);
        auto* title = bar->findChild<QLabel*>(QStringLiteral("RoutePageAppBarTitle"));
        QCOMPARE(title->palette().color(QPalette::WindowText), AppColorScheme::dark().onSurface);
    }

    // The lookup starts at the widget itself and goes up through its parents, so the inner scope
    // wins over the marked root, and a scope finds itself.
    void portalScopeIsTheNearestMarkedAncestor()
    {
        QWidget root;
        OverlayPortalScope::mark(&root);
        auto* inner = new OverlayPortalScope(new QLabel(QStringLiteral("page")), &root);
        auto* label = inner->child();
        QCOMPARE(OverlayPortalScope::of(label), inner);
        QCOMPARE(OverlayPortalScope::of(inner), inner);
        QCOMPARE(OverlayPortalScope::of(&root), &root);
        // With no marked widget on the way up the answer is null, which callers have to expect.
        QWidget loose;
        QVERIFY(OverlayPortalScope::of(&loose) == nullptr);
        root.resize(400, 300);
        root.show();
        inner->resize(300, 200);
        // A scope keeps its child at its own full size. The new size may arrive through the event
        // loop, so it is polled.
        QTRY_COMPARE(label->size(), QSize(300, 200));
    }
};

MIRT_REGISTER_QTEST(CompactControlsTest)
#include "compact_controls_test.moc"
