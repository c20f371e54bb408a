/*
 * Checks how the outcome of starting the core library is held, retried and passed on to the parts
 * that depend on it. A seed set in advance gives CoreLibraryBootstrapNotifier its first state; a
 * retry runs the init function again and signals the new state. Once connectCoreDependentHolders
 * has run, that state also reaches the links of the space list and the note list. The seed is
 * shared by the whole process, so it must be set before the notifier is created and reset after
 * each test. The last tests cover the recent notes file and the registry of reload steps.
 */
#include "notes/note_list_notifier.h"
#include "notes/recent_opened_notes_file.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/provider_container.h"
#include "shell/core_dependent_holders.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/documents_directory.h"
#include "shell/recent_notes_startup.h"
#include "spaces/space_list_links.h"
#include "task_runner.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace mirt::shell;
using mirt::platform::ProviderContainer;
using mirt::testing::runTask;

namespace {

// An exception_ptr can only be inspected by rethrowing it. The pointer must not be null, and an
// exception not derived from std::exception passes through to the caller.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// An initLibrary that fails the first `failures` calls and records the paths it was given.
struct FakeInit {
    // Counts down with each failing call, so a value of 1 means the first call fails and the
    // second succeeds.
    int failures = 0;
    QStringList calls;

    // The returned function points back to this object, which must therefore outlive any notifier
    // that uses it. As a fixture member it does, since the notifiers are locals of the test
    // bodies.
    CoreLibraryBootstrapNotifier::InitLibrary function()
    {
        return [this](QString path) -> QCoro::Task<void> {
            // Recorded before the possible failure, so that failed calls appear in the list too.
            calls << path;
            if (failures > 0) {
                --failures;
                throw std::runtime_error("init failed: " + path.toStdString());
            }
            // With no co_await in the body, this is what makes the lambda a coroutine. The
            // exception above is therefore kept in the task and reaches whoever awaits it, instead
            // of being thrown from the call itself.
            co_return;
        };
    }
};

class CoreBootstrapStateTest : public ::testing::Test {
protected:
    // Runs after a failed assertion as well, so a seed cannot leak into the next test.
    ~CoreBootstrapStateTest() override { resetCoreLibraryBootstrapSeedForTesting(); }
    FakeInit init;
};

TEST_F(CoreBootstrapStateTest, NothingSeededReadsAsNotReadyWithoutDetails)
{
    resetCoreLibraryBootstrapSeedForTesting();
    CoreLibraryBootstrapNotifier notifier(init.function());
    EXPECT_FALSE(notifier.state().isReady);
    EXPECT_TRUE(notifier.state().documentsPath.isEmpty());
    EXPECT_FALSE(notifier.state().error);
}

TEST_F(CoreBootstrapStateTest, TheHolderStartsFromTheSeedAndIgnoresLaterSeeds)
{
    seedCoreLibraryBootstrap(CoreLibraryBootstrapState::ready(QStringLiteral("/docs")));
    ProviderContainer container;
    // The seed is taken up when the holder is created, so it has to be in place before this read.
    // The second read below returns the same holder, which the later seed no longer affects.
    const CoreLibraryBootstrapNotifier& holder = container.read(coreLibraryBootstrapProvider);
    EXPECT_TRUE(holder.state().isReady);
    seedCoreLibraryBootstrap(CoreLibraryBootstrapState::failed(
        {}, std::make_exception_ptr(std::runtime_error("late")), {}));
    EXPECT_TRUE(container.read(coreLibraryBootstrapProvider).state().isReady);
}

TEST_F(CoreBootstrapStateTest, RetryWithoutADocumentsRootAnswersFalseAndChangesNothing)
{
    // A path of blanks counts as no path: the retry returns false without calling init or emitting
    // a signal, and the original error stays for display.
    seedCoreLibraryBootstrap(CoreLibraryBootstrapState::failed(
        QStringLiteral("   "), std::make_exception_ptr(std::runtime_error("no root")), {}));
    CoreLibraryBootstrapNotifier notifier(init.function());
    QSignalSpy changes(&notifier, &CoreLibraryBootstrapNotifier::changed);
    EXPECT_FALSE(runTask(notifier.retryInitLibrary()));
    EXPECT_TRUE(init.calls.isEmpty());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(describe(notifier.state().error), QStringLiteral("no root"));
}

TEST_F(CoreBootstrapStateTest, RetryThatFailsKeepsTheNewErrorThenASecondRetrySucceeds)
{
    // The blanks and the line break around the path are deliberate: init and the state must both
    // see the trimmed "/docs/MirtNote".
    seedCoreLibraryBootstrap(CoreLibraryBootstrapState::failed(
        QStringLiteral("  /docs/MirtNote \n"), std::make_exception_ptr(std::runtime_error("first")),
        QStringLiteral("frame #0")));
    init.failures = 1;
    CoreLibraryBootstrapNotifier notifier(init.function());
    QSignalSpy changes(&notifier, &CoreLibraryBootstrapNotifier::changed);

    EXPECT_FALSE(runTask(notifier.retryInitLibrary()));
    // One signal per retry, whether it fails or succeeds, so the count goes from 1 to 2 and
    // observers see no state in between.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(notifier.state().isReady);
    EXPECT_EQ(notifier.state().documentsPath, QStringLiteral("/docs/MirtNote"));
    EXPECT_EQ(describe(notifier.state().error), QStringLiteral("init failed: /docs/MirtNote"));
    EXPECT_FALSE(notifier.state().stackTrace.isEmpty());

    EXPECT_TRUE(runTask(notifier.retryInitLibrary()));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(notifier.state().isReady);
    EXPECT_EQ(notifier.state().documentsPath, QStringLiteral("/docs/MirtNote"));
    // Success clears what the failed attempt left behind, so an old error cannot be shown beside a
    // ready state.
    EXPECT_FALSE(notifier.state().error);
    EXPECT_TRUE(notifier.state().stackTrace.isEmpty());
    // Both attempts got the same path, so a failure does not lose the documents root needed for
    // the next try.
    EXPECT_EQ(init.calls, QStringList(2, QStringLiteral("/docs/MirtNote")));
}

TEST_F(CoreBootstrapStateTest, TheSpaceListFollowsTheBootstrapStateOnceConnected)
{
    seedCoreLibraryBootstrap(CoreLibraryBootstrapState::failed(
        QStringLiteral("/docs"), std::make_exception_ptr(std::runtime_error("core missing")), {}));
    ProviderContainer container;
    // Registered before anything reads the provider, so that the holder is built with the fake
    // init and the retry below does not start the real library.
    container.overrideWith(coreLibraryBootstrapProvider, [this](ProviderContainer&) {
        return std::make_unique<CoreLibraryBootstrapNotifier>(init.function());
    });
    connectCoreDependentHolders(container);
    auto& links = container.read(mirt::spaces::spaceListLinksProvider);
    // Connecting hands over the current state at once; the links know of the failure although no
    // signal has been emitted since the seed.
    EXPECT_FALSE(links.coreReadiness().isReady);
    EXPECT_EQ(links.coreReadiness().errorText, QStringLiteral("core missing"));

    // Created after connecting, so the initial hand-over is not counted and the single signal
    // expected below comes from the retry.
    QSignalSpy changes(&links, &mirt::spaces::SpaceListLinks::coreReadinessChanged);
    EXPECT_TRUE(runTask(container.read(coreLibraryBootstrapProvider).retryInitLibrary()));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(links.coreReadiness().isReady);
}

TEST_F(CoreBootstrapStateTest, TheNoteListFollowsTheBootstrapStateAndFeedsTheSpaceList)
{
    seedCoreLibraryBootstrap(CoreLibraryBootstrapState::failed(
        QStringLiteral("/docs"), std::make_exception_ptr(std::runtime_error("core missing")), {}));
    ProviderContainer container;
    container.overrideWith(coreLibraryBootstrapProvider, [this](ProviderContainer&) {
        return std::make_unique<CoreLibraryBootstrapNotifier>(init.function());
    });
    connectCoreDependentHolders(container);
    EXPECT_TRUE(container.read(coreDependentHoldersProvider).names().contains("noteList"));
    auto& links = container.read(mirt::notes::noteListLinksProvider);
    EXPECT_EQ(links.coreReadiness().errorText, QStringLiteral("core missing"));

    // A note list that settles tells the space list to reload its counts.
    QSignalSpy settled(&container.read(mirt::spaces::spaceListLinksProvider),
                       &mirt::spaces::SpaceListLinks::noteListSettled);
    auto& noteList = container.read(mirt::notes::noteListProvider);
    // While the core is not ready, a refresh still ends as completed instead of staying in a
    // loading state. It also reports that the list has settled, exactly once, through the space
    // list's links.
    runTask(noteList.refresh({}));
    EXPECT_TRUE(noteList.state().isLoadCompleted) << "the core is not ready: nothing to load";
    EXPECT_EQ(settled.count(), 1);
}

TEST(RecentNotesStartupTest, KeepsTheListInTheApplicationSupportFolder)
{
    ProviderContainer container;
    runTask(refreshRecentNotesAtStartup(container));
    auto& recent = container.read(mirt::notes::recentOpenedNotesProvider);
    runTask(recent.recordOpened("n1", "One"));
    // The file is read back from disk and decoded, so this checks what was saved and not what the
    // notifier holds in memory. If no entry was decoded, value(0) returns a default one, and the
    // comparison fails instead of reading past the end.
    EXPECT_EQ(mirt::notes::RecentOpenedNotesFile::decode([] {
                  QFile file(appSupportDirectory() + "/cache/recent_opened_notes.json");
                  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                  return file.readAll();
              }())
                  .value(0)
                  .noteId,
              QStringLiteral("n1"));
    // The support folder is not a temporary one made by this test, so the entry is removed again
    // to keep it out of later runs.
    runTask(recent.clear());
}

TEST(CoreDependentHoldersTest, ReloadsRunInOrderAndSurviveAFailingOne)
{
    ProviderContainer container;
    QStringList ran;
    CoreDependentHolders& holders = container.read(coreDependentHoldersProvider);
    holders.add(QStringLiteral("spaces"), [&](ProviderContainer&) { ran << "spaces"; });
    // Placed between two working steps, to show that the exception neither stops the step after it
    // nor leaves reloadCoreDependentHolders.
    holders.add(QStringLiteral("broken"),
                [&](ProviderContainer&) { throw std::runtime_error("reload failed"); });
    holders.add(QStringLiteral("notes"), [&](ProviderContainer&) { ran << "notes"; });
    reloadCoreDependentHolders(container);
    EXPECT_EQ(ran, QStringList({"spaces", "notes"}));
    // A failing step stays registered, and the names keep the order in which the steps were added.
    EXPECT_EQ(holders.names(), QStringList({"spaces", "broken", "notes"}));
}

} // namespace
