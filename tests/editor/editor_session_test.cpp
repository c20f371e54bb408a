// The last editor session in the preferences, the leave persistence and the exit slot.

#include "../shell_services/task_runner.h"
#include "editor/desktop_editor_exit_persistence.h"
#include "editor/editor_leave_persist.h"
#include "editor/last_editor_session_manager.h"
#include "platform/in_memory_preferences_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace mirt::editor;
using mirt::testing::runTask;

namespace {

// Each call on the manager gives a task, and runTask drives it to its end before the next line
// reads the store, so the checks see finished writes.
TEST(LastEditorSessionManagerTest, WritesReadsAndNeverRaises)
{
    mirt::platform::InMemoryPreferencesStore store;
    const LastEditorSessionManager sessions(store);
    // A blank id is stored as null, not as spaces, and the record is still written. Comparing the
    // whole JSON string pins the key names, their order and the default of resumeOnLaunch.
    runTask(sessions.setLastEditor(u"  "_qs));
    EXPECT_EQ(store.getString(u"last_editor_session_v1"_qs),
              u"{\"noteId\":null,\"resumeOnLaunch\":true}"_qs);
    runTask(sessions.setLastEditor(u"n1"_qs));
    EXPECT_EQ(runTask(sessions.load()), (LastEditorSession{u"n1"_qs, true}));
    // A record with a number where the id belongs, and without resumeOnLaunch, reads as no session
    // at all, not as a session with an empty note.
    store.setString(u"last_editor_session_v1"_qs, u"{\"noteId\":3}"_qs);
    EXPECT_EQ(runTask(sessions.load()), std::nullopt);
    runTask(sessions.clear());
    EXPECT_FALSE(store.contains(u"last_editor_session_v1"_qs));

    // With the store failing, each of the three calls has to absorb the error inside its own task.
    // load() then answers nullopt, so a caller can't tell a broken store from a missing session.
    store.setFailing(true);
    EXPECT_NO_THROW(runTask(sessions.setLastEditor(u"n1"_qs)));
    EXPECT_EQ(runTask(sessions.load()), std::nullopt);
    EXPECT_NO_THROW(runTask(sessions.clear()));
}

// Documents roots share the preferences; a note id of one means nothing in another.
TEST(LastEditorSessionManagerTest, EachDocumentsRootKeepsItsOwnSession)
{
    const QTemporaryDir roots;
    const QString first = roots.filePath(u"first"_qs);
    const QString second = roots.filePath(u"second"_qs);
    // Both folders really exist, so the respelled path further down, first/../first/, names a
    // folder on disk.
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    mirt::platform::InMemoryPreferencesStore store;
    const LastEditorSessionManager ofFirst(store, first);
    const LastEditorSessionManager ofSecond(store, second);

    // Both managers write to the same store. Were the root not part of the key, the second manager
    // would read a1 here, and its own write of b1 would replace it.
    runTask(ofFirst.setLastEditor(u"a1"_qs));
    EXPECT_EQ(runTask(ofSecond.load()), std::nullopt);
    runTask(ofSecond.setLastEditor(u"b1"_qs));
    EXPECT_EQ(runTask(ofFirst.load()), (LastEditorSession{u"a1"_qs, true}));
    // Another spelling of the same folder finds its session.
    EXPECT_EQ(runTask(LastEditorSessionManager(store, first + u"/../first/"_qs).load()),
              (LastEditorSession{u"a1"_qs, true}));
    // clear() has to remove the record of its own root and leave b1 of the other root in place.
    runTask(ofFirst.clear());
    EXPECT_EQ(runTask(ofSecond.load()), (LastEditorSession{u"b1"_qs, true}));
    // After two writes and a clear by managers with a root, the shared key is still absent, so
    // their sessions live under other keys.
    EXPECT_FALSE(store.contains(QString::fromLatin1(LastEditorSessionManager::kPreferenceKey)));
}

// The one session every root shared in older versions, met by a root with or without a
// session of its own: taken over only by the root that holds its note.
struct SharedSessionCase {
    // This becomes the test's name suffix, so it must be unique among the rows and made of
    // letters, digits and underscores.
    const char* name;
    // Raw JSON, put into the store as it stands and not through a manager.
    QString shared;
    // With nullopt no session is written for the root before the adoption runs.
    std::optional<QString> own;
    // Whether the root holds the note: "yes", "no", or "fails" to tell.
    const char* holds;
    // The note id read back afterwards. nullopt covers both no session and a session without a
    // note, since the check folds the two together.
    std::optional<QString> expectedOwn;
    // False means the shared record was used up, either by being taken over or by being dropped.
    bool sharedStays;
};

// GoogleTest finds this by argument lookup and prints the row's name in failure messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const SharedSessionCase& row, std::ostream* os)
{
    *os << row.name;
}

class SharedSessionTest : public ::testing::TestWithParam<SharedSessionCase> {};

TEST_P(SharedSessionTest, GoesToTheRootThatHoldsItsNote)
{
    const SharedSessionCase& row = GetParam();
    const QTemporaryDir root;
    mirt::platform::InMemoryPreferencesStore store;
    const QString sharedKey = QString::fromLatin1(LastEditorSessionManager::kPreferenceKey);
    store.setString(sharedKey, row.shared);
    const LastEditorSessionManager sessions(store, root.path());
    // The root's own session has to be in place before the adoption, which decides by it whether
    // the shared one may be taken.
    if (row.own) {
        runTask(sessions.setLastEditor(*row.own));
    }
    QStringList asked;
    // The coroutine works on the captures in its closure, a temporary of this statement, so the
    // task must be finished by runTask before the statement ends.
    runTask(sessions.adoptSharedSession([&](QString noteId) -> QCoro::Task<bool> {
        asked << noteId;
        // Thrown inside a coroutine, the error is kept in the task and comes out where the task is
        // awaited, within adoptSharedSession, not at the call.
        if (qstrcmp(row.holds, "fails") == 0) {
            throw std::runtime_error("note not found");
        }
        co_return qstrcmp(row.holds, "yes") == 0;
    }));
    const std::optional<LastEditorSession> own = runTask(sessions.load());
    EXPECT_EQ(own ? own->noteId : std::nullopt, row.expectedOwn);
    EXPECT_EQ(store.contains(sharedKey), row.sharedStays);
    // At most one question, not exactly one: a row with an own session or without a shared note
    // can be settled without asking.
    EXPECT_LE(asked.size(), 1);
}

// In the first row the id " n1 " is taken over with its spaces, untrimmed. In the fourth the
// root's n2 stays although the root also holds n1, and the shared record is removed all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedSessionTest,
    ::testing::Values(
        SharedSessionCase{"note_here_becomes_the_roots",
                          uR"({"noteId":" n1 ","resumeOnLaunch":true})"_qs, std::nullopt, "yes",
                          u" n1 "_qs, false},
        SharedSessionCase{"note_elsewhere_stays_for_its_root",
                          uR"({"noteId":"n1","resumeOnLaunch":true})"_qs, std::nullopt, "no",
                          std::nullopt, true},
        SharedSessionCase{"an_answer_that_fails_counts_as_elsewhere",
                          uR"({"noteId":"n1","resumeOnLaunch":true})"_qs, std::nullopt, "fails",
                          std::nullopt, true},
        SharedSessionCase{"the_roots_own_session_wins",
                          uR"({"noteId":"n1","resumeOnLaunch":true})"_qs, u"n2"_qs, "yes",
                          u"n2"_qs, false},
        SharedSessionCase{"no_note_is_dropped", uR"({"noteId":null,"resumeOnLaunch":true})"_qs,
                          u"n2"_qs, "yes", u"n2"_qs, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorLeavePersistTest, LeavingToTheListClearsTheSessionAHandOffKeepsIt)
{
    mirt::platform::InMemoryPreferencesStore store;
    const LastEditorSessionManager sessions(store);
    for (const auto intent : {EditorLeaveIntent::leaveToList, EditorLeaveIntent::layoutHandoff}) {
        // Written anew in each round, because the first round, leaving to the list, clears it.
        runTask(sessions.setLastEditor(u"n1"_qs));
        QStringList persisted;
        int flushes = 0;
        EditorLeaveSnapshot snapshot{intent, u" n1 "_qs, u"Title"_qs, {}};
        // A recognisable value: the 7 in the persisted list shows that the editor state reached
        // the callback.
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
        // The id arrives trimmed, " n1 " as n1, and the reason is derived from the intent.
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
    // The persist callback throws and the flush count stays 0, which fixes the order: the note is
    // persisted first, and the flush follows if that worked.
    EXPECT_NO_THROW(runTask(EditorLeavePersist::persistAsync(
        [&]() -> QCoro::Task<void> {
            ++flushes;
            co_return;
        },
        [](QString, QString, mirt::notes::EditorUiState, QString) -> QCoro::Task<void> {
            // The unreachable co_return below makes this lambda a coroutine. Without it the error
            // would leave the call itself and not the returned task.
            throw std::runtime_error("store gone");
            co_return;
        },
        sessions, EditorLeaveSnapshot{EditorLeaveIntent::layoutHandoff, u"n1"_qs, {}, {}})));
    EXPECT_EQ(flushes, 0);
}

TEST(DesktopEditorExitPersistenceTest, ANewerViewKeepsTheSlotAndAnEmptySlotCompletesAtOnce)
{
    // With neither a hook nor a fallback there is nothing to wait for, and the task still has to
    // complete.
    runTask(DesktopEditorExitPersistence::persistAll());
    QStringList ran;
    auto hookOf = [&ran](QString name) {
        // The name is copied because the outer parameter is gone once hookOf returns; the list is
        // shared by reference and must outlive each hook made here.
        return [&ran, name]() -> QCoro::Task<void> {
            ran << name;
            co_return;
        };
    };
    {
        // Held in an optional so that it can be released before the newer one, against the usual
        // order of scopes.
        auto older = std::make_optional(DesktopEditorExitPersistence::registerHook(hookOf("old")));
        const auto newer = DesktopEditorExitPersistence::registerHook(hookOf("new"));
        // Releasing the older registration must not empty the slot, which the newer one has taken
        // over since.
        older.reset();
        EXPECT_TRUE(DesktopEditorExitPersistence::hasHook());
        runTask(DesktopEditorExitPersistence::persistAll());
    }
    EXPECT_EQ(ran, QStringList{u"new"_qs});
    EXPECT_FALSE(DesktopEditorExitPersistence::hasHook());
    // The fallback runs when no registered hook holds the slot, which the check above has just
    // shown to be empty.
    DesktopEditorExitPersistence::setFallbackHook(hookOf("holder"));
    runTask(DesktopEditorExitPersistence::persistAll());
    // The slot is static and outlives the test. A fallback left in it would later write to a list
    // that no longer exists.
    DesktopEditorExitPersistence::setFallbackHook({});
    EXPECT_EQ(ran, (QStringList{u"new"_qs, u"holder"_qs}));
}

} // namespace
