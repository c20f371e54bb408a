/*
 * Drives deferred calls, awaitable microtasks and frames, and an event stream through a real Qt
 * event loop. The usual path is to start some work, check at once what must not have happened yet,
 * and then let the loop turn until the result shows. Small coroutines and a recorder write into
 * logs, and the order of the entries is what gets compared. Callbacks and coroutines hold
 * references to locals of the test case, so a case has to wait for them, or end them, before it
 * returns.
 */
#include "platform/deferred.h"
#include "platform/event_stream.h"
#include "platform/frame_scheduler.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <thread>

using namespace mirt::platform;

namespace {

// QCoro tasks run eagerly up to their first suspension, so "before" is in the log when the call
// returns. The log is used again after resuming, so the caller must keep it alive until then.
QCoro::Task<> recordAfterMicrotask(std::vector<QString>& log)
{
    log.push_back(QStringLiteral("before"));
    co_await microtask();
    log.push_back(QStringLiteral("after"));
}

// After the await only the log is used, not the widget, so a caller may delete the widget while
// this is suspended.
QCoro::Task<> recordAfterFrame(QWidget* widget, std::vector<QString>& log)
{
    co_await afterFrame(widget);
    log.push_back(QStringLiteral("frame"));
}

// What a listener saw, in order.
struct Recorder {
    std::vector<int> events;
    QString error;
    bool done = false;

    // The handlers capture this, so the recorder must stay at its address and outlive the
    // deliveries made to it.
    EventStream<int>::EventFn onEvent()
    {
        return [this](const int& e) { events.push_back(e); };
    }
    // Keeps only the text, so an error given as a string and one given as an exception can be
    // compared in the same way.
    EventStream<int>::ErrorFn onError()
    {
        return [this](const StreamError& e) { error = e.text(); };
    }
    EventStream<int>::DoneFn onDone()
    {
        return [this] { done = true; };
    }
};

} // namespace

// Qt Test finds the cases through the meta-object, so they have to stay private slots. A slot
// named like a case with _data appended supplies its rows.
class AsyncTest final : public QObject {
    Q_OBJECT
private slots:
    void deferRunsInALaterTurnUnlessTheGuardIsGone()
    {
        int ran = 0;
        auto* guard = new QObject;
        defer(guard, [&] { ++ran; });
        QCOMPARE(ran, 0);
        QTRY_COMPARE(ran, 1);

        // The call is queued first and the guard deleted before the loop turns, so the call is
        // pending when its guard goes.
        defer(guard, [&] { ++ran; });
        delete guard;
        // A fixed wait is needed to show that something does not happen: ran is already 1, so
        // QTRY_COMPARE would pass without giving a stray call time to run.
        QTest::qWait(5);
        QCOMPARE(ran, 1);
    }

    void microtaskResumesAfterTheCurrentTask()
    {
        std::vector<QString> log;
        auto task = recordAfterMicrotask(log);
        // Written while the coroutine is suspended, so it must land between the coroutine's two
        // entries.
        log.push_back(QStringLiteral("caller continues"));
        QTRY_COMPARE(log.size(), std::size_t(3));
        const std::vector<QString> expected{
            QStringLiteral("before"), QStringLiteral("caller continues"), QStringLiteral("after")};
        QCOMPARE(log, expected);
    }

    void postFrameCallbacksRunAfterThePaint()
    {
        QWidget window;
        window.resize(200, 100);
        window.show();
        // A window that is not exposed gets no paint, and the case below depends on one.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FrameScheduler scheduler(&window);
        // -1 means the callback has not run. The wait asks for at least 1, so a callback that came
        // before the first counted frame and stored 0 would fail as well.
        int framesAtCallback = -1;
        scheduler.addPostFrameCallback([&] { framesAtCallback = scheduler.framesDrawn(); });
        QCOMPARE(scheduler.pendingCount(), 1);
        QTRY_VERIFY(framesAtCallback >= 1);
        QVERIFY(scheduler.hasDrawnFrame());
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void hiddenTargetRunsAfterAZeroTimer()
    {
        QWidget hidden;
        // The widget is never shown, so no paint can trigger the callback; hasDrawnFrame() staying
        // false confirms that it came by the other route.
        FrameScheduler scheduler(&hidden);
        int ran = 0;
        scheduler.addPostFrameCallback([&] { ++ran; });
        QCOMPARE(ran, 0);
        QTRY_COMPARE(ran, 1);
        QVERIFY(!scheduler.hasDrawnFrame());
    }

    void flushRunsPendingCallbacksInOrder()
    {
        QWidget hidden;
        FrameScheduler scheduler(&hidden);
        std::vector<int> order;
        scheduler.addPostFrameCallback([&] { order.push_back(1); });
        scheduler.addPostFrameCallback([&] { order.push_back(2); });
        // The order is compared without turning the loop, so flush() has to run the callbacks
        // before it returns.
        scheduler.flush();
        QCOMPARE(order, (std::vector<int>{1, 2}));
        QTest::qWait(5);
        QCOMPARE(order.size(), std::size_t(2)); // nothing runs twice
    }

    void afterFrameResumesAlsoWhenTheWidgetDies()
    {
        std::vector<QString> log;
        auto* widget = new QWidget;
        widget->resize(100, 100);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        auto shown = recordAfterFrame(widget, log);
        QTRY_COMPARE(log.size(), std::size_t(1));

        // The widget is deleted before the loop turns again, so no later paint can resume this
        // wait. The second log entry must come from the widget's destruction.
        auto dying = recordAfterFrame(widget, log);
        delete widget;
        QTRY_COMPARE(log.size(), std::size_t(2));
    }

    void eventsWaitForTheListenerAndArriveInOrder()
    {
        EventStream<int> stream;
        // 1 and 2 are added before there is a listener, 3 after listening but before delivery, and
        // 4 after the close. The listener must therefore see 1, 2, 3.
        stream.add(1);
        stream.add(2);
        Recorder recorder;
        stream.listen(nullptr, recorder.onEvent(), recorder.onError(), recorder.onDone());
        QVERIFY(recorder.events.empty()); // delivery is always in a later turn
        stream.add(3);
        stream.close();
        stream.add(4); // after the end: dropped
        QTRY_VERIFY(recorder.done);
        QCOMPARE(recorder.events, (std::vector<int>{1, 2, 3}));
        QVERIFY(recorder.error.isEmpty());
    }

    void errorEndsTheStream_data()
    {
        QTest::addColumn<bool>("asException");
        QTest::newRow("error text") << false;
        QTest::newRow("exception") << true;
    }

    void errorEndsTheStream()
    {
        QFETCH(bool, asException);
        EventStream<int> stream;
        Recorder recorder;
        stream.listen(nullptr, recorder.onEvent(), recorder.onError(), recorder.onDone());
        stream.add(1);
        // Both forms must reach the listener as the same text.
        if (asException) {
            stream.addError(
                StreamError{{}, std::make_exception_ptr(std::runtime_error("部署失败"))});
        } else {
            stream.addError(StreamError{QStringLiteral("部署失败"), {}});
        }
        // The error has already ended the stream, so this close must not produce a done call. The
        // short wait further down gives a stray one time to arrive.
        stream.close();
        QTRY_COMPARE(recorder.error, QStringLiteral("部署失败"));
        QTest::qWait(5);
        QCOMPARE(recorder.events, std::vector<int>{1});
        QVERIFY(!recorder.done);
        QVERIFY(stream.isEnded());
    }

    void cancelTellsTheProducerAndStopsDelivery()
    {
        EventStream<int> stream;
        int cancelled = 0;
        stream.onCancel([&] { ++cancelled; });
        Recorder recorder;
        stream.listen(nullptr, [&](const int& e) {
            recorder.events.push_back(e);
            // 2 is already queued when the listener cancels during 1, so the recorder must end
            // with 1 alone.
            stream.cancel(); // from inside the listener
        });
        stream.add(1);
        stream.add(2);
        QTRY_COMPARE(cancelled, 1);
        QTest::qWait(5);
        QCOMPARE(recorder.events, std::vector<int>{1});
        QVERIFY(stream.isCancelled());
        // Cancelling again must not tell the producer a second time.
        stream.cancel();
        QCOMPARE(cancelled, 1);
    }

    void destroyedContextCancels()
    {
        EventStream<int> stream;
        int cancelled = 0;
        stream.onCancel([&] { ++cancelled; });
        auto* context = new QObject;
        Recorder recorder;
        stream.listen(context, recorder.onEvent());
        // The context dies before the event is added, so the listener must not see it and the
        // producer hears of the cancellation.
        delete context;
        stream.add(1);
        QTRY_COMPARE(cancelled, 1);
        QVERIFY(recorder.events.empty());
    }

    void eventsFromAnotherThreadArriveOnTheGuiThread()
    {
        EventStream<int> stream;
        std::vector<int> events;
        bool onGuiThread = true;
        bool done = false;
        stream.listen(
            nullptr,
            [&](const int& e) {
                // The flag is combined with its old value, so one delivery on a wrong thread
                // leaves it false for good.
                onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
                events.push_back(e);
            },
            {}, [&] { done = true; });
        // The stream is captured by value, and events added through the copy reach the listener
        // set on the original: copies share one stream.
        std::thread producer([stream] {
            for (int i = 0; i < 200; ++i) {
                stream.add(i);
            }
            stream.close();
        });
        // The join blocks this thread, so its loop cannot deliver anything until the 200 events
        // and the close have been added.
        producer.join();
        QTRY_VERIFY(done);
        QCOMPARE(events.size(), std::size_t(200));
        QVERIFY(std::is_sorted(events.begin(), events.end()));
        QVERIFY(onGuiThread);
    }
};

// Widgets need a full application object, which the guiless variant of this macro does not create.
QTEST_MAIN(AsyncTest)
#include "async_test.moc"
