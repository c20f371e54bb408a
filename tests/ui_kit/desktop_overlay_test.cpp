/*
 * Opens overlays over a live window and checks where keyboard focus ends up, when the returned
 * task becomes ready, and how often builders and close callbacks run. The builder passed to
 * showDesktopOverlay receives the route, through which the focus cases later close the overlay or
 * click on it. Conditions that depend on the event loop are awaited with QTRY macros, which keep
 * it running until they hold. The last case counts frame wake-ups around page transitions.
 */
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/desktop_overlay.h"
#include "ui_kit/frame_repair.h"
#include "ui_kit/modal_overlay.h"

#include <QApplication>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace mirt::ui_kit;

// Lets QTest::addColumn and QFETCH carry the enum in a QVariant; the macro has to stand outside
// any namespace and before the first use.
Q_DECLARE_METATYPE(DesktopOverlayFocusRestoreReason)

namespace {

// A main area with two fields (the "editor" and the "list"), the overlay opening over it.
struct Workspace {
    // Owns both fields as their parent, so list and editor are borrowed pointers that end with it.
    QWidget window;
    QLineEdit* list = nullptr;
    QLineEdit* editor = nullptr;

    // Activation is only requested here and is granted later by the window system, so cases that
    // check focus first wait for the window to become active.
    Workspace()
    {
        auto* column = new QVBoxLayout(&window);
        list = new QLineEdit(&window);
        editor = new QLineEdit(&window);
        column->addWidget(list);
        column->addWidget(editor);
        window.resize(900, 600);
        window.show();
        window.activateWindow();
    }
};

} // namespace

class DesktopOverlayTest : public QObject {
    Q_OBJECT

private slots:
    void focusGoesBackByReason_data()
    {
        QTest::addColumn<DesktopOverlayFocusRestoreReason>("reason");
        QTest::addColumn<bool>("withEditorAction");
        QTest::addColumn<QString>("focused");
        QTest::newRow("escape gives focus back")
            << DesktopOverlayFocusRestoreReason::escape << false << "list";
        QTest::newRow("toggle gives focus back")
            << DesktopOverlayFocusRestoreReason::toggleClose << false << "list";
        QTest::newRow("activation focuses the editor")
            << DesktopOverlayFocusRestoreReason::activate << true << "editor";
        QTest::newRow("activation without editor action gives focus back")
            << DesktopOverlayFocusRestoreReason::activate << false << "list";
    }

    // The list holds focus before the overlay opens and query takes it over, so the field focused
    // at the end shows what closing did.
    void focusGoesBackByReason()
    {
        QFETCH(DesktopOverlayFocusRestoreReason, reason);
        QFETCH(bool, withEditorAction);
        QFETCH(QString, focused);
        Workspace ws;
        QVERIFY(QTest::qWaitForWindowActive(&ws.window));
        ws.list->setFocus();
        QTRY_VERIFY(ws.list->hasFocus());

        mirt::platform::ProviderContainer container;
        std::optional<DesktopOverlayRoute> route;
        QLineEdit* query = nullptr;
        auto task = showDesktopOverlay(&ws.window, container, AppModalSurfaceId::commandPalette,
                                       [&](const DesktopOverlayRoute& r) {
                                           route = r;
                                           query = new QLineEdit(r.overlay());
                                           return DesktopOverlayContent{query, {}};
                                       });
        QTRY_VERIFY(route && route->isOpen());
        query->setFocus();
        QTRY_VERIFY(query->hasFocus());

        // Left empty in rows without an editor action; close must then fall back to the earlier
        // focus, even for activate.
        std::function<void()> focusEditor;
        if (withEditorAction)
            focusEditor = [&ws] { ws.editor->setFocus(); };
        route->close(reason, focusEditor);
        QTRY_VERIFY(task.isReady());
        // The table names the field as text because no Workspace exists yet when the rows are
        // built.
        QLineEdit* expected = focused == QLatin1String("list") ? ws.list : ws.editor;
        QTRY_VERIFY(expected->hasFocus());
    }

    // A layer closing over another gives the keyboard back to the one below (an update dialog
    // over the settings): Escape then reaches the settings, not the page under them.
    void closingALayerGivesFocusBackToTheLayerBelow()
    {
        Workspace ws;
        QVERIFY(QTest::qWaitForWindowActive(&ws.window));
        ws.editor->setFocus();
        QTRY_VERIFY(ws.editor->hasFocus());
        // A 200 by 40 box around the centre: for a 900 by 600 area the centre is (449, 299) and
        // the box starts at (349, 279).
        const auto place = [](const QRect& area, const QWidget&) {
            return QRect(area.center() - QPoint(100, 20), QSize(200, 40));
        };
        auto* below = new ModalOverlay(&ws.window);
        auto* settingsField = new QLineEdit;
        below->setSurface(settingsField, place);
        below->open();
        QTRY_VERIFY(settingsField->hasFocus());
        QPointer<ModalOverlay> above = new ModalOverlay(&ws.window);
        auto* dialogField = new QLineEdit;
        above->setSurface(dialogField, place);
        above->open();
        QTRY_VERIFY(dialogField->hasFocus());
        above->close();
        // Checked without waiting: focus has to be back by the time close returns.
        QVERIFY(settingsField->hasFocus());
        QSignalSpy escapes(below, &ModalOverlay::escapePressed);
        // Sent to whatever has focus, as a real key press would be, so the count shows which layer
        // hears it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(escapes.count(), 1);
        below->close();
        QVERIFY(ws.editor->hasFocus());
    }

    void barrierPressLeavesFocusAlone()
    {
        Workspace ws;
        QVERIFY(QTest::qWaitForWindowActive(&ws.window));
        ws.list->setFocus();
        mirt::platform::ProviderContainer container;
        QPointer<ModalOverlay> overlay;
        auto task =
            showDesktopOverlay(&ws.window, container, AppModalSurfaceId::commandPalette,
                               [&](const DesktopOverlayRoute& r) {
                                   overlay = r.overlay();
                                   return DesktopOverlayContent{new QLineEdit(r.overlay()), {}};
                               });
        QTRY_VERIFY(overlay);
        // Somewhere else took the focus meanwhile; closing from outside must not steal it.
        ws.editor->setFocus();
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(task.isReady());
        // Gives a late focus restore the chance to run, so the check below would catch it.
        QTest::qWait(10);
        QVERIFY(ws.editor->hasFocus());
        // Read from the same container the overlay was opened with; the surface must be released
        // by now.
        auto& layer = container.read(appModalLayerCoordinatorProvider);
        QVERIFY(!layer.activeSurfaceId().has_value());
    }

    // The second call with the same surface id acts as a toggle: its own task ends without a
    // build, and the first overlay closes. Hence one build and one onClosed call for two requests.
    void requestingAnOpenOverlayClosesIt()
    {
        Workspace ws;
        mirt::platform::ProviderContainer container;
        int builds = 0;
        auto builder = [&builds](const DesktopOverlayRoute& r) {
            ++builds;
            return DesktopOverlayContent{new QLineEdit(r.overlay()), {}};
        };
        int closedCalls = 0;
        DesktopOverlayOptions options;
        options.onClosed = [&closedCalls] { ++closedCalls; };
        auto first = showDesktopOverlay(&ws.window, container,
                                        AppModalSurfaceId::recentOpenedOverlay, builder, options);
        QTRY_COMPARE(builds, 1);
        auto second = showDesktopOverlay(&ws.window, container,
                                         AppModalSurfaceId::recentOpenedOverlay, builder, options);
        QTRY_VERIFY(second.isReady());
        QTRY_VERIFY(first.isReady());
        QCOMPARE(builds, 1);
        QCOMPARE(closedCalls, 1);
        QTRY_VERIFY(ModalOverlay::openOverlays(&ws.window).isEmpty());
    }

    void navigationWakesOncePerSettledTransition()
    {
        NavigationRepairObserver observer;
        // The counter is static and other cases may have raised it, so later values are compared
        // with this one.
        const int before = FrameRepair::wakeCount();
        observer.didPush(nullptr);
        QCOMPARE(FrameRepair::wakeCount(), before + 1);

        QWidget page;
        QPropertyAnimation transition(&page, "pos");
        transition.setDuration(20);
        transition.setStartValue(QPoint(100, 0));
        transition.setEndValue(QPoint(0, 0));
        transition.start();
        // A running transition wakes twice, once at the push and once after its 20 ms are over;
        // the push without one above woke a single time.
        observer.didPush(&transition);
        QCOMPARE(FrameRepair::wakeCount(), before + 2);
        QTRY_COMPARE(FrameRepair::wakeCount(), before + 3);

        FrameRepair::fixDrawerScheduledFrame(true);
        QCOMPARE(FrameRepair::wakeCount(), before + 3);
    }
};

MIRT_REGISTER_QTEST(DesktopOverlayTest)
#include "desktop_overlay_test.moc"
