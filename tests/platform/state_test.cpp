/*
 * Pins down how shared state is created, watched, released and announced. A ProviderContainer
 * builds a notifier from its provider when it is first asked for and hands the same one out
 * afterwards; watch handles count its users, and the provider's lifetime decides whether it goes
 * when none are left. Test notifiers log their names on destruction, which makes the moment and
 * the order of release visible. Releases happen in a later turn of the event loop, so tests wait
 * before checking them. The last tests cover AsyncValue, which can carry an old value through a
 * reload or an error.
 */
#include "platform/async_value.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"

#include <QSignalSpy>
#include <QTest>

using namespace mirt::platform;

namespace {

// Names in the order of destruction. It is global because the notifiers are gone by the time it is
// read, and init empties it before each test.
std::vector<QString> g_destroyed;

struct CounterState {
    int count = 0;
    // Having equality is what lets a notifier stay quiet when the new state equals the old one.
    bool operator==(const CounterState&) const = default;
};

class CounterNotifier final : public Notifier<CounterState> {
public:
    explicit CounterNotifier(QString name = QStringLiteral("counter")) : m_name(std::move(name)) {}
    ~CounterNotifier() override { g_destroyed.push_back(m_name); }
    void set(int count) { setState(CounterState{count}); }
    [[nodiscard]] const QString& name() const { return m_name; }

private:
    QString m_name;
};

// A state without equality: every replacement is news.
struct Layout {
    int width = 0;
};

class LayoutNotifier final : public Notifier<Layout> {
public:
    void set(int width) { setState(Layout{width}); }
};

inline const Provider<CounterNotifier> counterProvider{
    "counterProvider", [](ProviderContainer&) { return std::make_unique<CounterNotifier>(); }};

// Reading the other provider inside the factory creates that one first. The name records the count
// at that moment, such as "dependent of 0", and does not follow later changes.
inline const Provider<CounterNotifier> dependentProvider{
    "dependentProvider", [](ProviderContainer& container) {
        auto& base = container.read(counterProvider);
        return std::make_unique<CounterNotifier>(
            QStringLiteral("dependent of %1").arg(base.state().count));
    }};

// The one provider here that asks to be released; the others keep the default lifetime and stay
// until their container goes.
inline const Provider<CounterNotifier> spacesProvider{
    "spacesProvider",
    [](ProviderContainer&) { return std::make_unique<CounterNotifier>(QStringLiteral("spaces")); },
    ProviderLifetime::ReleaseWhenUnwatched};

} // namespace

class StateTest final : public QObject {
    Q_OBJECT
private slots:
    void init() { g_destroyed.clear(); }

    void readCreatesOnceAndKeepsForTheContainersLife()
    {
        {
            // The container lives in an inner scope so that its destructor has run before the log
            // is compared.
            ProviderContainer container;
            QVERIFY(!container.exists(counterProvider));
            auto& first = container.read(counterProvider);
            first.set(3);
            // Comparing addresses shows that the second read made no new notifier.
            QCOMPARE(&container.read(counterProvider), &first);
            QCOMPARE(container.read(counterProvider).state().count, 3);
            QVERIFY(g_destroyed.empty());
        }
        QCOMPARE(g_destroyed, std::vector<QString>{QStringLiteral("counter")});
    }

    void holdersAreDestroyedNewestFirst()
    {
        {
            ProviderContainer container;
            (void)container.read(dependentProvider); // creates counterProvider first
        }
        // The reverse of the order of creation, so a holder goes before the one it read while
        // being built.
        const std::vector<QString> expected{QStringLiteral("dependent of 0"),
                                            QStringLiteral("counter")};
        QCOMPARE(g_destroyed, expected);
    }

    void overrideReplacesTheFactory()
    {
        ProviderContainer container;
        // The override is set before the first read, as that read is what runs the factory.
        container.overrideWith(counterProvider, [](ProviderContainer&) {
            return std::make_unique<CounterNotifier>(QStringLiteral("fake"));
        });
        QCOMPARE(container.read(counterProvider).name(), QStringLiteral("fake"));
        ProviderContainer other; // overrides belong to one container
        QCOMPARE(other.read(counterProvider).name(), QStringLiteral("counter"));
    }

    void unwatchedHolderIsReleasedAndRecreated()
    {
        ProviderContainer container;
        auto first = container.watch(spacesProvider);
        auto second = container.watch(spacesProvider);
        QCOMPARE(container.watcherCount(spacesProvider), 2);
        QCOMPARE(first.get(), second.get());
        first->set(7);

        first.reset();
        // Turning the event loop gives a mistaken release the chance to happen before the check.
        QTest::qWait(1);
        QVERIFY(container.exists(spacesProvider)); // one watcher left
        second.reset();
        QVERIFY(container.exists(spacesProvider)); // released in a later turn, not mid-call
        QTRY_VERIFY(!container.exists(spacesProvider));
        QCOMPARE(g_destroyed, std::vector<QString>{QStringLiteral("spaces")});

        auto again = container.watch(spacesProvider);
        // The count was 7 in the released holder, so 0 proves that a new one was built.
        QCOMPARE(again->state().count, 0); // a fresh holder
    }

    void rewatchBeforeTheReleaseKeepsTheHolder()
    {
        ProviderContainer container;
        auto handle = container.watch(spacesProvider);
        handle->set(5);
        handle.reset();
        // No event loop turn lies between the reset and this watch, so the release is still
        // pending. When the wait lets it run, it must notice the new watcher and leave the holder,
        // with its count of 5, alone.
        auto back = container.watch(spacesProvider);
        QTest::qWait(5);
        QCOMPARE(back->state().count, 5);
        QVERIFY(g_destroyed.empty());
    }

    void keepAliveHolderSurvivesItsWatchers()
    {
        ProviderContainer container;
        {
            auto handle = container.watch(counterProvider);
            WatchHandle<CounterNotifier> moved = std::move(handle);
            // Moving passes the watch on and empties the source, so the count stays at 1 and is
            // lowered once when the scope ends.
            QVERIFY(!handle);
            QCOMPARE(container.watcherCount(counterProvider), 1);
        }
        QCOMPARE(container.watcherCount(counterProvider), 0);
        QTest::qWait(5);
        QVERIFY(container.exists(counterProvider));
    }

    void handleOutlivingItsContainerIsHarmless()
    {
        WatchHandle<CounterNotifier> handle;
        {
            ProviderContainer container;
            handle = container.watch(spacesProvider);
        }
        // The container's end empties the handle, so it can be tested and reset without reaching a
        // destroyed notifier.
        QVERIFY(!handle);
        handle.reset();
    }

    void notifierWithEqualityNotifiesOnlyOnChange()
    {
        CounterNotifier notifier;
        QSignalSpy spy(&notifier, &NotifierBase::changed);
        notifier.set(1);
        notifier.set(1);
        notifier.set(2);
        // The count goes from 0 to 1 and from 1 to 2; the repeated 1 in between sends no signal.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(notifier.state().count, 2);
    }

    void notifierWithoutEqualityNotifiesEveryReplacement()
    {
        LayoutNotifier notifier;
        QSignalSpy spy(&notifier, &NotifierBase::changed);
        notifier.set(1);
        notifier.set(1);
        // Layout has no equality to compare with, so setting the same width twice gives two
        // signals.
        QCOMPARE(spy.count(), 2);
    }

    void asyncValueKinds()
    {
        const auto loading = AsyncValue<int>::loading();
        QVERIFY(loading.isLoading() && !loading.hasValue() && !loading.hasError());

        const auto data = AsyncValue<int>::data(4);
        QVERIFY(!data.isLoading() && data.hasValue());
        QCOMPARE(data.value(), 4);

        const auto failed = AsyncValue<int>::error(QStringLiteral("磁盘已满"));
        QVERIFY(failed.hasError() && !failed.hasValue());
        QCOMPARE(failed.error(), QStringLiteral("磁盘已满"));
        // A null pointer marks the missing value, so callers can ask without checking the kind
        // first.
        QVERIFY(failed.valueOrNull() == nullptr);
    }

    void reloadKeepsThePreviousValue()
    {
        const auto data = AsyncValue<int>::data(4);
        // The new state keeps its own kind and takes the old value along, so a view can go on
        // showing 4 while it reloads.
        const auto reloading = AsyncValue<int>::loading().withPrevious(data);
        QVERIFY(reloading.isLoading());
        QCOMPARE(reloading.value(), 4);

        // The value passes through a second step: reloading had only borrowed the 4, and the error
        // still receives it.
        const auto failedAgain =
            AsyncValue<int>::error(QStringLiteral("x")).withPrevious(reloading);
        QVERIFY(failedAgain.hasError());
        QCOMPARE(failedAgain.value(), 4);

        // A state with a value of its own ignores the previous one, so 9 wins over 4 and the
        // result equals plain data.
        const auto fresh = AsyncValue<int>::data(9).withPrevious(data);
        QCOMPARE(fresh.value(), 9);
        QVERIFY(fresh == AsyncValue<int>::data(9));
        // The carried value counts in comparisons, so a reload with an old value differs from a
        // first load.
        QVERIFY(!(reloading == AsyncValue<int>::loading()));
    }
};

QTEST_GUILESS_MAIN(StateTest)
#include "state_test.moc"
