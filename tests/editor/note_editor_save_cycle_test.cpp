// The save cycle against the real core: debounce, serialised saves, failures and retries, and
// the flushes before a switch, a blank note and the window's exit.

#include "note_editor_fixture.h"

#include "editor/json_tree_serializer.h"

using namespace std::chrono_literals;
using mirt::editor::SaveStatus;
using mirt::testing::runTask;
using nlohmann::ordered_json;

namespace mirt::testing {
namespace {

// A typical test loads or starts a note in the fixture's editor, edits it, moves the clock with
// advance and reads the editor's state, the requests sent and the text the core holds. An update
// enters core.updates when it is sent and raises core.updatesDone only when it succeeds, so a held
// or failing save shows in the first and not in the second. The clock decides when a save starts,
// but its answer arrives through the event loop, hence the waitFor and settle calls before results
// are read. Tests that type under a recovery file first replace the editor with one made for that
// file.
class SaveCycleTest : public NoteEditorFixture {};

// The edits fall at 0, 1 and 2 s, so the save is due at 6 s. Advancing 3999 ms stops at 5.999 s; a
// timer that kept running from the first edit would have fired at 4 s and failed the check.
TEST_F(SaveCycleTest, EditsDebounceIntoOneUpdateFourSecondsAfterTheLast)
{
    const QString id = createNote(u"start"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    // Read before the save, because the answer to a save replaces the history id in the editor's
    // state.
    const QString loadedHistory = editor->state().noteDetail->historyId;

    editor->updateContent(u"start a"_qs);
    advance(1s);
    editor->updateContent(u"start ab"_qs);
    advance(1s);
    editor->updateContent(u"start abc"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::unsaved);
    advance(3999ms);
    EXPECT_TRUE(core.updates.empty()) << "nothing before 4 s after the last edit (6 s)";
    advance(1ms);
    ASSERT_TRUE(waitFor([&] { return core.updatesDone == 1; }));
    ASSERT_EQ(core.updates.size(), 1u);
    EXPECT_EQ(core.updates[0].content, u"start abc"_qs);
    EXPECT_EQ(core.updates[0].parentHistoryId, loadedHistory);
    EXPECT_EQ(core.updates[0].deviceName, u"test-host"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved);
    EXPECT_EQ(coreDetail(id).content, u"start abc"_qs);
    // Three edits and one save give a single patch, not one per edit.
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].noteId, id);
}

// The second update must name the history that the first save returned. Sent with the id from the
// load, it would build on a state the first save had already replaced.
TEST_F(SaveCycleTest, AnEditDuringASaveIsSavedNextOnTheAnsweredHistory)
{
    const QString id = createNote(u"one"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    editor->updateContent(u"two"_qs);
    // The hold has to be in place before the clock moves: the update is then sent but stays
    // unanswered, which leaves the editor in the saving state for the next edit.
    core.holdUpdates();
    advance(4s);
    ASSERT_EQ(core.updates.size(), 1u);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saving);

    editor->updateContent(u"three"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::unsaved);
    core.releaseUpdates();
    ASSERT_TRUE(waitFor([&] { return core.updatesDone == 1; }));
    // updatesDone tells that the core has answered; settle gives the editor its turn to take the
    // answer in before its history id is read.
    settle();
    const QString firstAnswer = editor->state().noteDetail->historyId;
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::unsaved) << "re-tested after the save";

    // The clock has stood still since the edit to "three", so a full save delay has to pass before
    // the second update is due.
    advance(4s);
    ASSERT_TRUE(waitFor([&] { return core.updatesDone == 2; }));
    EXPECT_EQ(core.updates[1].parentHistoryId, firstAnswer);
    EXPECT_EQ(coreDetail(id).content, u"three"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved);
}

// The status comes from comparing the note with what was last saved, not from a flag that any edit
// sets. Tags compare without regard to order, while front matter compares with its key order.
TEST_F(SaveCycleTest, TypingBackToTheSavedTextStaysSaved)
{
    const QString id = createNote(u"same"_qs, {"a", "b"}, u"{\"x\":1,\"y\":2}"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    editor->updateContent(u"samex"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::unsaved);
    editor->updateContent(u"same"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved);
    editor->updateTags({"b", "a"});
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved) << "tag order is no change";
    // Five seconds outlast the 4 s delay that the edit to "samex" began, so a timer left running
    // would show up as an update here.
    advance(5s);
    EXPECT_TRUE(core.updates.empty());

    // ordered_json keeps the keys as parsed. The default nlohmann json type sorts its keys, so
    // y-then-x and x-then-y would come out equal and the change would be missed.
    editor->updateMeta(ordered_json::parse(R"({"y":2,"x":1})"));
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::unsaved) << "key order is a change";
}

// A front matter edit is saved half a second later, and a text edit in between neither postpones
// that save nor gets one of its own. The text comes at 300 ms, the save at 300 + 200 = 500 ms, and
// the one request carries both.
TEST_F(SaveCycleTest, ATextEditSoonAfterAFrontMatterEditSavesWithIt)
{
    const QString id = createNote(u"body"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    editor->updateMeta(ordered_json::parse(R"({"k":"v"})"));
    advance(300ms);
    editor->updateContent(u"body 2"_qs);
    advance(200ms);
    ASSERT_TRUE(waitFor([&] { return core.updatesDone == 1; }));
    EXPECT_EQ(core.updates[0].content, u"body 2"_qs);
    EXPECT_EQ(core.updates[0].meta, u"{\"k\":\"v\"}"_qs);
    // The text edit's own 4 s delay would end at 4.3 s. This moves the clock from 0.5 s to 5.5 s,
    // well past it.
    advance(5s);
    EXPECT_EQ(core.updates.size(), 1u) << "saveNow cancelled the 4 s timer";
}

TEST_F(SaveCycleTest, AnEmptyHistoryIdSendsNothing)
{
    const QString id = createNote(u"a"_qs);
    // Set before the load, since the note detail fetched there is what gives the editor its
    // history id.
    core.blankHistoryIds = true;
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    editor->updateContent(u"ab"_qs);
    // saveNow skips the delay, so the missing update below comes from the refusal and not from a
    // timer that has yet to fire.
    runTask(editor->saveNow());
    EXPECT_TRUE(core.updates.empty());
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::unsaved);
    EXPECT_EQ(editor->state().saveError, u"historyId is empty, cannot save"_qs);
}

// The first attempt at 4 s fails, and the retries follow at 8, 16 and 32 s on the clock. Each wait
// is tested from both sides or by its full length, with the text kept in the editor throughout.
TEST_F(SaveCycleTest, AFailedSaveKeepsTheEditsAndRetriesWithBackOff)
{
    const QString id = createNote(u"keep"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    // Uses up the first attempt and two retries, so the third retry is the one that succeeds.
    core.failNextUpdates = 3;
    editor->updateContent(u"keep me"_qs);
    advance(4s);
    ASSERT_TRUE(waitFor([&] { return editor->state().saveError.has_value(); }));
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::unsaved);
    EXPECT_EQ(editor->state().content, u"keep me"_qs) << "never blanked";
    EXPECT_FALSE(editor->state().error) << "load errors only";
    EXPECT_EQ(analytics.failures, QStringList{u"note_save_fail"_qs});

    // Retries after 4, then 8, then 16 seconds.
    advance(3999ms);
    EXPECT_EQ(core.updates.size(), 1u);
    advance(1ms);
    ASSERT_TRUE(waitFor([&] { return core.updates.size() == 2; }));
    // The editor must take the failure in before the clock moves again. Otherwise the next
    // back-off would start late, and the following 7999 ms and 1 ms steps would no longer meet its
    // end.
    settle();
    advance(7999ms);
    EXPECT_EQ(core.updates.size(), 2u);
    advance(1ms);
    ASSERT_TRUE(waitFor([&] { return core.updates.size() == 3; }));
    settle();
    advance(16s);
    // Four requests have been sent by now, but the three failures are not counted here, so the
    // first success makes this 1.
    ASSERT_TRUE(waitFor([&] { return core.updatesDone == 1; }));
    settle();
    EXPECT_FALSE(editor->state().saveError);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved);
    EXPECT_EQ(coreDetail(id).content, u"keep me"_qs);
}

// loadNote saves the open note before it fetches the other one, and returns false when that save
// fails. The edits then stay in the editor under the old note id.
TEST_F(SaveCycleTest, SwitchingNotesSavesTheOpenNoteFirst)
{
    const QString a = createNote(u"A"_qs);
    const QString b = createNote(u"B"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(a)));
    editor->updateContent(u"A edited"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(b)));
    EXPECT_EQ(coreDetail(a).content, u"A edited"_qs);
    EXPECT_EQ(editor->state().content, u"B"_qs);

    // A switch while the note cannot be saved is refused; nothing is lost.
    editor->updateContent(u"B edited"_qs);
    // Only the save made by the switch itself can meet this failure, as no clock time passes
    // between the edit and the load.
    core.failNextUpdates = 1;
    EXPECT_FALSE(runTask(editor->loadNote(a)));
    EXPECT_EQ(editor->state().content, u"B edited"_qs);
    EXPECT_EQ(editor->currentNoteId(), b);
}

// The exit save writes the recovery file first, then sends the update, and removes the file once
// the update succeeds. With a core that never answers, the file is already there for the next
// launch.
TEST_F(SaveCycleTest, TheExitSaveFlushesAndAHungCoreLeavesARecoveryFileForTheNextLaunch)
{
    QTemporaryDir support;
    const editor::EditorRecoveryFile file =
        editor::EditorRecoveryFile::forRoot(support.path(), support.filePath(u"documents"_qs));
    editor = makeEditor(file);
    const QString id = createNote(u"exit"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));

    editor->updateContent(u"exit saved"_qs);
    runTask(editor->saveForExit());
    EXPECT_EQ(coreDetail(id).content, u"exit saved"_qs);
    EXPECT_FALSE(QFile::exists(file.path())) << "removed after a good save";

    editor->updateContent(u"exit typed while the core hangs"_qs);
    core.holdUpdates();
    bool finished = false;
    // The closure outlives its coroutine, which reads its captures.
    const auto exitSave = [&]() -> QCoro::Task<void> {
        co_await editor->saveForExit();
        finished = true;
    };
    // A QCoro task starts running at once, so by the end of settle it has gone as far as the held
    // update. Calling runTask here instead would wait for an answer that is held back.
    auto exiting = exitSave();
    settle();
    EXPECT_FALSE(finished);
    ASSERT_TRUE(QFile::exists(file.path())) << "written before waiting on the core";

    // The next launch: a new holder, the same core, the file found at start-up.
    const std::optional<editor::EditorRecoveryRecord> record = file.load();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->noteId, id);
    // The second editor shares the core and the file with the first, whose exit save is still
    // waiting.
    auto next = makeEditor(file);
    bool noticed = false;
    // Adoption comes before the load: a record that names a note is put back when loadNote opens
    // that note. The restored text then counts as an unsaved edit on top of the loaded one.
    next->adoptRecovery(*record, {.restored = [&] { noticed = true; }});
    ASSERT_TRUE(runTask(next->loadNote(id)));
    EXPECT_TRUE(noticed);
    EXPECT_EQ(next->state().content, u"exit typed while the core hangs"_qs);
    EXPECT_EQ(next->state().saveStatus, SaveStatus::unsaved);

    core.releaseUpdates();
    // exitSave writes to the local variable finished through a reference, so it has to end before
    // the test returns.
    ASSERT_TRUE(waitFor([&] { return finished; }));
    runTask(next->saveNow());
    EXPECT_EQ(coreDetail(id).content, u"exit typed while the core hangs"_qs);
    EXPECT_FALSE(QFile::exists(file.path()));
}

TEST_F(SaveCycleTest, UnsavedTypingReachesTheRecoveryFileWithinHalfASecondAndLeavesOnceSaved)
{
    // A kill while typing runs no exit save: the file must already hold what was typed.
    QTemporaryDir support;
    const editor::EditorRecoveryFile file =
        editor::EditorRecoveryFile::forRoot(support.path(), support.filePath(u"documents"_qs));
    editor = makeEditor(file);
    const QString id = createNote(u"kept"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));

    // The half second runs from the first unsaved edit and is not restarted by later ones. Typing
    // at 0 and 400 ms is written at 500 ms; a delay restarted by each edit would not write before
    // 900 ms.
    editor->updateContent(u"kept typed"_qs);
    advance(400ms);
    EXPECT_FALSE(QFile::exists(file.path()));
    editor->updateContent(u"kept typed on"_qs);
    advance(100ms);
    std::optional<editor::EditorRecoveryRecord> record = file.load();
    ASSERT_TRUE(record) << "steady typing is not held back until it pauses";
    EXPECT_EQ(record->noteId, id);
    EXPECT_EQ(record->content, u"kept typed on"_qs);
    editor->updateContent(u"kept typed on and on"_qs);
    advance(500ms);
    record = file.load();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->content, u"kept typed on and on"_qs);

    // The last edit came at 0.5 s, so its save is due at 4.5 s. The clock now goes from 1 s to 5
    // s.
    advance(4s);
    ASSERT_TRUE(waitFor([&] { return core.updatesDone == 1; }));
    settle();
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved);
    EXPECT_FALSE(QFile::exists(file.path())) << "saved edits need no recovery";
    // Longer than the half-second write delay, so a write still pending after the save would bring
    // the file back and fail the next check.
    advance(1s);
    EXPECT_FALSE(QFile::exists(file.path()));
}

TEST_F(SaveCycleTest, TypingDuringTheFirstSaveOfANewNoteLeavesARecoveryFileNamingTheNote)
{
    // A kill right after the create answers must find the created note named in the file:
    // the next launch opens that note, and edits named for no note could not be put back.
    QTemporaryDir support;
    const editor::EditorRecoveryFile file =
        editor::EditorRecoveryFile::forRoot(support.path(), support.filePath(u"documents"_qs));
    editor = makeEditor(file);
    runTask(editor->startBlankNoteSession());
    editor->updateContent(u"Lab notebook"_qs);
    advance(500ms);
    ASSERT_TRUE(file.load());
    EXPECT_FALSE(file.load()->noteId);

    // Holds back the answer to the create, so the next edit falls between the request and the
    // moment the note has an id.
    core.createGate.emplace();
    advance(4s);
    ASSERT_EQ(core.creates.size(), 1u);
    editor->updateContent(u"Lab notebook and B"_qs);
    core.createGate->finish();
    // The clock is not advanced after the edit, so the record with the new id and text cannot be
    // waiting for the half-second delay: it has to be written when the create is answered.
    ASSERT_TRUE(waitFor([&] { return editor->currentNoteId().has_value(); }));
    settle();
    const std::optional<editor::EditorRecoveryRecord> record = file.load();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->noteId, editor->currentNoteId());
    EXPECT_EQ(record->content, u"Lab notebook and B"_qs);
}

TEST_F(SaveCycleTest, ANoteThatNoLongerExistsLeavesTheRecentNotes)
{
    QTemporaryDir folder;
    notes::RecentOpenedNotesNotifier recent(notes::RecentNotesEnvironment{
        .appSupportDirectory = [path = folder.path()] { return path; },
        .documentsRoot = [path = folder.path()] { return path; },
        .nowMs = {}});
    const QString kept = createNote(u"kept"_qs);
    runTask(recent.recordOpened(u"gone-note"_qs, u"Gone"_qs));
    runTask(recent.recordOpened(kept, u"Kept"_qs));
    recentNotes = &recent;
    editor = makeEditor();
    EXPECT_FALSE(runTask(editor->loadNote(u"gone-note"_qs)));
    ASSERT_TRUE(waitFor([&] { return recent.state().size() == 1; }));
    EXPECT_EQ(recent.state().first().noteId, kept);
    // The editor is a fixture member and would outlive recent, which is local to this test. It
    // goes first, and the fixture's pointer is cleared so that nothing later reaches the destroyed
    // notifier.
    editor.reset();
    recentNotes = nullptr;
}

TEST_F(SaveCycleTest, ANeverCreatedNotesEditsComeBackIntoTheBlankNoteAndAreCreated)
{
    QTemporaryDir support;
    const editor::EditorRecoveryFile file =
        editor::EditorRecoveryFile::forRoot(support.path(), support.filePath(u"documents"_qs));
    ASSERT_TRUE(file.write({.noteId = std::nullopt, .content = u"# Draft\n\ntyped before the kill"_qs}));
    editor = makeEditor(file);
    int noticed = 0;
    // A record without a note id needs no load: its text goes into the blank note inside this
    // call, so the callback has already run on the next line.
    editor->adoptRecovery(*file.load(), {.restored = [&] { ++noticed; }});
    EXPECT_EQ(noticed, 1);
    EXPECT_EQ(editor->state().content, u"# Draft\n\ntyped before the kill"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::unsaved);

    // The restored text belongs to no note in the core, so this save sends a create and not an
    // update, and removes the file when it succeeds.
    runTask(editor->saveNow());
    ASSERT_EQ(core.creates.size(), 1u);
    ASSERT_TRUE(editor->currentNoteId());
    EXPECT_EQ(coreDetail(*editor->currentNoteId()).content, u"# Draft\n\ntyped before the kill"_qs);
    EXPECT_FALSE(QFile::exists(file.path()));

    // The next kill keeps the next typing: nothing found at launch stands in its way.
    editor->updateContent(u"# Draft\n\ntyped before the kill, and more"_qs);
    advance(500ms);
    const std::optional<editor::EditorRecoveryRecord> record = file.load();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->noteId, editor->currentNoteId());
    EXPECT_EQ(record->content, u"# Draft\n\ntyped before the kill, and more"_qs);
}

TEST_F(SaveCycleTest, EditsThatCannotBePutBackMoveAsideAndNewTypingStillReachesTheFile)
{
    struct Case {
        const char* name;
        // The id the found edits name; empty: one created here.
        QString recoveredId;
        // Loads the editor runs first: the found note, or another one.
        bool loadsAnotherNoteFirst;
    };
    for (const Case& c : {Case{"their note is gone", u"no-such-note"_qs, false},
                          Case{"another note opens first", QString(), true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir support;
        const editor::EditorRecoveryFile file =
            editor::EditorRecoveryFile::forRoot(support.path(), support.filePath(u"documents"_qs));
        const QString recoveredId = c.recoveredId.isEmpty() ? createNote(u"found"_qs) : c.recoveredId;
        const QString other = createNote(u"other"_qs);
        ASSERT_TRUE(file.write({.noteId = recoveredId, .content = u"found typing"_qs}));
        editor = makeEditor(file);
        QStringList kept;
        int restored = 0;
        // The first case gives the edits up when their note fails to load, the second when another
        // note loads instead. Both go on to load the other note, so a second report would show in
        // the size of kept.
        editor->adoptRecovery(*file.load(),
                              {.restored = [&] { ++restored; },
                               .keptAside = [&](const QString& path) { kept << path; }});
        if (!c.loadsAnotherNoteFirst) {
            EXPECT_FALSE(runTask(editor->loadNote(recoveredId)));
        }
        ASSERT_TRUE(runTask(editor->loadNote(other)));
        EXPECT_EQ(restored, 0);
        ASSERT_EQ(kept.size(), 1) << "said once";
        EXPECT_EQ(QFileInfo(kept[0]).path(), support.path());
        // Opened with the same documents root as the original, because a record written for
        // another root does not load.
        editor::EditorRecoveryFile aside(kept[0], file.documentsRoot());
        ASSERT_TRUE(aside.load());
        EXPECT_EQ(aside.load()->content, u"found typing"_qs);
        EXPECT_FALSE(QFile::exists(file.path()));

        editor->updateContent(u"other typed"_qs);
        advance(500ms);
        ASSERT_TRUE(file.load());
        EXPECT_EQ(file.load()->content, u"other typed"_qs);
        EXPECT_EQ(file.load()->noteId, other);
        EXPECT_EQ(kept.size(), 1);
        // The editor holds callbacks that refer to kept and restored and writes into support, all
        // of which end with this round of the loop.
        editor.reset();
        settle();
    }
}

// The root is kept apart twice: each root gets its own file name, and the record also names its
// root, so a copy under the wrong name is refused.
TEST_F(SaveCycleTest, RecoveryFilesOfTwoDocumentsRootsSharingAFolderStayApart)
{
    QTemporaryDir support;
    const editor::EditorRecoveryFile first =
        editor::EditorRecoveryFile::forRoot(support.path(), support.filePath(u"first"_qs));
    const editor::EditorRecoveryFile second =
        editor::EditorRecoveryFile::forRoot(support.path(), support.filePath(u"second"_qs));
    ASSERT_NE(first.path(), second.path());
    ASSERT_TRUE(first.write({.noteId = u"n1"_qs, .content = u"first root"_qs}));
    EXPECT_FALSE(second.load());
    ASSERT_TRUE(second.write({.noteId = u"n2"_qs, .content = u"second root"_qs}));
    EXPECT_EQ(first.load()->content, u"first root"_qs);
    EXPECT_EQ(second.load()->content, u"second root"_qs);
    // A file copied under another root's name is not taken for its own.
    ASSERT_TRUE(QFile::remove(second.path()));
    ASSERT_TRUE(QFile::copy(first.path(), second.path()));
    EXPECT_FALSE(second.load());

    // The one file older versions shared goes to the root it names, or to the first root to
    // start when it names none; never to another root.
    ASSERT_TRUE(QFile::remove(second.path()));
    const QString shared = QDir(support.path()).filePath(
        QLatin1String(editor::EditorRecoveryFile::kSharedFileName));
    ASSERT_TRUE(QFile::rename(first.path(), shared));
    // The root that does not match tries first. The renamed file still names the first root, so
    // this call must leave it in place for the next one to take.
    second.adoptSharedFile();
    EXPECT_FALSE(second.load());
    first.adoptSharedFile();
    EXPECT_EQ(first.load()->content, u"first root"_qs);
    EXPECT_FALSE(QFile::exists(shared));
}

TEST_F(SaveCycleTest, ABlankNoteIsCreatedOnItsFirstSave)
{
    // The trash filter must not become the new note's space, so the create below is expected to
    // carry none.
    filterSpaceId = u"trash"_qs;
    runTask(editor->startBlankNoteSession());
    EXPECT_TRUE(explicitBlank.state());
    editor->updateContent(u"# Fresh\n\nbody"_qs);
    runTask(editor->saveNow());
    ASSERT_EQ(core.creates.size(), 1u);
    EXPECT_EQ(core.creates[0].title, u"Fresh"_qs);
    EXPECT_EQ(core.creates[0].spaceId, std::nullopt);
    ASSERT_TRUE(editor->currentNoteId());
    EXPECT_EQ(openedNoteId.state(), editor->currentNoteId());
    // Counted so that the load can be seen to succeed without fetching the note's detail again.
    const int details = core.detailCalls;
    EXPECT_TRUE(runTask(editor->loadNote(*editor->currentNoteId())));
    EXPECT_EQ(core.detailCalls, details) << "the created note is already current";
}

// Tags alone are enough to make a blank note worth saving. With no text to take a title from, the
// create gets the fixed untitled name.
TEST_F(SaveCycleTest, ABlankNoteWithOnlyTagsIsCreatedUntitled)
{
    runTask(editor->startBlankNoteSession());
    editor->updateTags({"only/tag"});
    runTask(editor->saveNow());
    ASSERT_EQ(core.creates.size(), 1u);
    EXPECT_EQ(core.creates[0].title, u"无标题文档"_qs);
    EXPECT_EQ(editor->state().saveStatus, SaveStatus::saved);
    EXPECT_EQ(tagRefreshes, 1);
    // So the next blank note can start.
    runTask(editor->startBlankNoteSession());
    EXPECT_FALSE(editor->currentNoteId());
}

} // namespace
} // namespace mirt::testing
