// The last editor session in the preferences, the leave persistence and the exit slot.

#include "../shell_services/task_runner.h"
#include "editor/desktop_editor_exit_persistence.h"
#include "editor/editor_leave_persist.h"
#include "editor/last_editor_session_manager.h"
#include "platform/in_memory_preferences_store.h"

#include <gtest/gtest.h>

using namespace mirt::editor;
using mirt::testing::runTask;

namespace {

TEST(LastEditorSessionManagerTest, WritesReadsAndNeverRaises)
{
    mirt::platform::InMemoryPreferencesStore store;
    const LastEditorSessionManager sessions(store);
    runTask(sessions.setLastEditor(u"  "_qs));
    EXPECT_EQ(store.getString(u"last_editor_session_v1"_qs),
              u"{\"noteId\":null,\"resumeOnLaunch\":true}"_qs);
    runTask(sessions.setLastEditor(u"n1"_qs));
    EXPECT_EQ(runTask(sessions.load()), (LastEditorSession{u"n1"_qs, true}));
    store.setString(u"last_editor_session_v1"_qs, u"{\"noteId\":3}"_qs);
    EXPECT_EQ(runTask(sessions.load()), std::nullopt);
    runTask(sessions.clear());
    EXPECT_FALSE(store.contains(u"last_editor_session_v1"_qs));

    store.setFailing(true);
    EXPECT_NO_THROW(runTask(sessions.setLastEditor(u"n1"_qs)));
    EXPECT_EQ(runTask(sessions.load()), std::nullopt);
    EXPECT_NO_THROW(runTask(sessions.clear()));
}

TEST(EditorLeavePersistTest, LeavingToTheListClearsTheSessionAHandOffKeepsIt)
{
    mirt::platform::InMemoryPreferencesStore store;
    const LastEditorSessionManager sessions(store);
    for (const auto intent : {EditorLeaveIntent::leaveToList, EditorLeaveIntent::layoutHandoff}) {
        runTask(sessions.setLastEditor(u"n1"_qs));
        QStringList persisted;
        int flushes = 0;
        EditorLeaveSnapshot snapshot{intent, u" n1 "_qs, u"Title"_qs, {}};
        snapshot.editorState.topLineIndex = 7;
        auto run = EditorLeavePersist::persistAsync(
            [&]() -> QCoro::Task<void> {
                ++flushes;
                co_return;
            },
            [&](QString id, QString title, mirt::notes::EditorUiState state,
                QString reason) -> QCoro::Task<void> {
                persisted << id << title << reason << QString::number(*state.topLineIndex);
                co_return;
            },
            sessions, snapshot);
        // Copied at once: the caller's snapshot may go.
        snapshot = {};
        runTask(std::move(run));
        const bool toList = intent == EditorLeaveIntent::leaveToList;
        EXPECT_EQ(persisted, (QStringList{u"n1"_qs, u"Title"_qs,
                                          toList ? u"leave_editor"_qs : u"layout_handoff"_qs,
                                          u"7"_qs}));
        EXPECT_EQ(runTask(sessions.load()),
                  toList ? std::nullopt : std::optional(LastEditorSession{u"n1"_qs, true}));
        EXPECT_EQ(flushes, 1);
    }
}

TEST(EditorLeavePersistTest, AFailureIsSwallowedAndEndsTheRun)
{
    mirt::platform::InMemoryPreferencesStore store;
    const LastEditorSessionManager sessions(store);
    int flushes = 0;
    EXPECT_NO_THROW(runTask(EditorLeavePersist::persistAsync(
        [&]() -> QCoro::Task<void> {
            ++flushes;
            co_return;
        },
        [](QString, QString, mirt::notes::EditorUiState, QString) -> QCoro::Task<void> {
            throw std::runtime_error("store gone");
            co_return;
        },
        sessions, EditorLeaveSnapshot{EditorLeaveIntent::layoutHandoff, u"n1"_qs, {}, {}})));
    EXPECT_EQ(flushes, 0);
}

TEST(DesktopEditorExitPersistenceTest, ANewerViewKeepsTheSlotAndAnEmptySlotCompletesAtOnce)
{
    runTask(DesktopEditorExitPersistence::persistAll());
    QStringList ran;
    auto hookOf = [&ran](QString name) {
        return [&ran, name]() -> QCoro::Task<void> {
            ran << name;
            co_return;
        };
    };
    {
        auto older = std::make_optional(DesktopEditorExitPersistence::registerHook(hookOf("old")));
        const auto newer = DesktopEditorExitPersistence::registerHook(hookOf("new"));
        older.reset();
        EXPECT_TRUE(DesktopEditorExitPersistence::hasHook());
        runTask(DesktopEditorExitPersistence::persistAll());
    }
    EXPECT_EQ(ran, QStringList{u"new"_qs});
    EXPECT_FALSE(DesktopEditorExitPersistence::hasHook());
    DesktopEditorExitPersistence::setFallbackHook(hookOf("holder"));
    runTask(DesktopEditorExitPersistence::persistAll());
    DesktopEditorExitPersistence::setFallbackHook({});
    EXPECT_EQ(ran, (QStringList{u"new"_qs, u"holder"_qs}));
}

} // namespace
