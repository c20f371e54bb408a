/*
 * Drives the modal layer's coordinator, read from a provider container, with fake surfaces instead
 * of real windows. A typical test passes requestOpen() an opener from openerFor(), spins the event
 * loop until the surface reports itself open, then closes it through a second request, the dismiss
 * bus or the surface itself. Closing wakes the suspended opener, which reports back to the layer,
 * and the test compares the active id, the two dismiss counters and the task's result. The
 * container is rebuilt around every test, so no counter or active surface carries over.
 */
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/modal_dismiss_listener.h"

#include <QCoro/QCoroSignal>
#include <QTest>
#include <stdexcept>

using namespace mirt::ui_kit;
using mirt::platform::ProviderContainer;

// Lets the id travel in a QVariant, which addColumn() and QFETCH need for the data-driven tests.
// The macro specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(AppModalSurfaceId)

namespace {

// A surface that stays open until the layer asks it to close.
class FakeSurface final : public QObject {
    Q_OBJECT
public:
    // Set by the opener once its dismiss listener exists, so a test that has seen it true can go
    // on to send dismiss requests.
    bool isOpen = false;
    // Counts runs of the opener: a toggle that wrongly reopened the surface would show 2 here.
    int opened = 0;

    void close()
    {
        // Cleared before the signal, so that whatever closed() wakes already sees the surface as
        // shut.
        isOpen = false;
        emit closed();
    }

signals:
    void closed();
};

// The opener contract: listen under the id, show, await closing, then report it.
AppModalLayerCoordinator::Opener openerFor(AppModalLayerCoordinator& layer, AppModalSurfaceId id,
                                           FakeSurface& surface)
{
    // A lambda coroutine reads its captures from the lambda object, not from its own frame, so the
    // opener must stay alive until the task ends. The layer and the surface are held by reference
    // and must outlive it too.
    return [&layer, id, &surface]() -> QCoro::Task<> {
        ModalDismissListener listener(
            layer.bus(), id, [&surface] { surface.close(); }, nullptr);
        surface.isOpen = true;
        ++surface.opened;
        // A closed() emitted before this await would be missed. Nothing suspends between setting
        // isOpen and here, so a test that sees the flag finds the opener already waiting.
        co_await qCoro(&surface, &FakeSurface::closed);
        layer.notifyClosed(id);
    };
}

struct Counters {
    int navigation;
    int editor;
};

} // namespace

class ModalLayerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ProviderContainer> m_container;

    // Don't keep the reference past cleanup(), which destroys the container it was read from.
    AppModalLayerCoordinator& layer()
    {
        return m_container->read(appModalLayerCoordinatorProvider);
    }
    // The active surface's text form, so that failures name it.
    QString active() { return toString(layer().activeSurfaceId()); }
    Counters counters()
    {
        return {m_container->read(dismissNavigationAdaptiveSheetProvider).state(),
                m_container->read(dismissEditorAdaptiveSheetProvider).state()};
    }

private slots:
    // QTest runs init() and cleanup() around each data row as well, which is why
    // openingBumpsDismissCounters() can compare absolute values.
    void init() { m_container = std::make_unique<ProviderContainer>(); }
    void cleanup() { m_container.reset(); }

    void requestingTheOpenSurfaceClosesIt()
    {
        FakeSurface palette;
        auto first =
            layer().requestOpen(AppModalSurfaceId::commandPalette,
                                openerFor(layer(), AppModalSurfaceId::commandPalette, palette));
        // Spins the event loop, so the check holds whether the opener starts at once or later.
        QTRY_VERIFY(palette.isOpen);
        QCOMPARE(active(), toString(AppModalSurfaceId::commandPalette));

        // A second request for the active id acts as a toggle: it closes the surface, yields false
        // and leaves its own opener unrun.
        const bool second = QCoro::waitFor(
            layer().requestOpen(AppModalSurfaceId::commandPalette,
                                openerFor(layer(), AppModalSurfaceId::commandPalette, palette)));
        QCOMPARE(second, false);
        QVERIFY(!palette.isOpen);
        QCOMPARE(palette.opened, 1);
        QCOMPARE(active(), QStringLiteral("null"));
        QTRY_VERIFY(first.isReady());
        // The request that opened the surface still yields true, although a toggle closed it.
        QCOMPARE(QCoro::waitFor(first), true);
    }

    void openingAnotherSurfaceClosesTheOpenOne()
    {
        FakeSurface recent;
        FakeSurface settings;
        auto overlay =
            layer().requestOpen(AppModalSurfaceId::recentOpenedOverlay,
                                openerFor(layer(), AppModalSurfaceId::recentOpenedOverlay, recent));
        QTRY_VERIFY(recent.isOpen);
        // Read after the overlay has opened, since that opening may have moved the counters
        // itself.
        const Counters before = counters();

        auto modal =
            layer().requestOpen(AppModalSurfaceId::desktopSettings,
                                openerFor(layer(), AppModalSurfaceId::desktopSettings, settings));
        QTRY_VERIFY(settings.isOpen);
        QVERIFY(!recent.isOpen);
        QCOMPARE(active(), toString(AppModalSurfaceId::desktopSettings));
        QCOMPARE(counters().navigation, before.navigation + 1);
        QCOMPARE(counters().editor, before.editor + 1);
        QTRY_VERIFY(overlay.isReady());

        // Closed from its own side, without any request: the opener's notifyClosed() is what
        // clears the active id.
        settings.close();
        QTRY_VERIFY(modal.isReady());
        QCOMPARE(active(), QStringLiteral("null"));
    }

    void openingBumpsDismissCounters_data()
    {
        // The numbers are absolute counter values after one opening. A sheet spares its own group:
        // the navigation sheet gives 0 and 1, the preview sheet 1 and 0.
        QTest::addColumn<AppModalSurfaceId>("id");
        QTest::addColumn<int>("navigation");
        QTest::addColumn<int>("editor");
        QTest::newRow("navigation sheet closes editor sheets")
            << AppModalSurfaceId::navigationSheet << 0 << 1;
        QTest::newRow("preview sheet closes the navigation sheet")
            << AppModalSurfaceId::previewSheet << 1 << 0;
        QTest::newRow("properties sheet closes the navigation sheet")
            << AppModalSurfaceId::propertiesSheet << 1 << 0;
        QTest::newRow("any other surface closes both") << AppModalSurfaceId::spaceEdit << 1 << 1;
    }

    void openingBumpsDismissCounters()
    {
        QFETCH(AppModalSurfaceId, id);
        QFETCH(int, navigation);
        QFETCH(int, editor);
        FakeSurface surface;
        auto task = layer().requestOpen(id, openerFor(layer(), id, surface));
        QTRY_VERIFY(surface.isOpen);
        QCOMPARE(counters().navigation, navigation);
        QCOMPARE(counters().editor, editor);
        surface.close();
        QTRY_VERIFY(task.isReady());
    }

    void togglingASheetClosedTicksItsOwnCounter_data()
    {
        // Here the numbers are increases. Opening the properties sheet has already brought 1 and
        // 0; toggling it shut adds 0 and 1.
        QTest::addColumn<AppModalSurfaceId>("id");
        QTest::addColumn<int>("navigation");
        QTest::addColumn<int>("editor");
        QTest::newRow("properties sheet") << AppModalSurfaceId::propertiesSheet << 0 << 1;
        QTest::newRow("navigation sheet") << AppModalSurfaceId::navigationSheet << 1 << 0;
        QTest::newRow("other surface ticks none") << AppModalSurfaceId::commandPalette << 0 << 0;
    }

    void togglingASheetClosedTicksItsOwnCounter()
    {
        QFETCH(AppModalSurfaceId, id);
        QFETCH(int, navigation);
        QFETCH(int, editor);
        FakeSurface surface;
        auto task = layer().requestOpen(id, openerFor(layer(), id, surface));
        QTRY_VERIFY(surface.isOpen);
        const Counters before = counters();
        QCOMPARE(QCoro::waitFor(layer().requestOpen(id, openerFor(layer(), id, surface))), false);
        QCOMPARE(counters().navigation - before.navigation, navigation);
        QCOMPARE(counters().editor - before.editor, editor);
        QTRY_VERIFY(task.isReady());
    }

    void dismissAllWithNothingOpenBumpsBoth()
    {
        QCoro::waitFor(layer().dismissAll());
        QCOMPARE(counters().navigation, 1);
        QCOMPARE(counters().editor, 1);
        QVERIFY(layer().state() == AppModalLayerState::empty());
    }

    void failingOpenerLeavesNoActiveSurface()
    {
        const bool opened = QCoro::waitFor(
            layer().requestOpen(AppModalSurfaceId::pdfExportOptions, []() -> QCoro::Task<> {
                // The co_return below is never reached, but it makes the lambda a coroutine, so
                // the exception travels through the task instead of leaving the call itself.
                throw std::runtime_error("no window");
                co_return;
            }));
        QCOMPARE(opened, false);
        QCOMPARE(active(), QStringLiteral("null"));
    }

    void requestNamingTheSurfaceLeavesItOpen()
    {
        FakeSurface surface;
        auto task = layer().requestOpen(AppModalSurfaceId::spaceEdit,
                                        openerFor(layer(), AppModalSurfaceId::spaceEdit, surface));
        QTRY_VERIFY(surface.isOpen);
        // The id names the surface to spare, not the one to close; nullopt spares none.
        layer().bus().fire(ModalDismissRequest{AppModalSurfaceId::spaceEdit});
        // Gives a queued delivery time to arrive, as the check that nothing closed could otherwise
        // pass too early.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(surface.isOpen);
        layer().bus().fire(ModalDismissRequest{std::nullopt});
        QTRY_VERIFY(!surface.isOpen);
        QTRY_VERIFY(task.isReady());
    }

    void lateCloseCannotClearNewerSurface()
    {
        FakeSurface palette;
        auto task =
            layer().requestOpen(AppModalSurfaceId::commandPalette,
                                openerFor(layer(), AppModalSurfaceId::commandPalette, palette));
        QTRY_VERIFY(palette.isOpen);
        layer().notifyClosed(AppModalSurfaceId::desktopSettings);
        QCOMPARE(active(), toString(AppModalSurfaceId::commandPalette));
        // The opener still waits on this local surface, so it is brought to its end before the
        // test returns.
        palette.close();
        QTRY_VERIFY(task.isReady());
    }
};

MIRT_REGISTER_QTEST(ModalLayerTest)
#include "modal_layer_test.moc"
