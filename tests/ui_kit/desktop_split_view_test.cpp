/*
 * Checks a split view at three levels: the pure width calculation, the shown widget with its
 * dividers under simulated mouse input, and the slide animation that runs on a clock. layoutWidths
 * turns a list of areas and an available width into one width per area. The widget cases use a
 * 1400 px view with a flexible area between two sized ones, so a change on either side shows up in
 * the middle. The first slide case moves time by hand, the second relies on the slide's own timer.
 */
#include "qtest_registry.h"
#include "ui_kit/desktop_panel_slide.h"
#include "ui_kit/desktop_split_divider.h"
#include "ui_kit/desktop_split_view.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace mirt::ui_kit;

namespace {

// The aggregate takes the limits before the size, unlike the parameters: 280, 180, 360 here
// becomes minimum 180, maximum 360, size 280 and no flex.
DesktopSplitArea sized(const QString& id, double size, double minimum,
                       std::optional<double> maximum = std::nullopt)
{
    return DesktopSplitArea{id, minimum, maximum, size, std::nullopt};
}

DesktopSplitArea flexible(const QString& id, double minimum, double flex = 1)
{
    return DesktopSplitArea{id, minimum, std::nullopt, std::nullopt, flex};
}

// The three areas of the wide layout's outer split.
QList<DesktopSplitArea> threeAreas()
{
    return {sized(QStringLiteral("nav"), 280, 180, 360), flexible(QStringLiteral("work"), 670),
            sized(QStringLiteral("preview"), 300, 280, 600)};
}

// The cubic Bézier through (0,0), (0.215,0.61), (0.355,1), (1,1) at progress x, solved by
// bisection: an independent check of the slide's curve.
double bezierAt(double x)
{
    // The end points 0 and 1 are built in: the first drops out and the last leaves s cubed, so the
    // result is 0 at s = 0 and 1 at s = 1.
    const auto axis = [](double s, double p1, double p2) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Finds s for the given x, which works because x grows with s. For x = 0.5 the first midpoint
    // 0.5 gives 0.33875, too small, so lo moves up to 0.5. After 60 halvings the interval is about
    // as narrow as a double can tell.
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (axis(mid, 0.215, 0.355) < x ? lo : hi) = mid;
    }
    return axis((lo + hi) / 2, 0.61, 1.0);
}

// Contents are set before the areas exist; syncAreas then brings in the areas that use them by id.
// The view is shown because visibility and mouse handling are checked later.
class SplitHost {
public:
    explicit SplitHost(int width, const QList<DesktopSplitArea>& areas = threeAreas())
    {
        view.resize(width, 300);
        for (const DesktopSplitArea& area : areas)
            view.setContent(area.id, new QLabel(area.id));
        view.syncAreas(areas);
        view.show();
    }

    // A content sits in a wrapper widget that carries the area's geometry, while the content
    // itself may be wider. The id must have content, since the result is dereferenced.
    [[nodiscard]] QWidget* host(const QString& id) const { return view.content(id)->parentWidget(); }

    DesktopSplitView view;
};

// Grabs the middle of the 9 px zone, the line itself. Positions are local to the divider, which
// follows the drag, so the release maps to a point further along; the sizes the cases expect count
// dx once.
void dragDivider(DesktopSplitDivider* divider, int dx)
{
    const QPoint grip(divider->width() / 2, 100);
    QTest::mousePress(divider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(divider, grip + QPoint(dx, 0));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, grip + QPoint(dx, 0));
}

} // namespace

class DesktopSplitViewTest final : public QObject {
    Q_OBJECT

private slots:
    void widthsFollowSizesFlexAndLimits_data()
    {
        QTest::addColumn<QList<DesktopSplitArea>>("areas");
        QTest::addColumn<double>("available");
        QTest::addColumn<QList<double>>("expected");
        const auto list = sized(QStringLiteral("list"), 240, 220, 480);
        const auto editor = flexible(QStringLiteral("editor"), 450);
        QTest::newRow("flex takes the rest") << QList{list, editor} << 1000.0 << QList{240.0, 760.0};
        QTest::newRow("size above its maximum")
            << QList{sized(QStringLiteral("list"), 500, 220, 480), editor} << 1000.0
            << QList{480.0, 520.0};
        // The list at 240 leaves 360 for the editor, which needs 450, so the list shrinks to its
        // own minimum. The sum, 670, is then wider than the 600 available: minimums win over
        // fitting.
        QTest::newRow("restored minimum taken from the others' room")
            << QList{list, editor} << 600.0 << QList{220.0, 450.0};
        // 360 would leave 490 for work; giving it 670 takes nav to 180, which fits 850 exactly.
        QTest::newRow("wide panel yields to the workspace minimum")
            << QList{sized(QStringLiteral("nav"), 360, 180, 360), flexible(QStringLiteral("work"), 670)}
            << 850.0 << QList{180.0, 670.0};
        QTest::newRow("three areas") << threeAreas() << 1400.0 << QList{280.0, 820.0, 300.0};
        QTest::newRow("last absorbs the shortfall")
            << QList{sized(QStringLiteral("a"), 100, 0), sized(QStringLiteral("b"), 100, 0)} << 300.0
            << QList{100.0, 200.0};
        QTest::newRow("last absorbs the overflow")
            << QList{sized(QStringLiteral("a"), 100, 0), sized(QStringLiteral("b"), 100, 0)} << 150.0
            << QList{100.0, 50.0};
        // If b took the whole overflow of 200 it would be 100 wide; the 100 missing to its minimum
        // comes out of a, which drops from 300 to 200.
        QTest::newRow("minimums restored first to last")
            << QList{sized(QStringLiteral("a"), 300, 100), sized(QStringLiteral("b"), 300, 200)}
            << 400.0 << QList{200.0, 200.0};
        QTest::newRow("flex weights")
            << QList{flexible(QStringLiteral("a"), 0, 1), flexible(QStringLiteral("b"), 0, 3)} << 400.0
            << QList{100.0, 300.0};
        // The minimum is 0 as well, since a higher one would push the hidden panel open.
        QTest::newRow("a panel sliding in from 0")
            << QList{sized(QStringLiteral("nav"), 0, 0, 360), flexible(QStringLiteral("work"), 670)}
            << 1000.0 << QList{0.0, 1000.0};
        QTest::newRow("no areas") << QList<DesktopSplitArea>{} << 500.0 << QList<double>{};
    }

    void widthsFollowSizesFlexAndLimits()
    {
        QFETCH(QList<DesktopSplitArea>, areas);
        QFETCH(double, available);
        QFETCH(QList<double>, expected);
        QCOMPARE(DesktopSplitView::layoutWidths(areas, available), expected);
    }

    void areasAreLaidOutWithDividersOverTheirEdges()
    {
        SplitHost split(1400);
        QCOMPARE(split.host(QStringLiteral("nav"))->geometry(), QRect(0, 0, 280, 300));
        QCOMPARE(split.host(QStringLiteral("work"))->geometry(), QRect(280, 0, 820, 300));
        QCOMPARE(split.host(QStringLiteral("preview"))->geometry(), QRect(1100, 0, 300, 300));
        const QList<DesktopSplitDivider*> dividers = split.view.dividers();
        QCOMPARE(dividers.size(), 2);
        // The 1 px line sits on the boundary; its grab zone reaches 4 px into each area.
        QCOMPARE(dividers[0]->geometry(), QRect(276, 0, 9, 300));
        QCOMPARE(dividers[1]->geometry(), QRect(1096, 0, 9, 300));
        QCOMPARE(split.view.sizeHint(), QSize(500, 500));

        // Content with a minimum of its own is cut by a narrower area, not squeezed.
        split.view.content(QStringLiteral("nav"))->setMinimumWidth(180);
        // The lower limit has to go first; with the minimum still at 180, the area could not get
        // as narrow as 50.
        split.view.setAreaLimits(QStringLiteral("nav"), 0, 360);
        split.view.setAreaSize(QStringLiteral("nav"), 50);
        QCOMPARE(split.host(QStringLiteral("nav"))->width(), 50);
        QCOMPARE(split.view.content(QStringLiteral("nav"))->width(), 180);
        QCOMPARE(split.view.areaWidth(QStringLiteral("work")), 1050.0);
    }

    void dragMovesTheSizedNeighbourWithinItsLimits()
    {
        SplitHost split(1400);
        QSignalSpy started(&split.view, &DesktopSplitView::dragStarted);
        QSignalSpy ended(&split.view, &DesktopSplitView::dragEnded);
        DesktopSplitDivider* navDivider = split.view.dividers()[0];

        // x = 4 is the line itself, so the move to 44 below is 40 px and takes nav from 280 to
        // 320; work pays for it, going from 820 to 780.
        QTest::mousePress(navDivider, Qt::LeftButton, {}, QPoint(4, 100));
        QCOMPARE(started.size(), 1);
        QVERIFY(split.view.isDragging());
        // Contents let the pointer through and the view shows the column-resize cursor.
        QVERIFY(split.host(QStringLiteral("preview"))->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(split.view.cursor().shape(), Qt::SplitHCursor);
        QTest::mouseMove(navDivider, QPoint(44, 100));
        QCOMPARE(split.view.area(QStringLiteral("nav"))->size, 320.0);
        QCOMPARE(split.view.areaWidth(QStringLiteral("work")), 780.0);
        // Beyond the maximum it stops at 360.
        QTest::mouseMove(navDivider, QPoint(400, 100));
        QCOMPARE(split.view.area(QStringLiteral("nav"))->size, 360.0);
        QTest::mouseRelease(navDivider, Qt::LeftButton, {}, QPoint(400, 100));
        QCOMPARE(ended.size(), 1);
        QVERIFY(!split.view.isDragging());
        QVERIFY(!split.host(QStringLiteral("preview"))->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(split.view.cursor().shape(), Qt::ArrowCursor);

        // The preview is on the right of its divider: dragging left widens it, and the
        // workspace never goes below its minimum.
        dragDivider(split.view.dividers()[1], -50);
        QCOMPARE(split.view.area(QStringLiteral("preview"))->size, 350.0);
        dragDivider(split.view.dividers()[1], 200);
        QCOMPARE(split.view.area(QStringLiteral("preview"))->size, 280.0);
        // A 500 px drag from 280 asks for 780, and the maximum is 600, but nav at 360 and work at
        // its minimum of 670 leave only 370 of the 1400.
        dragDivider(split.view.dividers()[1], -500);
        QCOMPARE(split.view.areaWidth(QStringLiteral("work")), 670.0);
        QCOMPARE(split.view.area(QStringLiteral("preview"))->size, 370.0);
        QCOMPARE(ended.size(), 4);
    }

    void sameIdsKeepTheAreasAcrossRebuilds()
    {
        SplitHost split(1400);
        QWidget* navContent = split.view.content(QStringLiteral("nav"));
        dragDivider(split.view.dividers()[0], 30);
        QCOMPARE(split.view.area(QStringLiteral("nav"))->size, 310.0);

        // A rebuild with the same ids leaves the dragged size alone.
        QVERIFY(!split.view.syncAreas(threeAreas()));
        QCOMPARE(split.view.area(QStringLiteral("nav"))->size, 310.0);

        // Another id list replaces the areas; content of a missing id waits hidden.
        const QList<DesktopSplitArea> withoutPreview{threeAreas()[0], threeAreas()[1]};
        QVERIFY(split.view.syncAreas(withoutPreview));
        QCOMPARE(split.view.areaIds(), QStringList({QStringLiteral("nav"), QStringLiteral("work")}));
        // A changed id list takes sizes from the new areas, so the dragged 310 is gone.
        QCOMPARE(split.view.area(QStringLiteral("nav"))->size, 280.0);
        QCOMPARE(split.view.dividers().size(), 1);
        QVERIFY(!split.host(QStringLiteral("preview"))->isVisible());
        QVERIFY(!split.view.hasArea(QStringLiteral("preview")));
        QCOMPARE(split.view.areaWidth(QStringLiteral("work")), 1120.0);

        // No setContent call is needed: the preview's widget was kept while its id was absent.
        QVERIFY(split.view.syncAreas(threeAreas()));
        QVERIFY(split.host(QStringLiteral("preview"))->isVisible());
        QCOMPARE(split.view.content(QStringLiteral("nav")), navContent);
    }

    void limitsAndFlexChangeInPlace()
    {
        SplitHost split(1400);
        // Connected after the first layout, so it counts only what the calls below cause.
        QSignalSpy laidOut(&split.view, &DesktopSplitView::areasLaidOut);
        split.view.setAreaLimits(QStringLiteral("nav"), 300, 360);
        QCOMPARE(split.view.areaWidth(QStringLiteral("nav")), 300.0);
        QCOMPARE(laidOut.size(), 1);
        // Setting what is already there lays nothing out.
        split.view.setAreaLimits(QStringLiteral("nav"), 300, 360);
        split.view.setAreaFlex(QStringLiteral("work"), 1);
        QCOMPARE(laidOut.size(), 1);
        // Unknown ids are ignored.
        split.view.setAreaSize(QStringLiteral("other"), 10);
        QVERIFY(!split.view.hasArea(QStringLiteral("other")));
    }

    void slideRunsLinearlyInTimeThroughTheCurve()
    {
        qint64 now = 1000;
        DesktopPanelSlide slide;
        // advance reads this clock, so the test decides how much time has passed. No event loop
        // runs in this case, so the slide's own timer adds no ticks.
        slide.setClock([&now] { return now; });
        QSignalSpy statuses(&slide, &DesktopPanelSlide::statusChanged);
        QSignalSpy ticks(&slide, &DesktopPanelSlide::ticked);

        slide.forward();
        QCOMPARE(slide.status(), DesktopPanelSlide::Status::forward);
        // A full run takes 220 ms, so 55 ms is a quarter of it.
        now += 55;
        slide.advance();
        QCOMPARE(slide.value(), 0.25);
        now += 55;
        slide.advance();
        QCOMPARE(slide.value(), 0.5);
        QVERIFY(std::abs(slide.curvedValue() - bezierAt(0.5)) < 1e-3);
        QVERIFY(slide.curvedValue() > 0.8);
        // That makes 310 ms in total, past the end: the value stops at 1.
        now += 200;
        slide.advance();
        QCOMPARE(slide.value(), 1.0);
        QCOMPARE(slide.status(), DesktopPanelSlide::Status::completed);
        QVERIFY(!slide.isAnimating());
        QCOMPARE(ticks.size(), 3);

        // Reversing takes the time that is left from where the value stands.
        slide.reverse();
        // 110 of 220 ms takes 1.0 down to 0.5, and 55 ms forward from there gives 0.75: a turn
        // continues from the current value.
        now += 110;
        slide.advance();
        QCOMPARE(slide.value(), 0.5);
        slide.forward();
        now += 55;
        slide.advance();
        QCOMPARE(slide.value(), 0.75);
        // A reset jumps to 0 without a tick.
        const qsizetype tickCount = ticks.size();
        slide.reset();
        QCOMPARE(slide.value(), 0.0);
        QCOMPARE(slide.status(), DesktopPanelSlide::Status::dismissed);
        QCOMPARE(ticks.size(), tickCount);
        QCOMPARE(statuses.last().first().value<DesktopPanelSlide::Status>(),
                 DesktopPanelSlide::Status::dismissed);

        for (const double t : {0.1, 0.3, 0.7, 0.9})
            QVERIFY(std::abs(DesktopPanelSlide::curve(t) - bezierAt(t)) < 1e-3);
        // QCOMPARE tolerates a relative error on doubles, so an expected 0 must be met exactly.
        QCOMPARE(DesktopPanelSlide::curve(0), 0.0);
        QCOMPARE(DesktopPanelSlide::curve(1), 1.0);
    }

    // Keeps the default clock; the waiting macro runs the event loop that the frame timer needs.
    // The limit of 2000 ms leaves ample room over a 220 ms run.
    void slideFinishesOnItsOwnFrameTimer()
    {
        DesktopPanelSlide slide;
        QSignalSpy statuses(&slide, &DesktopPanelSlide::statusChanged);
        slide.forward();
        QTRY_COMPARE_WITH_TIMEOUT(slide.status(), DesktopPanelSlide::Status::completed, 2000);
        QCOMPARE(slide.value(), 1.0);
    }
};

MIRT_REGISTER_QTEST(DesktopSplitViewTest)
#include "desktop_split_view_test.moc"
