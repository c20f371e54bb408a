/*
 * Posts messages to ports through the C interface and checks what arrives on the thread that runs
 * the event loop. A message is built from plain structs that borrow the sender's memory, passes
 * through vesko_post_message(), and reaches the port's handler as a C++ variant once the loop
 * turns. The registry and the count of persistent handles are shared by the whole process, so
 * cases close the ports they open and compare handle counts with an earlier reading.
 */
#include "platform/ports.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <map>
#include <thread>

using mirt::platform::PortList;
using mirt::platform::PortMessage;
using mirt::platform::PortRegistry;

namespace {

// The message only borrows the bytes, so the array must stay alive and unchanged until the post
// returns. The leading 0 marks a single byte value, not a list.
VeskoMessage bytesMessage(const QByteArray& bytes)
{
    return VeskoMessage{0, reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(),
                        nullptr, 0};
}

} // namespace

class PortsTest final : public QObject {
    Q_OBJECT
private slots:
    void postsFromSeveralThreadsKeepEachThreadsOrder()
    {
        constexpr int kThreads = 4;
        constexpr int kPerThread = 500;
        std::map<std::int64_t, std::vector<std::int64_t>> received;
        bool onGuiThread = true;
        auto& registry = PortRegistry::instance();
        const std::int64_t port = registry.open([&](const PortMessage& message) {
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            const auto& list = std::get<PortList>(message);
            // The first item is the sender's index and the second its running number, so each
            // sender gets its own sequence. Order between senders is not checked.
            received[std::get<std::int64_t>(list.at(0))].push_back(
                std::get<std::int64_t>(list.at(1)));
        });

        // Several threads may count refusals at once, hence the atomic. The comparison waits until
        // they have joined.
        std::atomic<int> refused{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([port, t, &refused] {
                for (int i = 0; i < kPerThread; ++i) {
                    // The items live on the stack and are gone after each round, so the post has
                    // to copy them.
                    const VeskoValue items[2] = {{VESKO_VALUE_INT64, t, nullptr, 0},
                                                 {VESKO_VALUE_INT64, i, nullptr, 0}};
                    const VeskoMessage message{1, nullptr, 0, items, 2};
                    if (!vesko_post_message(port, &message)) {
                        ++refused;
                    }
                }
            });
        }
        // The loop does not turn during the joins, so the 2000 messages are posted before the
        // handler first runs. Only this thread touches the map, which is why it needs no lock.
        for (auto& thread : threads) {
            thread.join();
        }
        QCOMPARE(refused.load(), 0);
        QTRY_COMPARE(int(received.size()), kThreads);
        // The wait inside the loop may run the handler during the iteration. All four keys exist
        // by then, and std::map would keep its references valid on insertion anyway.
        for (auto& [thread, sequence] : received) {
            QTRY_COMPARE(int(sequence.size()), kPerThread);
            for (int i = 0; i < kPerThread; ++i) {
                QCOMPARE(sequence[i], i);
            }
        }
        QVERIFY(onGuiThread);
        // The handler refers to locals of this case, so the port has to be closed before they go.
        registry.close(port);
    }

    void closedPortRefusesAndDropsQueuedMessages()
    {
        auto& registry = PortRegistry::instance();
        int delivered = 0;
        const std::int64_t port = registry.open([&](const PortMessage&) { ++delivered; });
        const QByteArray payload("abc");
        const VeskoMessage message = bytesMessage(payload);
        // Accepted here but never delivered: a successful post means queued, not received.
        QVERIFY(vesko_post_message(port, &message));
        registry.close(port); // before the queued message is delivered
        QVERIFY(!vesko_post_message(port, &message));
        // Gives a message that wrongly survived the close a chance to be delivered before the
        // count is checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);

        const std::int64_t next = registry.open([](const PortMessage&) {});
        QVERIFY(next > port); // ids are never reused
        // An id that was never opened is refused, and so is a null message on an open port.
        QVERIFY(!vesko_post_message(987654321, &message));
        QVERIFY(!vesko_post_message(next, nullptr));
        registry.close(next);
    }

    void messagesAreCopiedBeforePostReturns()
    {
        auto& registry = PortRegistry::instance();
        std::optional<PortMessage> got;
        const std::int64_t port = registry.open([&](const PortMessage& m) { got = m; });
        {
            // Held on the heap so that it can be freed before delivery. If only the pointer had
            // been kept, the handler would find seven "x" or freed memory instead of "payload".
            auto bytes = std::make_unique<QByteArray>("payload");
            const VeskoValue items[3] = {{VESKO_VALUE_INT64, -7, nullptr, 0},
                                         {VESKO_VALUE_BYTES, 0,
                                          reinterpret_cast<const uint8_t*>(bytes->constData()),
                                          bytes->size()},
                                         {VESKO_VALUE_BYTES, 0, nullptr, 0}};
            const VeskoMessage message{1, nullptr, 0, items, 3};
            QVERIFY(vesko_post_message(port, &message));
            bytes->fill('x');
            bytes.reset(); // the poster frees its memory at once
        }
        QTRY_VERIFY(got.has_value());
        // The third item, null data with length 0, is valid and arrives as an empty array.
        const PortList expected{std::int64_t{-7}, QByteArray("payload"), QByteArray()};
        QCOMPARE(std::get<PortList>(*got) == expected, true);
        registry.close(port);
    }

    // isList selects the fields that matter: len for a byte message, count and itemKind for a
    // list.
    void malformedMessagesAreRefused_data()
    {
        QTest::addColumn<int>("isList");
        QTest::addColumn<qint64>("len");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("itemKind");
        QTest::newRow("negative byte length") << 0 << qint64(-1) << 0 << 0;
        QTest::newRow("null data with a length") << 0 << qint64(3) << 0 << 0;
        QTest::newRow("negative item count") << 1 << qint64(0) << -1 << 0;
        QTest::newRow("unknown item kind") << 1 << qint64(0) << 1 << 9;
    }

    void malformedMessagesAreRefused()
    {
        QFETCH(int, isList);
        QFETCH(qint64, len);
        QFETCH(int, count);
        QFETCH(int, itemKind);
        auto& registry = PortRegistry::instance();
        const std::int64_t port = registry.open([](const PortMessage&) {});
        const VeskoValue item{itemKind, 1, nullptr, 0};
        // The item is passed only for a positive count, so in the row with -1 the list pointer is
        // null as well.
        const VeskoMessage message{isList, nullptr, len, count > 0 ? &item : nullptr, count};
        QVERIFY(!vesko_post_message(port, &message));
        registry.close(port);
    }

    void persistentHandlesKeepObjectsAlive()
    {
        const VeskoEngineApi* api = mirt::platform::engineApi();
        QCOMPARE(api->version, 1);
        // Handles are counted for the whole process, so the checks are relative to this value.
        const auto before = mirt::platform::livePersistentHandleCount();
        std::weak_ptr<int> weak;
        void* handle = nullptr;
        {
            std::shared_ptr<void> object = std::make_shared<int>(42);
            weak = std::static_pointer_cast<int>(object);
            // Takes the address of a shared pointer, and the handle keeps a share of its own. The
            // object therefore outlives the local owner at the end of this block.
            handle = api->newPersistentHandle(&object);
        }
        QVERIFY(!weak.expired());
        // Resolving gives the address of the object itself, not of a shared pointer, hence the
        // cast to int*.
        QCOMPARE(*static_cast<int*>(api->resolvePersistentHandle(handle)), 42);
        QCOMPARE(mirt::platform::livePersistentHandleCount(), before + 1);
        // The handle is the last owner, so the object must be gone as soon as this returns.
        api->deletePersistentHandle(handle);
        QVERIFY(weak.expired());
        QCOMPARE(mirt::platform::livePersistentHandleCount(), before);
        QVERIFY(api->newPersistentHandle(nullptr) == nullptr);
        QVERIFY(api->resolvePersistentHandle(nullptr) == nullptr);
    }
};

QTEST_GUILESS_MAIN(PortsTest)
#include "ports_test.moc"
