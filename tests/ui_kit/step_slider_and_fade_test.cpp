/*
 * Checks when a step slider reports a value, how a scrolling strip fades at its edges, and which
 * pointer movements count as a downward fling. The slider cases move the inner QSlider, mostly
 * through SliderOwner, which records each commit and hands the value back as a real owner would.
 * They run in real time, so they wait past the commit delay to show that nothing more arrives.
 * Fade stops and fling limits are checked first as plain calculations and then on live widgets.
 */
#include "qtest_registry.h"
#include "ui_kit/down_fling_close_helper.h"
#include "ui_kit/down_fling_hide_keyboard.h"
#include "ui_kit/horizontal_scroll_fade.h"
#include "ui_kit/step_value_slider.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mirt::ui_kit;

namespace {

// Commit delay in milliseconds. The waits of kDelayMs + 50 outlast it, so a commit that was still
// pending would have been recorded by then.
constexpr int kDelayMs = 300;

// The owner of a slider: keeps the committed values and rebuilds the slider with them.
struct SliderOwner {
    explicit SliderOwner(int value, int delayMs = kDelayMs)
        : slider(value, 12, 20, QStringLiteral("px"), delayMs)
    {
        // The value goes back in while `changed` is still being emitted, so the slider has to
        // accept setValue() from inside its own signal without reporting again.
        QObject::connect(&slider, &StepValueSlider::changed, [this](int v) {
            commits << v;
            slider.setValue(v);
        });
    }
    // Sets the values one after another without returning to the event loop, so no timer can fire
    // between two steps. It does not press the slider: a case that means a held drag calls
    // setSliderDown() around it.
    void drag(std::initializer_list<int> values)
    {
        for (int v : values)
            slider.slider()->setValue(v);
    }
    StepValueSlider slider;
    QList<int> commits;
};

QList<double> positions(const QGradientStops& stops)
{
    QList<double> result;
    for (const QGradientStop& stop : stops)
        result << stop.first;
    return result;
}

} // namespace

class StepSliderAndFadeTest : public QObject {
    Q_OBJECT

private slots:
    void quickDragCommitsOnceAtRelease()
    {
        SliderOwner owner(14);
        owner.slider.slider()->setSliderDown(true);
        owner.drag({15, 16, 17, 18});
        QVERIFY(owner.commits.isEmpty());
        QCOMPARE(owner.slider.localValue(), 18);
        owner.slider.slider()->setSliderDown(false);
        // Checked without a wait: the release itself commits, and the steps 15 to 17 are left out.
        QCOMPARE(owner.commits, QList<int>{18});
        // The delay started by the last step must not report 18 a second time.
        QTest::qWait(kDelayMs + 50);
        QCOMPARE(owner.commits, QList<int>{18});
    }

    void slowDragCommitsWherePaused()
    {
        SliderOwner owner(14);
        owner.slider.slider()->setSliderDown(true);
        owner.drag({15, 16});
        // Runs the event loop with the slider still held, so the delay can pass and commit the
        // value where the drag rests. 900 ms is the limit for this, not a fixed wait.
        QTRY_COMPARE_WITH_TIMEOUT(owner.commits, QList<int>{16}, kDelayMs * 3);
        owner.drag({17});
        owner.slider.slider()->setSliderDown(false);
        // The extra parentheses keep the macro from taking the comma inside the braces as a
        // separator between arguments.
        QCOMPARE(owner.commits, (QList<int>{16, 17}));
    }

    void dragAwayAndBackCallsNothing()
    {
        SliderOwner owner(14);
        owner.slider.slider()->setSliderDown(true);
        // Ends on 14, the value the owner already has, so neither the release nor the delay has
        // anything to report.
        owner.drag({16, 14});
        owner.slider.slider()->setSliderDown(false);
        QTest::qWait(kDelayMs + 50);
        QVERIFY(owner.commits.isEmpty());
    }

    void buttonCommitsAtOnceAndCancelsThePendingCommit()
    {
        SliderOwner owner(14);
        // The slider is not held here, so no release follows and only the delay could commit 16.
        owner.drag({16});
        QVERIFY(owner.slider.isCommitPending());
        owner.slider.plusButton()->click();
        // The button counts from the local 16 and not from the owner's 14, which would give 15.
        // The value 16 itself is never reported.
        QCOMPARE(owner.commits, QList<int>{17});
        QVERIFY(!owner.slider.isCommitPending());
        QTest::qWait(kDelayMs + 50);
        QCOMPARE(owner.commits, QList<int>{17});
    }

    void ownerValueWaitsForTheDrag()
    {
        StepValueSlider slider(14, 12, 20, QStringLiteral("px"), kDelayMs);
        slider.slider()->setSliderDown(true);
        slider.slider()->setValue(16);
        // While the slider is held, the user's value wins and the owner's 19 changes neither the
        // local value nor the handle.
        slider.setValue(19);
        QCOMPARE(slider.localValue(), 16);
        QCOMPARE(slider.slider()->value(), 16);
        slider.slider()->setSliderDown(false);
        // The same value is given again after the release, and now it is taken.
        slider.setValue(19);
        QCOMPARE(slider.localValue(), 19);
    }

    void withoutDelayEveryChangeCommits()
    {
        SliderOwner owner(14, 0);
        // With a delay of 0 each step reports inside setValue(), so all three commits are there
        // without the event loop running.
        owner.drag({15, 16, 17});
        QCOMPARE(owner.commits, (QList<int>{15, 16, 17}));
    }

    void buttonsStopAtTheEnds()
    {
        StepValueSlider slider(12, 12, 20, QStringLiteral("px"), kDelayMs);
        QVERIFY(!slider.minusButton()->isEnabled());
        QVERIFY(slider.plusButton()->isEnabled());
        // One call moves the value from the lowest to the highest, so both buttons have to be
        // updated, not just the one at the new end.
        slider.setValue(20);
        QVERIFY(slider.minusButton()->isEnabled());
        QVERIFY(!slider.plusButton()->isEnabled());
    }

    void valueBoxFitsTheLargestValue_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("width");
        // The width goes by the largest value: 20 and 25 share 52, and 100 with its third digit
        // needs 64.
        QTest::newRow("20") << 20 << 52;
        QTest::newRow("25") << 25 << 52;
        QTest::newRow("100") << 100 << 64;
    }
    void valueBoxFitsTheLargestValue()
    {
        QFETCH(int, max);
        QFETCH(int, width);
        QCOMPARE(StepValueSlider::valueBoxWidth(max), width);
    }

    void contentFadeStops_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QList<double>>("stops");
        // The fade is 30 pixels as a share of the width, kept between 5 % and 45 %. At 40 wide, 30
        // / 40 = 0.75 is cut to 0.45, so the two fades do not cross. At 300 it is 0.1. At 1000,
        // 0.03 is raised to 0.05, which puts the right stop at 0.95.
        QTest::newRow("40 wide, both edges: 45 % each, not 75 %")
            << 40.0 << true << true << QList<double>{0, 0.45, 0.55, 1};
        QTest::newRow("300 wide, left only") << 300.0 << true << false << QList<double>{0, 0.1, 1};
        QTest::newRow("no edge: opaque") << 40.0 << false << false << QList<double>{0, 1};
        // A strip not laid out yet has no width to divide by, so it gets the opaque stops even
        // with both edges set.
        QTest::newRow("no width: opaque") << 0.0 << true << true << QList<double>{0, 1};
        QTest::newRow("wide strip: at least 5 %")
            << 1000.0 << false << true << QList<double>{0, 0.95, 1};
    }
    void contentFadeStops()
    {
        QFETCH(double, width);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(QList<double>, stops);
        const QGradientStops result =
            HorizontalScrollFade::contentMaskStops(width, 30, left, right);
        const QList<double> got = positions(result);
        QCOMPARE(got.size(), stops.size());
        // Compared with a tolerance because a stop worked out as 1 - 0.45 need not be the same
        // double as 0.55.
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - stops[i]) < 1e-9, qPrintable(QString::number(got[i])));
        // The mask starts transparent only when the left edge fades; otherwise the content is
        // opaque from its first pixel.
        QCOMPARE(result.first().second.alpha(), left && width > 0 ? 0 : 255);
    }

    void shadowEndsWhereItsLineReachesTheStripEdge()
    {
        const QColor peak = HorizontalScrollFade::edgeShadowPeak(false);
        QVERIFY(qAbs(peak.alphaF() - 0.15) < 0.002);
        QVERIFY(qAbs(HorizontalScrollFade::edgeShadowPeak(true).alphaF() - 0.28) < 0.002);
        const QGradientStops stops = HorizontalScrollFade::edgeShadowStops(peak);
        QCOMPARE(positions(stops), (QList<double>{0, 0.22, 1}));
        // The middle stop keeps 35 % of the peak: 0.15 * 0.35 = 0.0525.
        QVERIFY(qAbs(stops[1].second.alphaF() - 0.15 * 0.35) < 0.005);
        // About a quarter of the peak is left at the strip's inner edge.
        QVERIFY(qAbs(stops[2].second.alphaF() / peak.alphaF() - 0.2518) < 0.01);
    }

    void edgesFollowTheScrollPosition()
    {
        auto* text = new QLabel(QString(60, QLatin1Char('x')));
        HorizontalScrollFade fade(text, HorizontalScrollFadeMode::edgeShadow, 10);
        fade.resize(100, 30);
        fade.show();
        QScrollBar* bar = fade.scrollArea()->horizontalScrollBar();
        // Makes sure the text really overflows the strip, so that half of the maximum is a
        // position away from both ends.
        QVERIFY(bar->maximum() > 10);
        QVERIFY(!fade.showLeadingEdge());
        QVERIFY(fade.showTrailingEdge());
        bar->setValue(bar->maximum() / 2);
        QVERIFY(fade.showLeadingEdge());
        QVERIFY(fade.showTrailingEdge());
        bar->setValue(bar->maximum());
        QVERIFY(fade.showLeadingEdge());
        QVERIFY(!fade.showTrailingEdge());

        HorizontalScrollFade fits(new QLabel(QStringLiteral("a")),
                                  HorizontalScrollFadeMode::content, 30);
        fits.resize(100, 30);
        fits.show();
        QVERIFY(!fits.showLeadingEdge());
        QVERIFY(!fits.showTrailingEdge());
        // Content that fits needs no mask, so even the mode that fades the content leaves the
        // scroll area without a graphics effect.
        QVERIFY(fits.scrollArea()->graphicsEffect() == nullptr);
    }

    // A press on a button of the strip that takes no focus leaves the keyboard where it was
    // (the note editor beside the formatting row), not with the strip's scroll area.
    void aPressOnTheStripKeepsTheKeyboard()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* editor = new QLineEdit(&window);
        column->addWidget(editor);
        auto* button = new QToolButton;
        button->setText(QStringLiteral("Image"));
        // Qt offers the focus of a click to the parents of a widget that refuses it. A scroll area
        // accepts it by default, so without care in the strip the editor would lose the keyboard
        // here.
        button->setFocusPolicy(Qt::NoFocus);
        column->addWidget(new HorizontalScrollFade(button, HorizontalScrollFadeMode::edgeShadow, 10));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(editor->hasFocus());
    }

    void downFlingNeedsDistanceAndSpeed_data()
    {
        QTest::addColumn<double>("dy");
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("fling");
        // Distance and speed must both be enough. 45 px in 50 ms is 900 px per second and passes;
        // in 60 ms it is 750 and fails. 39 px in 10 ms is 3900 px per second, yet too short a way.
        QTest::newRow("45 px in 50 ms hides") << 45.0 << 50 << true;
        QTest::newRow("45 px in 60 ms does not") << 45.0 << 60 << false;
        QTest::newRow("39 px in 10 ms does not") << 39.0 << 10 << false;
        QTest::newRow("upwards never") << -100.0 << 20 << false;
        // Zero elapsed time gives no speed to compare, so it does not count, however long the way.
        QTest::newRow("no time") << 100.0 << 0 << false;
    }
    void downFlingNeedsDistanceAndSpeed()
    {
        QFETCH(double, dy);
        QFETCH(int, ms);
        QFETCH(bool, fling);
        DownFlingCloseHelper helper;
        int calls = 0;
        helper.handlePointerDown(QPointF(10, 100), 1000);
        // The pointer also moves 190 px sideways, which makes no difference: only the way down
        // counts. The times are passed in, so the case needs no real waiting.
        QCOMPARE(helper.handlePointerUp(QPointF(200, 100 + dy), 1000 + ms, [&] { ++calls; }),
                 fling);
        QCOMPARE(calls, fling ? 1 : 0);
        // The press is forgotten: a second release does nothing.
        QVERIFY(!helper.handlePointerUp(QPointF(10, 300), 2000, [&] { ++calls; }));
    }

    void downFlingOverTheChildTakesTheFocus()
    {
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* field = new QLineEdit;
        auto* list = new QLabel(QStringLiteral("list"));
        // Tall enough for both the press at y = 20 and the release at y = 150 to land on the
        // label.
        list->setMinimumHeight(200);
        column->addWidget(field);
        column->addWidget(list);
        int toolbarClosed = 0;
        auto* watcher = new DownFlingHideKeyboard(list, [&] { ++toolbarClosed; });
        QSignalSpy flung(watcher, &DownFlingHideKeyboard::flung);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.activateWindow();
        field->setFocus();
        // The field must hold the focus first, or the check at the end would pass without the
        // fling doing anything.
        QTRY_VERIFY(field->hasFocus());
        QTest::mousePress(list, Qt::LeftButton, {}, QPoint(20, 20));
        // The 50 ms delay gives the gesture a duration: 130 px down in that time is about 2600 px
        // per second, far past the limits of the rows above.
        QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(20, 150), 50);
        QCOMPARE(flung.size(), 1);
        QCOMPARE(toolbarClosed, 1);
        QVERIFY(!field->hasFocus());
    }
};

MIRT_REGISTER_QTEST(StepSliderAndFadeTest)
#include "step_slider_and_fade_test.moc"
