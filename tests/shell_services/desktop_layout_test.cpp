/*
 * Checks how the desktop layout is loaded from a preferences store, corrected, changed through a
 * notifier and written back. The store is an in-memory map with a write counter and two switches
 * that make reads or writes throw. Tests seed it, load the state or build a notifier on it, then
 * compare the state, the stored values, the counter and the number of change signals. The state
 * loaded by bootstrap is static and outlives a notifier, so the fixture clears it around each
 * test; the test that bootstraps does so before it reads the holder from a container.
 */
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "shell/desktop_layout_notifier.h"
#include "task_runner.h"

#include <QHash>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using namespace mirt::shell;
using mirt::platform::PreferencesStore;
using mirt::platform::PreferencesUnavailableError;
using mirt::testing::runTask;

namespace {

// Preferences in memory that count writes and can be made to fail.
class CountingStore final : public PreferencesStore {
public:
    // Counts attempts, not successes: a write that is then refused is counted too.
    int writes = 0;
    bool failReads = false;
    bool failWrites = false;

    // Fills the map without going through write(), so seeding a test leaves the counter at 0.
    void put(const QString& key, const QVariant& value) { m_values.insert(key, value); }
    [[nodiscard]] QVariant value(const QString& key) const { return m_values.value(key); }

    [[nodiscard]] bool contains(const QString& key) const override
    {
        return m_values.contains(key);
    }
    void remove(const QString& key) override { m_values.remove(key); }

protected:
    [[nodiscard]] std::optional<QVariant> read(const QString& key) const override
    {
        // Checked before the lookup, so a failing store throws even for a key it does not hold. An
        // absent key alone is no failure and answers nullopt.
        if (failReads) {
            throw PreferencesUnavailableError("store unreadable");
        }
        if (!m_values.contains(key)) {
            return std::nullopt;
        }
        return m_values.value(key);
    }
    void write(const QString& key, const QVariant& value) override
    {
        // Counted before the refusal below, so a test can see that a write was tried although
        // nothing was stored.
        ++writes;
        if (failWrites) {
            throw PreferencesUnavailableError("store read-only");
        }
        m_values.insert(key, value);
    }

private:
    QHash<QString, QVariant> m_values;
};

// The numbers are spelled out rather than taken from DesktopLayoutState::defaults(), so a changed
// default makes these tests fail.
void expectDefaults(const DesktopLayoutState& state)
{
    EXPECT_EQ(state.navigationWidth, 280);
    EXPECT_EQ(state.noteListWidth, 240);
    EXPECT_EQ(state.propertiesWidth, 220);
    EXPECT_EQ(state.previewWidth, 360);
    EXPECT_FALSE(state.isNavigationOpen);
    EXPECT_TRUE(state.isPropertiesOpen);
    EXPECT_FALSE(state.isPreviewOpen);
    EXPECT_EQ(state.listTab, DesktopListTab::notes);
}

class DesktopLayoutTest : public ::testing::Test {
protected:
    // Reset on both sides: before, so that an earlier bootstrap cannot supply the starting state,
    // and after, so that this test leaves none behind.
    DesktopLayoutTest() { DesktopLayoutNotifier::resetBootstrapForTesting(); }
    ~DesktopLayoutTest() override { DesktopLayoutNotifier::resetBootstrapForTesting(); }

    CountingStore store;
};

TEST_F(DesktopLayoutTest, EmptyStoreLoadsTheDefaults)
{
    expectDefaults(DesktopLayoutNotifier::loadPersistedState(store));
    DesktopLayoutNotifier notifier(store);
    expectDefaults(notifier.state());
}

TEST_F(DesktopLayoutTest, UnreadableStoreLoadsTheDefaultsAndWritesNothing)
{
    // 300 is a valid width that differs from the default 280, so getting 280 back shows that the
    // stored value was not used.
    store.put(DesktopLayoutKeys::navigationWidth, 300.0);
    store.failReads = true;
    expectDefaults(DesktopLayoutNotifier::loadPersistedState(store));
    EXPECT_EQ(store.writes, 0);
}

// One row of the table below. The stored value is a QVariant so that rows can hold numbers, text
// and a bool.
struct StoredWidth {
    const char* name;
    QVariant stored;
    double loaded;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const StoredWidth& width, std::ostream* out)
{
    *out << width.name;
}

class StoredNavigationWidthTest : public DesktopLayoutTest,
                                  public ::testing::WithParamInterface<StoredWidth> {};

TEST_P(StoredNavigationWidthTest, LoadsClampedOrAsTheDefault)
{
    store.put(DesktopLayoutKeys::navigationWidth, GetParam().stored);
    EXPECT_EQ(DesktopLayoutNotifier::loadPersistedState(store).navigationWidth, GetParam().loaded);
    // Corrected in memory only (compared as text: a stored NaN equals nothing, itself included).
    EXPECT_EQ(store.value(DesktopLayoutKeys::navigationWidth).toString(),
              GetParam().stored.toString());
    EXPECT_EQ(store.writes, 0);
}

// The width is held between 180 and 360: 100 loads as 180 and 1000 as 360. What is not a finite
// number is not clamped but replaced by the default, so infinity gives 280, not 360. A bool is
// refused as well, although QVariant could convert true to 1, which would clamp to 180. The row
// names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredNavigationWidthTest,
    ::testing::Values(StoredWidth{"in_range", 300.5, 300.5}, StoredWidth{"below", 100.0, 180},
                      StoredWidth{"above", 1000.0, 360}, StoredWidth{"integer", 200, 200},
                      StoredWidth{"text_number", QStringLiteral("250"), 250},
                      StoredWidth{"garbage", QStringLiteral("wide"), 280},
                      StoredWidth{"nan", std::numeric_limits<double>::quiet_NaN(), 280},
                      StoredWidth{"nan_text", QStringLiteral("nan"), 280},
                      StoredWidth{"infinity", std::numeric_limits<double>::infinity(), 280},
                      StoredWidth{"bool", true, 280}),
    [](const ::testing::TestParamInfo<StoredWidth>& info) { return info.param.name; });

TEST_F(DesktopLayoutTest, EveryStoredFieldLoadsUnderItsKey)
{
    store.put(DesktopLayoutKeys::navigationWidth, 200.0);
    store.put(DesktopLayoutKeys::noteListWidth, 300.0);
    store.put(DesktopLayoutKeys::propertiesWidth, 250.0);
    // Above the preview limit, so it loads as 600.
    store.put(DesktopLayoutKeys::previewWidth, 900.0);
    store.put(DesktopLayoutKeys::isNavigationOpen, true);
    // Flags may be stored as text: "false" is understood and overrides the default true, while
    // "maybe" is not and leaves the preview at its default, closed.
    store.put(DesktopLayoutKeys::isPropertiesOpen, QStringLiteral("false"));
    store.put(DesktopLayoutKeys::isPreviewOpen, QStringLiteral("maybe"));
    const DesktopLayoutState state = DesktopLayoutNotifier::loadPersistedState(store);
    EXPECT_EQ(state.navigationWidth, 200);
    EXPECT_EQ(state.noteListWidth, 300);
    EXPECT_EQ(state.propertiesWidth, 250);
    EXPECT_EQ(state.previewWidth, 600);
    EXPECT_TRUE(state.isNavigationOpen);
    EXPECT_FALSE(state.isPropertiesOpen);
    EXPECT_FALSE(state.isPreviewOpen);
    EXPECT_EQ(state.listTab, DesktopListTab::notes);
}

TEST_F(DesktopLayoutTest, SubPixelWidthChangesWriteNothing)
{
    DesktopLayoutNotifier notifier(store);
    QSignalSpy changes(&notifier, &DesktopLayoutNotifier::changed);

    // A step of 0.3 from the default 240 is dropped without a signal or a write, while the step of
    // 0.5 below is taken. The limit therefore lies above 0.3 and no higher than 0.5.
    notifier.setNoteListWidth(240.3);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(store.writes, 0);
    EXPECT_FALSE(store.contains(DesktopLayoutKeys::noteListWidth));

    notifier.setNoteListWidth(240.5);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(notifier.state().noteListWidth, 240.5);
    EXPECT_EQ(store.value(DesktopLayoutKeys::noteListWidth).toDouble(), 240.5);
}

TEST_F(DesktopLayoutTest, WidthsAreClampedBeforeTheyAreComparedAndStored)
{
    DesktopLayoutNotifier notifier(store);
    notifier.setPreviewWidth(700);
    EXPECT_EQ(notifier.state().previewWidth, 600);
    EXPECT_EQ(store.value(DesktopLayoutKeys::previewWidth).toDouble(), 600);
    // 650 clamps to 600, which is already the current width, so the counter stays at 1. Comparing
    // before clamping would see 650 against 600 and write again.
    notifier.setPreviewWidth(650);
    EXPECT_EQ(store.writes, 1);

    notifier.setNavigationWidth(10);
    notifier.setPropertiesWidth(1000);
    EXPECT_EQ(store.value(DesktopLayoutKeys::navigationWidth).toDouble(), 180);
    EXPECT_EQ(store.value(DesktopLayoutKeys::propertiesWidth).toDouble(), 420);

    // NaN leaves the width as it was. The three writes counted below are those of the preview,
    // navigation and properties widths.
    notifier.setNoteListWidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(notifier.state().noteListWidth, 240);
    EXPECT_EQ(store.writes, 3);
}

TEST_F(DesktopLayoutTest, FlagsWriteOnlyRealChanges)
{
    DesktopLayoutNotifier notifier(store);
    QSignalSpy changes(&notifier, &DesktopLayoutNotifier::changed);
    // Both values equal the defaults, so neither call may signal or write.
    notifier.setNavigationOpen(false);
    notifier.setPropertiesOpen(true);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(store.writes, 0);

    notifier.setNavigationOpen(true);
    notifier.setPropertiesOpen(false);
    notifier.setPreviewOpen(true);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(store.value(DesktopLayoutKeys::isNavigationOpen), QVariant(true));
    EXPECT_EQ(store.value(DesktopLayoutKeys::isPropertiesOpen), QVariant(false));
    EXPECT_EQ(store.value(DesktopLayoutKeys::isPreviewOpen), QVariant(true));
}

TEST_F(DesktopLayoutTest, ListTabIsNeverStored)
{
    DesktopLayoutNotifier notifier(store);
    QSignalSpy changes(&notifier, &DesktopLayoutNotifier::changed);
    // The tab is already notes, so this call is silent; after the switch to publish the same call
    // signals once.
    notifier.ensureNotesTabBeforeNavigation();
    EXPECT_EQ(changes.count(), 0);
    notifier.setListTab(DesktopListTab::publish);
    notifier.setListTab(DesktopListTab::publish);
    EXPECT_EQ(changes.count(), 1);
    notifier.ensureNotesTabBeforeNavigation();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(notifier.state().listTab, DesktopListTab::notes);
    EXPECT_EQ(store.writes, 0);
}

TEST_F(DesktopLayoutTest, FailedWritesKeepTheNewValueAndDoNotThrow)
{
    // Set before the notifier is built, so the count of 2 below also shows that building it writes
    // nothing.
    store.failWrites = true;
    DesktopLayoutNotifier notifier(store);
    EXPECT_NO_THROW(notifier.setPreviewOpen(true));
    EXPECT_NO_THROW(notifier.setNavigationWidth(300));
    EXPECT_TRUE(notifier.state().isPreviewOpen);
    EXPECT_EQ(notifier.state().navigationWidth, 300);
    EXPECT_EQ(store.writes, 2);
}

TEST_F(DesktopLayoutTest, TheHolderStartsFromWhatBootstrapLoaded)
{
    store.put(DesktopLayoutKeys::navigationWidth, 100.0);
    store.put(DesktopLayoutKeys::isPreviewOpen, true);
    {
        // This notifier is gone before bootstrap runs. Its publish tab must not reach the state
        // read later, which starts on notes.
        DesktopLayoutNotifier before(store);
        before.setListTab(DesktopListTab::publish);
    }
    runTask(DesktopLayoutNotifier::bootstrap(store));

    mirt::platform::ProviderContainer container;
    // The container gets a fresh, empty store. The width of 180 (the stored 100, clamped) and the
    // open preview can therefore only come from the bootstrap above, which has to run before the
    // holder is read.
    container.overrideWith(
        mirt::platform::preferencesStoreProvider,
        [](mirt::platform::ProviderContainer&) { return std::make_unique<CountingStore>(); });
    const DesktopLayoutState& state = container.read(desktopLayoutProvider).state();
    EXPECT_EQ(state.navigationWidth, 180);
    EXPECT_TRUE(state.isPreviewOpen);
    EXPECT_EQ(state.listTab, DesktopListTab::notes);
}

TEST_F(DesktopLayoutTest, ACopyChangesOnlyTheNamedFields)
{
    // Fields left out of the initialiser mean "keep", not "false" or 0: isPropertiesOpen stays
    // true although it is not named.
    const DesktopLayoutState copy =
        DesktopLayoutState::defaults().copyWith({.previewWidth = 500, .isPreviewOpen = true});
    EXPECT_EQ(copy.previewWidth, 500);
    EXPECT_TRUE(copy.isPreviewOpen);
    EXPECT_EQ(copy.navigationWidth, 280);
    EXPECT_TRUE(copy.isPropertiesOpen);
}

} // namespace
