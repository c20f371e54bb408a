// The editor's note commands over a real core: the confirmation texts, home first and the
// toast 200 ms later, a mismatched id, a failed core call, and the PDF name.
#include "note_editor_fixture.h"

#include "editor/note_editor_actions.h"
#include "editor/note_editor_note_commands_delegate.h"
#include "editor/pdf_export_file_name.h"

#include <QWidget>

using namespace std::chrono_literals;
using mirt::testing::runTask;

namespace mirt::testing {
namespace {

// Puts the command delegate on top of the fixture's editor. A command asks through confirm, runs
// through NoteEditorActions, and ends in callbacks that write to one list, calls, so a test can
// check the order of deletion, home and toast as well as their texts. The delete and restore
// callbacks do not touch the core.
class NoteCommandsTest : public NoteEditorFixture {
protected:
    void SetUp() override
    {
        // The base has to run first, since it makes the editor that the services below take by
        // reference and by pointer. Replacing editor afterwards would leave both pointing at the
        // old one.
        NoteEditorFixture::SetUp();
        actions = std::make_unique<editor::NoteEditorActions>(editor::NoteEditorActions::Services{
            .editor = *editor,
            .lastSession = sessions,
            .deleteNotes = [this](QStringList ids, bool permanent) -> QCoro::Task<void> {
                // Thrown before anything is recorded, so a failed call leaves no entry in calls.
                // Inside a coroutine the exception comes out where the task is awaited, and its
                // text ends up in the error toast.
                if (failCore)
                    throw std::runtime_error("disk full");
                for (const QString& id : ids)
                    calls << (permanent ? u"delete-forever "_qs : u"delete "_qs) + id;
                co_return;
            },
            .restoreNotes = [this](QStringList ids) -> QCoro::Task<void> {
                if (failCore)
                    throw std::runtime_error("disk full");
                calls << u"restore "_qs + ids.join(u',');
                co_return;
            },
            .recentNotes = {},
        });
        commands = std::make_unique<editor::NoteEditorNoteCommandsDelegate>(
            editor::NoteEditorNoteCommandsDelegate::Services{
                .context = [this] { return &view; },
                .isMounted = [] { return true; },
                .currentNoteId = [this] { return boundId; },
                .noteState = editor.get(),
                .actions = [this] { return actions.get(); },
                .fullText = [] { return u"# Plan\n- a"_qs; },
                .clock = &clock,
                .confirm = [this](QWidget*, QString title, QString text,
                                  QString) -> QCoro::Task<bool> {
                    // The question is noted before the answer is given, so a refused one is listed
                    // as well.
                    asked << title + u" / "_qs + text;
                    co_return answer;
                },
                .goHome = [this] { calls << u"home"_qs; },
                .pushPreview = [this](notes::NotePreviewArgs args) { preview = args; },
                .pushPdfExport = [this](QString markdown, QString name) {
                    calls << u"pdf "_qs + name + u" "_qs + markdown;
                },
                .toast = [this](QString message, bool error) {
                    calls << (error ? u"error: "_qs : u"toast: "_qs) + message;
                },
            });
    }

    // Declared so that commands is destroyed first, then actions, then view. All of them go before
    // the base class's editor, which they use.
    QWidget view;
    std::unique_ptr<editor::NoteEditorActions> actions;
    std::unique_ptr<editor::NoteEditorNoteCommandsDelegate> commands;
    // The id the delegate compares commands with. Tests set it by hand, apart from the editor's
    // own currentNoteId, so that a mismatch or a missing binding can be staged.
    std::optional<QString> boundId;
    bool answer = true;
    bool failCore = false;
    QStringList asked;
    QStringList calls;
    std::optional<notes::NotePreviewArgs> preview;
};

// The same command is given for a live note and for one in the trash; the state of the loaded note
// picks both the question and whether the deletion is permanent.
TEST_F(NoteCommandsTest, DeleteAsksGoesHomeAndToastsLater)
{
    struct Case {
        bool inTrash;
        const char* question;
        const char* deleted;
    };
    for (const Case c :
         {Case{false, "Delete / Are you sure you want to delete this note?", "delete "},
          Case{true,
               "Delete / Are you sure you want to permanently delete 1 note(s)? This action "
               "cannot be undone.",
               "delete-forever "}}) {
        const QString id = createNote(u"text"_qs);
        // Goes straight to the core before the load, so the editor reads the note as already
        // trashed.
        if (c.inTrash)
            runTask(realCore().api().noteDelete({id}));
        ASSERT_TRUE(runTask(editor->loadNote(id)));
        boundId = id;
        asked.clear();
        calls.clear();
        // The leading space checks that the id is trimmed before it is compared with boundId and
        // passed on.
        runTask(commands->handleDeleteCommand(u" "_qs + id));
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(calls, (QStringList{QString::fromLatin1(c.deleted) + id, u"home"_qs}));
        // Time comes from the fake clock, so the edge can be hit exactly: at 199 ms calls still
        // holds the deletion and home, and 1 ms more adds the toast.
        advance(199ms);
        EXPECT_EQ(calls.size(), 2) << "the toast waits 200 ms";
        advance(1ms);
        EXPECT_EQ(calls.last(), u"toast: Note deleted"_qs);
        EXPECT_FALSE(editor->currentNoteId()) << "a blank note follows";
    }
}

// Goes through the ways a command can end early, from a refused question to ids that do not fit
// and a core that fails. The lists show how far each one got.
TEST_F(NoteCommandsTest, RefusalsChangeNothing)
{
    const QString id = createNote(u"text"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    boundId = id;
    answer = false;
    runTask(commands->handleDeleteCommand(id));
    // A refusal stops the command after the question, before the deletion callback, home or toast.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(calls.isEmpty()) << "cancelled";

    // The answer is yes again, so that the empty lists below come from the id checks and not from
    // the question.
    answer = true;
    asked.clear();
    runTask(commands->handleDeleteCommand(u"other"_qs));
    runTask(commands->handleRestoreCommand(u"other"_qs));
    runTask(commands->handleDeleteCommand(u"  "_qs));
    boundId = std::nullopt;
    runTask(commands->handleDeleteCommand(id));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(calls.isEmpty()) << "another note, a blank id or no bound note";

    boundId = id;
    failCore = true;
    runTask(commands->handleRestoreCommand(id));
    // The error toast appears without moving the clock, unlike the success toast, and there is no
    // "home" entry, so the user stays with the note.
    EXPECT_EQ(calls, QStringList{u"error: Failed to restore note: disk full"_qs});
    EXPECT_EQ(editor->currentNoteId(), id) << "the editor stays where it is";
}

// Restoring follows the same course as deleting, with home at once and the toast at 200 ms, but
// skips the question.
TEST_F(NoteCommandsTest, RestoreGoesHomeAndSaysSo)
{
    const QString id = createNote(u"text"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    boundId = id;
    runTask(commands->handleRestoreCommand(id));
    EXPECT_TRUE(asked.isEmpty()) << "no confirmation";
    EXPECT_EQ(calls, (QStringList{u"restore "_qs + id, u"home"_qs}));
    advance(200ms);
    EXPECT_EQ(calls.last(), u"toast: Note restored"_qs);
}

TEST_F(NoteCommandsTest, PdfNameAndPreviewCarryTheEditorsText)
{
    // The time is set as local time, so the digits expected in the name are the same in whatever
    // zone the test runs. boundId is still empty here: the export does not need a bound note.
    clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::LocalTime));
    commands->openPdfExport();
    EXPECT_EQ(calls, QStringList{u"pdf MirtNote_20261231_235959.pdf # Plan\n- a"_qs});
    // Single digits are padded with zeros: 5 March at 9:07:02 gives 20260305_090702.
    EXPECT_EQ(editor::pdfExportFileName(
                  QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2))),
              u"MirtNote_20260305_090702.pdf"_qs);

    // No such note is created in this test; the preview carries the bound id and the text from
    // fullText.
    boundId = u"n1"_qs;
    commands->openPreview();
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->content, u"# Plan\n- a"_qs);
    EXPECT_EQ(preview->noteId, u"n1"_qs);
    // False for the pair means that neither flag is set.
    EXPECT_FALSE(preview->isEditorAttached || preview->isFloating);
}

} // namespace
} // namespace mirt::testing
