/*
 * Tests how the main window closes around an asynchronous save, and how the hosts around its
 * content show their child. A close request is refused while the save runs, and the window closes
 * later from the event loop once the save ends or its time limit passes; a failed save keeps the
 * window open once. ControlledSave stands in for the save and holds it at a gate, so a test can
 * look at the window in between. Later results are awaited with the QTRY macros, which keep events
 * running.
 */
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "shell/desktop_window_lifecycle.h"
#include "shell/quick_actions_host.h"
#include "shell/share_intent_listener.h"
#include "shell/share_intent_processing_notifier.h"
#include "ui_kit/toast_layer.h"

#include <QLabel>
#include <QPromise>
#include <QTest>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

using namespace mirt::shell;
using namespace std::chrono_literals;

namespace {

// An exit persistence that runs until the test lets it end, well or with a failure. Its state
// is shared with the running save, which may outlive the test function after a time-out.
class ControlledSave {
public:
    // The promise is started here so that its future is pending, and a save waits on it until
    // finish() is called.
    ControlledSave() { m_state->gate.start(); }

    [[nodiscard]] int runs() const { return m_state->runs; }
    void setFailing() { m_state->fail = true; }
    void finish() { m_state->gate.finish(); }

    DesktopWindowLifecycle::ExitPersistence function() const
    {
        // The coroutine reads `state` through the closure, not from its own frame, so the returned
        // function has to stay alive until the save has ended.
        return [state = m_state]() -> QCoro::Task<void> {
            // Counted before the first suspension, so runs() tells how many saves were started,
            // not how many finished.
            ++state->runs;
            co_await state->gate.future();
            // Read only after the gate opens, so setFailing() works at any time before finish().
            if (state->fail) {
                throw std::runtime_error("disk full");
            }
        };
    }

private:
    struct State {
        int runs = 0;
        bool fail = false;
        QPromise<void> gate;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

class WindowLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void closingTwiceQuicklyPersistsOnceThenCloses()
    {
        ControlledSave save;
        QWidget window;
        new DesktopWindowLifecycle(new QLabel(QStringLiteral("frame")), save.function(), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // close() returns false when the window refuses the close event. The second call arrives
        // while the save is still held at the gate, and must neither start another save nor let
        // the window go.
        QVERIFY(!window.close());
        QVERIFY(!window.close());
        QCOMPARE(save.runs(), 1);
        QVERIFY(window.isVisible());

        save.finish();
        // The window closes by itself once the save ends; the test makes no further close() call.
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(save.runs(), 1);
    }

    // With no editor open there is nothing to save: the persistence ends before the close
    // event that asked for it is over, and the window still closes.
    void aSaveWithNothingToDoStillClosesTheWindow()
    {
        QWidget window;
        new DesktopWindowLifecycle(new QLabel(QStringLiteral("frame")),
                                   []() -> QCoro::Task<void> { co_return; }, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        QTRY_VERIFY(!window.isVisible());
    }

    // The save is never released while the window is open, so only the time limit can close it.
    // The limit is cut to 100 ms, and the 2000 ms wait leaves room for a slow machine.
    void aHungSaveIsGivenUpAfterTheTimeLimit()
    {
        ControlledSave save;
        QWidget window;
        auto* lifecycle = new DesktopWindowLifecycle(new QWidget, save.function(), &window);
        lifecycle->setExitPersistenceTimeLimit(100ms);
        window.show();
        QVERIFY(!window.close());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 2000);
        QCOMPARE(save.runs(), 1);
        // Releases the save that was given up, after the window has already closed.
        save.finish();
    }

    void aFailedSaveKeepsTheWindowOnceAndSaysSo()
    {
        ControlledSave save;
        save.setFailing();
        QWidget window;
        window.resize(600, 400);
        // The failure is reported as a toast, and the checks below read it from the layer
        // installed on this window.
        mirt::ui_kit::ToastLayer::install(&window);
        new DesktopWindowLifecycle(new QWidget, save.function(), &window);
        window.show();
        QVERIFY(!window.close());
        save.finish();
        QTRY_VERIFY(!mirt::ui_kit::ToastLayer::of(&window)->messages().isEmpty());
        QVERIFY(window.isVisible());
        QVERIFY(mirt::ui_kit::ToastLayer::of(&window)->messages().first().contains(
            QStringLiteral("could not be saved")));

        // The next close quits without trying again.
        QVERIFY(window.close());
        // Still one run: the close was accepted without starting the save again.
        QCOMPARE(save.runs(), 1);
    }

    void withoutAPersistenceTheWindowClosesAtOnce()
    {
        QWidget window;
        // An empty function means there is no persistence to wait for, so close() succeeds at the
        // first call, yet the lifecycle still reports that the exit step has started.
        auto* lifecycle = new DesktopWindowLifecycle(new QWidget, {}, &window);
        window.show();
        QVERIFY(window.close());
        QVERIFY(lifecycle->exitPersistenceStarted());
    }

    void theLifecycleShowsItsChild()
    {
        auto* frame = new QLabel(QStringLiteral("frame"));
        DesktopWindowLifecycle lifecycle(frame, {});
        lifecycle.resize(300, 200);
        lifecycle.show();
        QCOMPARE(lifecycle.child(), frame);
        // The child gets the full size of the lifecycle widget, which may take a pass through the
        // event loop, hence the retrying comparison.
        QTRY_COMPARE(frame->size(), QSize(300, 200));
    }

    void shareOverlayShowsOnlyWhileProcessing()
    {
        mirt::platform::ProviderContainer container;
        ShareIntentListener listener(container, [] { return new QLabel(QStringLiteral("home")); });
        listener.resize(500, 400);
        listener.show();
        QVERIFY(listener.child());
        QVERIFY(listener.child()->isVisible());
        QVERIFY(!listener.isOverlayShown());

        // The listener was given this same container, so a change made to the notifier here
        // reaches it.
        auto& processing = container.read(shareIntentProcessingProvider);
        processing.setActive(true);
        // Checked without waiting: the overlay has to follow the notifier within the setActive
        // call itself.
        QVERIFY(listener.isOverlayShown());
        const QList<QLabel*> labels = listener.findChildren<QLabel*>();
        const bool hasText = std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QStringLiteral("Processing...");
        });
        QVERIFY(hasText);
        processing.setActive(false);
        QVERIFY(!listener.isOverlayShown());
    }

    void quickActionsHostShowsItsChildUnchanged()
    {
        QuickActionsHost host([] { return new QLabel(QStringLiteral("home")); });
        QVERIFY(qobject_cast<QLabel*>(host.child()));
        QCOMPARE(host.objectName(), QStringLiteral("QuickActionsHost"));
    }
};

MIRT_REGISTER_QTEST(WindowLifecycleTest)
#include "window_lifecycle_test.moc"
