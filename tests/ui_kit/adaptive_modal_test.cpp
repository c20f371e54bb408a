/*
 * Opens adaptive modals in real, shown windows and checks their size, position, keyboard focus and
 * the ways in which they close. A test makes a window of a chosen size, opens a modal whose pages
 * come from a small route factory, then finds the surface among the window's children and acts on
 * it. Opening hands back a task that becomes ready once the modal has ended, with the result as a
 * QVariant. The window is a member, so it outlives the locals of a test body and is destroyed in
 * cleanup(). Animations are a process-wide switch, off for the run, and a test that turns them on
 * has to turn them off again.
 */
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_surface.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/modal_escape_state.h"
#include "ui_kit/modal_keyboard_avoidance.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

using namespace mirt::ui_kit;

// Lets the enum be a column of a test table, since addColumn() and QFETCH work through its meta
// type. The macro specialises a Qt template, so it has to stay at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(AdaptiveModalSize)

namespace {

// A page of a given height with one text field, so that sizes and focus can be checked.
QWidget* makePage(const QString& title, int bodyHeight)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* field = new QLineEdit(body);
    // Every page made here uses this name. With two pages open, search from the page in question,
    // as a search from the window may find the other page's field.
    field->setObjectName(QStringLiteral("field"));
    column->addWidget(field);
    auto* filler = new QLabel(QStringLiteral("filler"), body);
    // This is a minimum, so the layout cannot squeeze it. The page as a whole is taller than
    // bodyHeight, because the text field, margins and spacing come on top.
    filler->setMinimumHeight(bodyHeight);
    column->addWidget(filler);
    return new AdaptiveModalScaffold(title, body);
}

// Returns a factory that holds its own copy of the height, so it stays valid after this call has
// returned. The route's name also serves as the page's title.
ModalRouteFactory routes(int bodyHeight = 100)
{
    return [bodyHeight](const ModalRouteSettings& settings) -> QWidget* {
        if (settings.name == QLatin1String("/") || settings.name == QLatin1String("/details"))
            return makePage(settings.name, bodyHeight);
        // No page for other names. unknownFirstPageYieldsNone() depends on this null.
        return nullptr;
    };
}

// Searches all descendants and gives null when no surface is left, which the tests also use as
// proof that a modal has gone. It expects at most one modal in the window.
AdaptiveModalSurface* openSurface(QWidget& window)
{
    return window.findChild<AdaptiveModalSurface*>();
}

} // namespace

class AdaptiveModalTest : public QObject {
    Q_OBJECT

private:
    // A member and not a local, because a failing QVERIFY returns from the test body at once. The
    // window is then still destroyed in cleanup().
    std::unique_ptr<QWidget> m_window;

    // Replaces the previous window, so the reference is good only until the next call or
    // cleanup(). The result of waiting for exposure does not fail the test. Activation is only
    // requested here, which is why tests that need real keyboard focus also wait for the window to
    // become active.
    QWidget& window(int width, int height)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, height);
        m_window->show();
        m_window->activateWindow();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_window.get());
        return *m_window;
    }

private slots:
    // Qt Test runs this once, before the first test function. The switch is static and so covers
    // every navigator made later.
    void initTestCase() { ModalNavigator::setAnimationsEnabled(false); }
    // Runs after each test function and each data row, failed ones included.
    void cleanup() { m_window.reset(); }

    // Two neighbouring widths, so that moving the limit by a single pixel makes one of the rows
    // fail.
    void sheetUpToTheThreshold_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("523 px shows a sheet") << 523 << true;
        QTest::newRow("524 px shows a dialog") << 524 << false;
    }

    void sheetUpToTheThreshold()
    {
        QFETCH(int, width);
        QFETCH(bool, sheet);
        QWidget& w = window(width, 700);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes());
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface != nullptr);
        QCOMPARE(surface->isSheet(), sheet);
        // The value passed here has to come out of the task unchanged.
        surface->close(QStringLiteral("done"));
        // Polled before waitFor(), because this gives up after a timeout while waitFor() would
        // block on a task that never finishes.
        QTRY_VERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(task).toString(), QStringLiteral("done"));
    }

    // The last row shows the standard box giving way: its usual 560 px would span the whole 560 px
    // window, so it is 512 px wide, 48 px less than the window.
    void dialogBoxBySizeClass_data()
    {
        QTest::addColumn<AdaptiveModalSize>("size");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("box");
        QTest::newRow("standard in 1000x800")
            << AdaptiveModalSize::standard << QSize(1000, 800) << QSize(560, 632);
        QTest::newRow("large in 1000x800")
            << AdaptiveModalSize::large << QSize(1000, 800) << QSize(850, 600);
        QTest::newRow("standard in 560x500")
            << AdaptiveModalSize::standard << QSize(560, 500) << QSize(512, 377);
    }

    void dialogBoxBySizeClass()
    {
        QFETCH(AdaptiveModalSize, size);
        // This local hides the method of the same name for the rest of the body, hence the this->
        // in the call below.
        QFETCH(QSize, window);
        QFETCH(QSize, box);
        // Checks the calculation by itself first, so a wrong rule can be told from a surface that
        // fails to follow it. toSize() rounds to whole pixels.
        QCOMPARE(ModalLayout::dialogMaxSize(size, QSizeF(window)).toSize(), box);

        // A page taller than the box fills it exactly and scrolls inside.
        QWidget& w = this->window(window.width(), window.height());
        AdaptiveModalOptions options;
        options.size = size;
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes(2000), options);
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface != nullptr);
        QCOMPARE(surface->geometry().size(), box);
        // QRect::center() works in whole pixels. For a height of 377 in a window of 500, the top
        // must be at 61: rows 61 to 437 have their centre at 249, as do rows 0 to 499.
        QCOMPARE(surface->geometry().center(), w.rect().center());
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    void aGrowingPageMovesOnlyTheBottomEdge()
    {
        QWidget& w = window(1000, 800);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes(40));
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface != nullptr);
        // Opened centred.
        QTRY_COMPARE(surface->geometry().center().y(), w.rect().center().y());
        // Seen by the user from here on.
        surface->repaint();
        // The reference for the steps below, read only after the dialog has been centred and
        // painted.
        const int top = surface->geometry().top();
        QLabel* filler = nullptr;
        // The filler has no object name, so it is recognised by its text.
        for (QLabel* label : surface->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("filler"))
                filler = label;
        }
        QVERIFY(filler != nullptr);
        // Starting from 40, the page grows, shrinks and grows again, which covers both directions.
        // Neighbouring values must differ, or the wait for a new height would time out.
        for (const int grown : {120, 80, 240}) {
            const int before = surface->height();
            filler->setMinimumHeight(grown);
            // A new minimum height reaches the dialog through posted layout events, so the event
            // loop has to run before the height can change.
            QTRY_VERIFY(surface->height() != before);
            QCOMPARE(surface->geometry().top(), top);
        }
        // Taller than the centred largest box allows: it moves up just enough, then scrolls.
        filler->setMinimumHeight(2000);
        // 632 is the height of the largest standard box in a 1000x800 window, as in
        // dialogBoxBySizeClass_data().
        QTRY_COMPARE(surface->height(), 632);
        // That makes the top 84. The shorter dialog was centred and so began lower; from there,
        // 632 px would reach past the place of the centred box.
        QCOMPARE(surface->geometry().top(), (800 - 632) / 2);
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    void scrollingUnderARoundedCornerRepaints()
    {
        // A scroll that copies pixels would carry the scrim from outside a masked corner into
        // the page; Qt copies only when nothing lies over the scrolled rectangle.
        QWidget& w = window(1000, 800);
        // At 2000 px the page is far taller than the 632 px box, so it has something to scroll.
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes(2000));
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface != nullptr);
        QList<QRect> guarded;
        for (QWidget* child : surface->findChildren<QWidget*>(QStringLiteral("AdaptiveModalCornerGuard"),
                                                              Qt::FindDirectChildrenOnly)) {
            // Hidden guards cover nothing. The guards must also let the mouse through, or they
            // would swallow presses meant for the page under the corners.
            if (child->isVisible() && child->testAttribute(Qt::WA_TransparentForMouseEvents))
                guarded << child->geometry();
        }
        // The surface's own rectangle and the geometry of its direct children share one coordinate
        // system, so no mapping is needed.
        const QRect box = surface->rect();
        // QRect's corner points are the outermost pixels still inside the rectangle, so a guard
        // that reaches the edge contains them.
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            const bool covered = std::any_of(guarded.cbegin(), guarded.cend(),
                                             [corner](const QRect& r) { return r.contains(corner); });
            QVERIFY2(covered, qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        }
        // Above the pages.
        const QList<QObject*> children = surface->children();
        auto* navigator = surface->navigator();
        // children() lists widgets from the bottom of the stack to the top, so a higher index is
        // painted later. This search also goes deeper than direct children: a guard nested further
        // down would get index -1 and fail.
        for (QWidget* guard : surface->findChildren<QWidget*>(QStringLiteral("AdaptiveModalCornerGuard")))
            QVERIFY(children.indexOf(guard) > children.indexOf(navigator));
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    // Only the height follows the page. The width stays at the full 560 px, however little the
    // page holds.
    void shortPagesMakeSmallerDialogs()
    {
        QWidget& w = window(1000, 800);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes(40));
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface->height() < 632);
        QCOMPARE(surface->width(), 560);
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    void aPageThatGrowsGrowsItsDialog()
    {
        QWidget& w = window(1000, 800);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes(40));
        AdaptiveModalSurface* surface = openSurface(w);
        const int before = surface->height();
        // A section of the form opens: the dialog follows instead of scrolling a short window.
        auto* field = surface->navigator()->currentPage()->findChild<QLineEdit*>(
            QStringLiteral("field"));
        // Made without a parent; adding it to the layout below makes it a child of the page's
        // body.
        auto* section = new QWidget;
        auto* column = new QVBoxLayout(section);
        // The Minimum policy, which is also the default for the vertical direction, keeps the
        // layout from shrinking the spacer below 300 px.
        column->addSpacerItem(new QSpacerItem(10, 300, QSizePolicy::Minimum));
        field->parentWidget()->layout()->addWidget(section);
        // The section adds at least 300 px. Asking for 250 leaves room for differences in layout,
        // yet a dialog that scrolled at its old height would still fail.
        QTRY_VERIFY2(surface->height() >= before + 250,
                     qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(surface->height())));
        // Deleting the widget also takes it out of its layout, so the dialog must come back to
        // exactly its former height.
        delete section;
        QTRY_COMPARE(surface->height(), before);
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    void aPageWrappingItsScaffoldGetsItsHeight()
    {
        QWidget& w = window(1000, 800);
        // Ignores the route's name and returns a plain widget, so the modal cannot count on the
        // page itself being a scaffold. makePage() adds a second scaffold inside the first.
        const ModalRouteFactory wrapped = [](const ModalRouteSettings&) -> QWidget* {
            auto* page = new QWidget;
            auto* scaffold = new AdaptiveModalScaffold(
                QStringLiteral("Wrapped"), makePage(QStringLiteral("body"), 200), {}, page);
            auto* column = new QVBoxLayout(page);
            // Without margins the wrapper adds no height of its own to that of the scaffold.
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(scaffold);
            return page;
        };
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), wrapped);
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface != nullptr);
        // The filler alone needs 200 px, so a dialog that showed the whole page must be taller
        // than that.
        QVERIFY2(surface->height() > 200, qPrintable(QString::number(surface->height())));
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    void escapeInTextFieldOnlyLeavesTheField()
    {
        QWidget& w = window(900, 700);
        // A field in an inactive window does not report hasFocus(), and the checks below would
        // fail for that reason alone.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes());
        auto* field = w.findChild<QLineEdit*>(QStringLiteral("field"));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        // keyClick() delivers the key before it returns, so the focus can be checked on the next
        // line without waiting.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!field->hasFocus());
        QVERIFY(!task.isReady());
        QVERIFY(openSurface(w) != nullptr);

        // The same press is not seen twice; the next one closes the modal.
        QCoreApplication::processEvents();
        // The field has given up the focus, so the key goes to the widget that holds it now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(task.isReady());
        // An invalid QVariant means dismissed without a result, unlike close() with a value.
        QVERIFY(!QCoro::waitFor(task).isValid());
    }

    void handledEscapeLeavesModalAlone()
    {
        QWidget& w = window(900, 700);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes());
        AdaptiveModalSurface* surface = openSurface(w);
        // Plays the part of a control that has already used the Escape press for itself. While the
        // mark is pending, the dismiss chain leaves the modal open.
        ModalEscapeState::markAdaptiveModalEscapeDeferral();
        surface->runDismissChain();
        QVERIFY(!task.isReady());
        // Nothing here removes the mark; it goes while the event loop runs. The count is static,
        // so it must be back at zero before another modal is dismissed.
        QTRY_COMPARE(ModalEscapeState::pendingEscapeDeferrals(), 0);
        surface->runDismissChain();
        QTRY_VERIFY(task.isReady());
    }

    void leaveCheckGuardsEscapeAndBarrier()
    {
        QWidget& w = window(900, 700);
        int asked = 0;
        bool allow = false;
        AdaptiveModalOptions options;
        // The callback reads and changes the two locals by reference, so the test can change the
        // answer between two attempts without reopening the modal.
        options.confirmLeave = [&]() -> QCoro::Task<bool> {
            ++asked;
            co_return allow;
        };
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes(), options);
        AdaptiveModalSurface* surface = openSurface(w);
        surface->runDismissChain();
        // The count has already risen when runDismissChain() returns, so the question is asked
        // within the call itself.
        QCOMPARE(asked, 1);
        // Gives a wrongly posted close the chance to happen before the modal is checked for still
        // being open.
        QCoreApplication::processEvents();
        QVERIFY(!task.isReady());
        QVERIFY(openSurface(w) != nullptr);

        allow = true;
        surface->runDismissChain();
        // A refusal is not remembered: each attempt asks again.
        QCOMPARE(asked, 2);
        QTRY_VERIFY(task.isReady());
    }

    void backGoesOnePageThenCloses()
    {
        QWidget& w = window(900, 700);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes());
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface->navigator()->pushNamed(QStringLiteral("/details")));
        QCOMPARE(surface->navigator()->depth(), 2);

        // The overlay is the surface's parent and takes presses beside the dialog. The point (2,
        // 2) lies in the window's corner, well outside the centred dialog.
        auto* overlay = qobject_cast<ModalOverlay*>(surface->parentWidget());
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(surface->navigator()->depth(), 1);
        QVERIFY(!task.isReady());
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(task.isReady());
        QVERIFY(!QCoro::waitFor(task).isValid());
    }

    void pressOnAPageSlidingInStaysInsideTheDialog()
    {
        QWidget& w = window(900, 700);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes());
        AdaptiveModalSurface* surface = openSurface(w);
        // On for this one push only, so the new page starts at the edge instead of in place. The
        // switch goes back at once because it is shared with the later tests.
        ModalNavigator::setAnimationsEnabled(true);
        QVERIFY(surface->navigator()->pushNamed(QStringLiteral("/details")));
        ModalNavigator::setAnimationsEnabled(false);
        // The new page still lies mostly beyond the dialog's edge: a press on one of its
        // controls there is the page's own, never one on the barrier.
        QWidget* page = surface->navigator()->currentPage();
        QLabel* filler = nullptr;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == QLatin1String("filler"))
                filler = label;
        QVERIFY(filler != nullptr);
        const QPoint centre = filler->mapTo(surface, filler->rect().center());
        // Guards the premise of the test: with the page already in place, the click would prove
        // nothing about the area outside the dialog.
        QVERIFY2(!surface->rect().contains(centre), "the page has not slid in yet");
        // With no position given, the click lands in the middle of the label. A QLabel does not
        // handle a plain press, so the event climbs to its parents and has to be stopped before it
        // reaches the overlay.
        QTest::mouseClick(filler, Qt::LeftButton);
        // A press taken for one on the barrier would have gone back a page, leaving a depth of 1.
        QCOMPARE(surface->navigator()->depth(), 2);
        QVERIFY(!task.isReady());
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    // Back from a page that held the keyboard leaves it on the page below, so the next Escape
    // still reaches the modal instead of the window under it.
    void backKeepsTheKeyboardInTheModal()
    {
        QWidget& w = window(900, 700);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes());
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface->navigator()->pushNamed(QStringLiteral("/details")));
        QWidget* details = surface->navigator()->currentPage();
        auto* field = details->findChild<QLineEdit*>(QStringLiteral("field"));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(surface->navigator()->pop());
        QTRY_VERIFY(!details->isVisible() || surface->navigator()->depth() == 1);
        // Carries out pending deleteLater() calls now, so that a page waiting for deletion is gone
        // before the focus is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // There is no single event to wait for, so a fixed pause lets late focus changes happen
        // first.
        QTest::qWait(400);
        QVERIFY(surface->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(task.isReady());
    }

    // A surface that takes the keyboard while it is built, before its layer shows, still
    // hands it back on closing to what held it when the layer was made.
    void closingGivesTheKeyboardBackAfterAnEarlyFocus()
    {
        QWidget& w = window(900, 700);
        auto* own = new QLineEdit(&w);
        own->show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        own->setFocus();
        QTRY_VERIFY(own->hasFocus());
        // Made while the window's own field has the keyboard, which is the state that closing must
        // restore.
        auto* overlay = new ModalOverlay(&w);
        auto* surface = new QLineEdit;
        // The centre of the area becomes the top left corner of the field. Its exact place does
        // not matter here, only that it lies within the window.
        overlay->setSurface(surface, [](const QRect& area, const QWidget&) {
            return QRect(area.center(), QSize(200, 30));
        });
        // Comes before open() on purpose: an overlay that noted the focus only on opening would
        // remember its own surface.
        surface->setFocus();
        overlay->open();
        QTRY_VERIFY(surface->hasFocus());
        overlay->close();
        QVERIFY(own->hasFocus());
    }

    // The control holding the keyboard goes (a page rebuilt after a language switch): the modal
    // gets it back, so Escape still closes it.
    void theKeyboardComesBackToTheModal()
    {
        QWidget& w = window(900, 700);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Starts directly on the second route, so the first page need not be "/".
        auto task = AdaptiveModal::show(&w, QStringLiteral("/details"), routes());
        AdaptiveModalSurface* surface = openSurface(w);
        auto* field = surface->findChild<QLineEdit*>(QStringLiteral("field"));
        QVERIFY(field != nullptr);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        delete field;
        // isAncestorOf() does not count the widget itself, so the surface is compared separately.
        QTRY_VERIFY(QApplication::focusWidget() == surface ||
                    surface->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(task.isReady());
    }

    void unknownFirstPageYieldsNone()
    {
        QWidget& w = window(900, 700);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/missing"), routes());
        // The factory returns null for this name, yet the caller still gets a task that finishes,
        // with an invalid result.
        QTRY_VERIFY(task.isReady());
        QVERIFY(!QCoro::waitFor(task).isValid());
        QTRY_VERIFY(openSurface(w) == nullptr);
    }

    void sheetDragLimitsByPresentation_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("closesAtMinimum");
        QTest::newRow("sheet shrinks to 40 % and closes") << false << true;
        QTest::newRow("full-screen sheet stays at 92 % without a handle") << true << false;
    }

    void sheetDragLimitsByPresentation()
    {
        QFETCH(bool, fullScreen);
        QFETCH(bool, closesAtMinimum);
        QWidget& w = window(400, 800);
        AdaptiveModalOptions options;
        options.narrowPresentation = fullScreen ? AdaptiveModalNarrowPresentation::fullScreen
                                                : AdaptiveModalNarrowPresentation::sheet;
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes(), options);
        AdaptiveModalSurface* surface = openSurface(w);
        QVERIFY(surface != nullptr && surface->isSheet());
        QCOMPARE(surface->sheetExtent(), 0.92);
        // For the full-screen sheet the minimum equals the opening extent, which leaves a drag no
        // room at all.
        QCOMPARE(surface->sheetMinExtent(), fullScreen ? 0.92 : 0.40);
        // The page starts right under the handle area; without a handle, at the very top.
        QCOMPARE(surface->navigator()->y(), fullScreen ? 0 : 16);
        QTRY_COMPARE(surface->geometry().bottom(), w.rect().bottom());

        // Pull the top edge all the way down.
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(200, 4));
        // A move event names no button as its cause but lists the left one as held, which marks it
        // as a drag. In an 800 px window the sheet is 736 px high, so a pull of 786 px asks for
        // less than nothing and the extent has to stop at its minimum.
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 790),
                         surface->mapToGlobal(QPointF(200, 790)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 790));
        QCOMPARE(surface->sheetExtent(), surface->sheetMinExtent());
        if (closesAtMinimum) {
            QTRY_VERIFY(task.isReady());
            return;
        }
        // Nothing should happen here, so there is nothing to poll for. The pause only gives a
        // delayed close time to show itself.
        QTest::qWait(50);
        QVERIFY(!task.isReady());
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    void sheetKeepsAboveTheKeyboard()
    {
        double keyboard = 0;
        // Replaces the source of the keyboard height for the whole process. It reads the local
        // variable by reference, so the test sets the height just by assigning to it.
        ModalKeyboardAvoidance::setInsetSource([&keyboard](const QWidget*) { return keyboard; });
        QStringList lines;
        ModalKeyboardAvoidance::setDiagnosticSink(
            [&lines](const QString& id, const QWidget*, int build) {
                lines << QStringLiteral("%1 #%2").arg(id).arg(build);
            });
        QWidget& w = window(400, 800);
        auto task = AdaptiveModal::show(&w, QStringLiteral("/"), routes());
        AdaptiveModalSurface* surface = openSurface(w);
        QTRY_COMPARE(surface->geometry().bottom(), w.rect().bottom());

        keyboard = 300;
        auto* avoidance = w.findChild<ModalKeyboardAvoidance*>();
        QVERIFY(avoidance != nullptr);
        // Assigning to the variable raises no event, so the new height has to be fetched
        // explicitly.
        avoidance->refresh();
        QTRY_COMPARE(surface->geometry().bottom(), w.rect().bottom() - 300);
        // The keyboard leaves 500 of the 800 px, and the sheet takes 92 % of that, 460 px, instead
        // of 92 % of the whole window.
        QCOMPARE(surface->height(), qRound(500 * 0.92));
        // One line for opening and one for the change, numbered from 0. A needless extra rebuild
        // would add a line and fail.
        QCOMPARE(lines, (QStringList{"adaptiveModal.sheet #0", "adaptiveModal.sheet #1"}));

        // Both hooks are static and refer to locals of this body, so they are removed before it
        // ends.
        ModalKeyboardAvoidance::setInsetSource({});
        ModalKeyboardAvoidance::setDiagnosticSink({});
        surface->close();
        QTRY_VERIFY(task.isReady());
    }

    void registeredModalClosesWhenAnotherSurfaceOpens()
    {
        QWidget& w = window(900, 700);
        // Declared before the two tasks and therefore destroyed after them, as locals go in
        // reverse order.
        mirt::platform::ProviderContainer container;
        auto modal = AdaptiveModal::open(container, &w, AppModalSurfaceId::spaceEdit,
                                         QStringLiteral("/"), routes());
        QTRY_VERIFY(openSurface(w) != nullptr);
        auto& layer = container.read(appModalLayerCoordinatorProvider);
        QVERIFY(layer.activeSurfaceId() == AppModalSurfaceId::spaceEdit);

        // The second surface has an empty body, so the request alone must make the first modal
        // finish.
        auto other = layer.requestOpen(AppModalSurfaceId::desktopSettings,
                                       []() -> QCoro::Task<> { co_return; });
        QTRY_VERIFY(modal.isReady());
        QTRY_VERIFY(other.isReady());
        QTRY_VERIFY(openSurface(w) == nullptr);
    }
};

// The include below brings in the moc output, which a Q_OBJECT class defined in a .cpp file needs
// in that same file.
MIRT_REGISTER_QTEST(AdaptiveModalTest)
#include "adaptive_modal_test.moc"
