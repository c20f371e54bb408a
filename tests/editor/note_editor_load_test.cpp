// Loading notes: shared and stale loads, failures, and the mended binding rules around them.

#include "note_editor_fixture.h"

#include "editor/note_editor_actions.h"

using namespace std::chrono_literals;
using mirt::editor::SaveStatus;
using mirt::testing::runTask;

namespace mirt::testing {
namespace {

// loadInto takes the id by value, because the coroutine goes on after the caller's expression has
// ended. The answer stays empty until loadNote returns, which lets a test tell a pending load from
// one that answered false. The pointed-to optional must outlive the task.
class LoadTest : public NoteEditorFixture {
protected:
    // Starts a load and keeps its answer.
    QCoro::Task<void> loadInto(QString id, std::optional<bool>* answer)
    {
        *answer = co_await editor->loadNote(std::move(id));
    }
};

// The closed gate keeps the first load pending while the second asks for the same note, so the
// second has to join it instead of calling the core again.
TEST_F(LoadTest, ConcurrentLoadsOfOneNoteShareOneCoreCall)
{
    const QString a = createNote(u"A"_qs);
    core.detailGate.emplace();
    std::optional<bool> first;
    std::optional<bool> second;
    auto t1 = loadInto(a, &first);
    auto t2 = loadInto(a, &second);
    core.detailGate->finish();
    // An assertion, not an expectation, since the next lines dereference both optionals.
    ASSERT_TRUE(waitFor([&] { return first && second; }));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    EXPECT_EQ(core.detailCalls, 1);
    // The note is now current, so a third request answers true while the count stays at 1.
    EXPECT_TRUE(runTask(editor->loadNote(a)));
    EXPECT_EQ(core.detailCalls, 1) << "reloading the current note calls nothing";
}

// loadNote on the current note makes no core call, so it could not show a change made behind the
// editor's back. reloadCurrentNote is the way that does read again.
TEST_F(LoadTest, AReloadShowsWhatAnImportWroteOverTheOpenNote)
{
    EXPECT_FALSE(runTask(editor->reloadCurrentNote())) << "no note open, nothing to read";
    const QString a = createNote(u"A"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(a)));
    // Something other than the editor writes the note, as an import that overwrites does.
    (void)runTask(realCore().api().noteUpdate(core_bridge::NoteUpdateArgs{
        .noteId = a,
        .content = u"A from the archive"_qs,
        .spaceId = std::nullopt,
        .tags = {},
        .meta = u"{}"_qs,
        .deviceName = u"seed"_qs,
        .parentHistoryId = coreDetail(a).historyId,
        .branch = std::nullopt}));
    EXPECT_TRUE(runTask(editor->reloadCurrentNote()));
    EXPECT_EQ(editor->state().content, u"A from the archive"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved);
    ASSERT_TRUE(editor->state().noteDetail.has_value());
    // The history id has to move along with the text. The write above created a new one, and an
    // editor still holding the old id would describe a state of the note that is no longer the
    // latest.
    EXPECT_EQ(editor->state().noteDetail->historyId, coreDetail(a).historyId);
}

TEST_F(LoadTest, AnAnswerThatComesAfterAnotherNoteWasAskedForIsDropped)
{
    const QString a = createNote(u"A"_qs);
    const QString b = createNote(u"B"_qs);
    core.detailGate.emplace();
    std::optional<bool> answerA;
    auto ta = loadInto(a, &answerA);
    // Lets A's load get as far as the gate before the test goes on.
    settle();
    core.detailGate->finish();
    // Opened for A, then removed so that B's load is not held. No settle() may stand between here
    // and the request for B: A could then finish first and rightly answer true.
    core.detailGate.reset();
    EXPECT_TRUE(runTask(editor->loadNote(b)));
    ASSERT_TRUE(waitFor([&] { return answerA.has_value(); }));
    // The late load reports false although its core call did not fail, and it leaves B's text in
    // place.
    EXPECT_FALSE(*answerA);
    EXPECT_EQ(editor->state().content, u"B"_qs);
}

TEST_F(LoadTest, NotFoundClearsTheLastSessionOtherFailuresKeepIt)
{
    const QString a = createNote(u"A"_qs);
    // Both passes ask for the same missing id and differ in the error text alone, so it is the
    // text that decides whether the stored session is cleared. It need not match in case: "Note
    // Not Found: x" clears it, "disk busy" does not.
    for (const auto& [message, clears] :
         {std::pair{u"Note Not Found: x"_qs, true}, std::pair{u"disk busy"_qs, false}}) {
        // Stored again in each pass, because the first one clears it.
        runTask(sessions.setLastEditor(a));
        core.failDetailWith = message;
        EXPECT_FALSE(runTask(editor->loadNote(u"missing"_qs)));
        EXPECT_EQ(runTask(sessions.load()).has_value(), !clears) << message.toStdString();
        EXPECT_TRUE(editor->state().error);
        EXPECT_FALSE(editor->state().isLoading);
    }
    // One report per pass: a note that is not found is tracked as a failure just like a busy disk.
    EXPECT_EQ(analytics.failures.count(u"note_load_fail"_qs), 2);
}

// If the editor took on the id of the note it failed to load, the next save would write A's text
// under "other". The edit and save at the end show that they still reach A.
TEST_F(LoadTest, AFailedLoadStaysBoundToTheNoteStillShown)
{
    const QString a = createNote(u"A"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(a)));
    core.failDetailWith = u"disk busy"_qs;
    EXPECT_FALSE(runTask(editor->loadNote(u"other"_qs)));
    EXPECT_EQ(editor->currentNoteId(), a);
    // The set failure does not wear off by itself, so it is taken away before the editor works on.
    core.failDetailWith.reset();
    editor->updateContent(u"A after a failed switch"_qs);
    runTask(editor->saveNow());
    EXPECT_EQ(coreDetail(a).content, u"A after a failed switch"_qs);
}

TEST_F(LoadTest, WhileANoteLoadsEditsAreRefusedAndNothingIsSaved)
{
    const QString a = createNote(u"A"_qs);
    const QString b = createNote(u"B"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(a)));
    core.detailGate.emplace();
    std::optional<bool> answerB;
    auto tb = loadInto(b, &answerB);
    // B's load now waits at the gate, which holds the editor in its loading state for the checks
    // that follow.
    settle();
    ASSERT_TRUE(editor->state().isLoading);
    editor->updateContent(u"typed into A while B loads"_qs);
    // Still saved, not dirty: the edit was refused, so saveNow has nothing to send.
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved);
    runTask(editor->saveNow());
    EXPECT_TRUE(core.updates.empty()) << "A's text never goes out under B's id";
    core.detailGate->finish();
    ASSERT_TRUE(waitFor([&] { return answerB.has_value(); }));
    EXPECT_EQ(editor->state().content, u"B"_qs);
    EXPECT_EQ(coreDetail(b).content, u"B"_qs);
}

TEST_F(LoadTest, DeletingTheOpenNoteLetsTheBlankNoteStart)
{
    for (const bool permanent : {false, true}) {
        const QString a = createNote(u"A"_qs);
        ASSERT_TRUE(runTask(editor->loadNote(a)));
        editor->updateContent(u"A unsaved"_qs);
        QStringList deleted;
        editor::NoteEditorActions actions({
            .editor = *editor,
            .lastSession = sessions,
            .deleteNotes = [&](QStringList ids, bool) -> QCoro::Task<void> {
                deleted << ids;
                co_return;
            },
            .restoreNotes = {},
            .recentNotes = {},
        });
        // Gives deleteAndUnlink a stored session to clear; otherwise the empty load below would
        // prove nothing.
        runTask(sessions.setLastEditor(a));
        runTask(actions.deleteAndUnlink(a, permanent));
        EXPECT_EQ(deleted, QStringList{a});
        EXPECT_FALSE(runTask(sessions.load()));
        // To the trash the edits are saved first; a permanent deletion drops them.
        EXPECT_EQ(coreDetail(a).content, permanent ? u"A"_qs : u"A unsaved"_qs);
        // Unlinking and emptying the editor are two steps, and this second one drops the note id
        // and the text and marks the blank session as explicit.
        runTask(actions.clearEditorUiAfterUnlink());
        EXPECT_FALSE(editor->currentNoteId()) << permanent;
        EXPECT_TRUE(editor->state().content.isEmpty());
        EXPECT_TRUE(explicitBlank.state());
    }
}

} // namespace
} // namespace mirt::testing

namespace mirt::testing {
namespace {

// A was created without a space, so choosing the inbox is no move. On a blank note the choice is
// kept as draftSpaceId without creating a note.
TEST_F(LoadTest, ASpaceChangeThatMovesNothingSavesNothingAndBlankIdsDoNothing)
{
    const QString a = createNote(u"A"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(a)));
    runTask(editor->updateSpace(u"inbox"_qs, std::nullopt));
    EXPECT_TRUE(core.updates.empty()) << "the inbox and none are the same space";

    runTask(editor->startBlankNoteSession());
    runTask(editor->updateSpace(u"s9"_qs, u"Nine"_qs));
    EXPECT_EQ(editor->state().draftSpaceId, u"s9"_qs);
    // creates is empty although A exists, because createNote goes past the recording wrapper.
    EXPECT_TRUE(core.updates.empty() && core.creates.empty()) << "a blank note is not saved";

    QStringList restored;
    editor::NoteEditorActions actions({
        .editor = *editor,
        .lastSession = sessions,
        .deleteNotes = {},
        .restoreNotes = [&](QStringList ids) -> QCoro::Task<void> {
            restored << ids;
            co_return;
        },
        .recentNotes = {},
    });
    // Ids made of spaces are turned away before the callbacks are reached; deleteNotes is not even
    // set here.
    runTask(actions.restoreAndUnlink(u"  "_qs));
    runTask(actions.deleteAndUnlink(u" "_qs, true));
    EXPECT_TRUE(restored.isEmpty());
    runTask(sessions.setLastEditor(a));
    runTask(actions.restoreAndUnlink(a));
    EXPECT_EQ(restored, QStringList{a});
    // Restoring a note forgets the stored session, as deleting it does.
    EXPECT_FALSE(runTask(sessions.load()));
}

} // namespace
} // namespace mirt::testing
