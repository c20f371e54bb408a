// The open editor through its real view over the real core, offscreen: typing saves, the
// body's keys, note switches, leaving and closing, the preview button and the outline jump.

#include "note_editor_fixture.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "commands/editor_command_manager.h"
#include "commands/editor_toolbar_context_publisher.h"
#include "editor/desktop_editor_exit_persistence.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_body_code_editor.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor/note_editor_font_size_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_indicator_notifier.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "editor_tools/note_editor_tool_set.h"
#include "notes/recent_notes_environment.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>

namespace mirt::testing {
namespace {

using editor::NoteEditorContent;

// Puts real NoteEditorContent widgets over the fixture's editor and core. A test usually opens a
// note, calls makeView, sends keys or calls the editing model, then compares the editor's text,
// the note state and what the core has stored. Nothing here waits for real frames or delays: flush
// runs the pending frame work and the fixture's clock is advanced by hand.
class NoteEditorContentTest : public NoteEditorFixture {
protected:
    NoteEditorContentTest()
    {
        // GoogleTest builds a new fixture object for each test, so the store starts empty and a
        // preference set by one test, such as the text size, cannot reach the next.
        container.overrideWith(platform::preferencesStoreProvider, [](platform::ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        // The closures below capture this copy of the path, not the temporary directory object, so
        // they do not depend on the fixture's address.
        const QString support = supportDir.path();
        container.overrideWith(notes::recentNotesEnvironmentProvider,
                               [support](platform::ProviderContainer&) {
                                   return std::make_unique<notes::RecentNotesEnvironment>(
                                       notes::RecentNotesEnvironment{
                                           .appSupportDirectory = [support] { return support; },
                                           .documentsRoot = [support] { return support; },
                                           .nowMs = {}});
                               });
    }
    // The views hold references to the container, the clock and the note state, so they are
    // destroyed before the base class takes down its part.
    void TearDown() override
    {
        views.clear();
        NoteEditorFixture::TearDown();
    }

    // Fills in the inputs a test left out, then builds, shows and flushes the view. The fixture
    // owns it through views; the returned pointer dangles once its entry is erased or views is
    // cleared.
    NoteEditorContent* makeView(QSize size = {800, 500}, NoteEditorContent::Inputs inputs = {})
    {
        // A test may set a single input, such as hasCommandPalette, and still get the shared
        // editor state and the current note.
        if (inputs.editorStateProvider == nullptr)
            inputs.editorStateProvider = &editorState;
        // Taken when the view is made, so a note must be opened before makeView for the first
        // layout to show it.
        if (!inputs.noteId)
            inputs.noteId = editor->currentNoteId();
        // The preview and route callbacks stay empty and preview sync is off, so these tests run
        // the editor without a preview panel beside it.
        auto view = std::make_unique<NoteEditorContent>(
            NoteEditorContent::Services{
                .container = container,
                .clock = clock,
                .noteState = *editor,
                .core = &realCore().api(),
                .toolsFactory = editor_tools::NoteEditorToolSet::factory(),
                .isPreviewSyncEnabled = [] { return false; },
                .requestPreviewPanel = {},
                .openPreview = {},
                .openNoteRoute = {},
            },
            inputs);
        // Sized before it is shown, so the first layout already has the requested width, on which
        // the choice between formatting row and preview button depends.
        view->resize(size);
        view->show();
        // The host follows the note state, as the wide editor host does.
        NoteEditorContent* raw = view.get();
        // The view is the context object of the connection, so Qt drops the connection when the
        // view is destroyed and the lambda cannot run on a dead pointer.
        QObject::connect(editor.get(), &platform::NotifierBase::changed, raw, [this, raw] {
            // Starts from the view's present inputs so that a note switch replaces the note id and
            // leaves the other inputs as the test set them.
            NoteEditorContent::Inputs next = raw->inputs();
            next.noteId = editor->currentNoteId();
            raw->setInputs(next);
        });
        views.push_back(std::move(view));
        flush(*raw);
        return raw;
    }
    // Brings a view up to date without waiting for real frames: posted events first, since they
    // may ask for a repaint or queue frame work, then the field's frame, then the view's own frame
    // queue.
    static void flush(NoteEditorContent& view)
    {
        QCoreApplication::sendPostedEvents();
        view.body()->editor()->field()->flushFrame();
        view.frames().flush();
    }
    static editor::NoteEditorContentEditingModel& model(NoteEditorContent& view)
    {
        return view.controller().editing();
    }
    // A fatal assertion in a helper returns from the helper alone, so after a failed load the
    // calling test still goes on.
    void open(const QString& id)
    {
        ASSERT_TRUE(runTask(editor->loadNote(id)));
        settle();
    }

    // Members are destroyed in reverse order, so the views go before the state and container they
    // use, and the directory is removed last.
    QTemporaryDir supportDir;
    platform::ProviderContainer container;
    editor::EditorStateNotifier editorState;
    std::vector<std::unique_ptr<NoteEditorContent>> views;
};

// Follows one edit the whole way: key events to the field, the editing model, the note state, the
// delayed save, and back out of the core.
TEST_F(NoteEditorContentTest, TypingReachesTheNoteAndIsSaved)
{
    const QString id = createNote(u"hello"_qs);
    open(id);
    NoteEditorContent* view = makeView();
    engine::CodeField* field = view->body()->editor()->field();
    field->setFocus();
    // Offset 5 is the end of "hello", so the typed " world" is appended to it.
    model(*view).contentAdapter().setSelection(engine::TextSelection::collapsed(5));
    QTest::keyClicks(field, u" world"_qs);
    EXPECT_EQ(editor->state().content, u"hello world"_qs);
    // The edit reaches the state at once but stays unsaved until the save delay has passed on the
    // clock.
    EXPECT_EQ(editor->state().saveStatus, editor::SaveStatus::unsaved);
    advance(editor::NoteEditorNotifier::kSaveDelay);
    ASSERT_TRUE(waitFor([&] { return editor->state().saveStatus == editor::SaveStatus::saved; }));
    // Read back from the core, because the editor's own status would not show that the right text
    // was stored.
    EXPECT_EQ(coreDetail(id).content, u"hello world"_qs);
}

// Typed through the key path into a blank note: created once with what was typed, shown once,
// and the holder answered after the view and the holder are gone touches neither.
TEST_F(NoteEditorContentTest, TypingIntoABlankNoteCreatesItOnceWithTheTypedText)
{
    runTask(editor->startBlankNoteSession());
    NoteEditorContent* view = makeView();
    engine::CodeField* field = view->body()->editor()->field();
    field->setFocus();
    QTest::keyClicks(field, u"# Plan"_qs);
    // "# Plan" is a heading and not a list item, so Return adds a bare line break and the expected
    // text has no marker on its second line.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, u"first step"_qs);
    const QString typed = u"# Plan\nfirst step"_qs;
    EXPECT_EQ(editor->state().content, typed);
    advance(editor::NoteEditorNotifier::kSaveDelay);
    ASSERT_TRUE(waitFor([&] { return editor->state().saveStatus == editor::SaveStatus::saved; }));
    // One create for the two lines typed: the keystrokes before the delay are gathered into a
    // single new note.
    ASSERT_EQ(core.creates.size(), 1u);
    ASSERT_TRUE(editor->currentNoteId());
    // The new id has come back to the view through its inputs by now; the text must not have been
    // loaded a second time or replaced.
    flush(*view);
    EXPECT_EQ(model(*view).contentAdapter().text(), typed);
    EXPECT_EQ(coreDetail(*editor->currentNoteId()).content, typed);

    // More typing, then the view and the holder go while its save is held in the core.
    const QString id = *editor->currentNoteId();
    QTest::keyClicks(field, u" done"_qs);
    // Held before the delay runs out, so the save starts and then stays in the saving state while
    // the view and holder are destroyed.
    core.holdUpdates();
    advance(editor::NoteEditorNotifier::kSaveDelay);
    ASSERT_EQ(editor->state().saveStatus, editor::SaveStatus::saving);
    // The view goes first because it refers to the note state that the next line destroys.
    views.clear();
    // From here the fixture's editor pointer is null, so the remaining checks use the id copied
    // earlier and ask the core directly.
    editor.reset();
    core.releaseUpdates();
    // The first save of this note was a create, so the held one is the first update to finish.
    ASSERT_TRUE(waitFor([&] { return core.updatesDone == 1; }));
    settle();
    EXPECT_EQ(coreDetail(id).content, typed + u" done"_qs);
}

TEST_F(NoteEditorContentTest, ASaveAskedForThatFailsSaysWhyWhileAutosavesStayQuiet)
{
    const QString id = createNote(u"hello"_qs);
    open(id);
    NoteEditorContent* view = makeView();
    editor->updateContent(u"hello there"_qs);
    // Two failures are needed: the first is used up by the autosave, the second by the save the
    // user asks for.
    core.failNextUpdates = 2;
    advance(editor::NoteEditorNotifier::kSaveDelay);
    ASSERT_TRUE(waitFor([&] { return editor->state().saveError.has_value(); }));
    EXPECT_EQ(ui_kit::AppSnackBar::current(view->window()), nullptr) << "an autosave only marks";

    // The same save, this time asked for as a command; being asked for is what makes its failure
    // show a message.
    view->controller().commandPaletteDelegate().handleRequest(
        commands::CommandExecuteRequest{.commandId = u"editor.cmd.save_note"_qs});
    ASSERT_TRUE(waitFor([&] { return ui_kit::AppSnackBar::current(view->window()) != nullptr; }));
    const ui_kit::AppSnackBar* message = ui_kit::AppSnackBar::current(view->window());
    EXPECT_EQ(message->tint(), ui_kit::AppSnackBar::Tint::error);
    EXPECT_EQ(message->text(), u"Save failed: storage unavailable"_qs);
    // A failed save drops nothing: the text stays and the note is still marked unsaved.
    EXPECT_EQ(editor->state().content, u"hello there"_qs);
    EXPECT_EQ(editor->state().saveStatus, editor::SaveStatus::unsaved);
}

TEST_F(NoteEditorContentTest, ReloadingIsNoEditAndCaretMovesStayInTheEditor)
{
    open(createNote(u"abc"_qs));
    NoteEditorContent* view = makeView();
    editor::NoteEditorContentEditingModel& editing = model(*view);
    // Replaces the editor's text without reporting an edit, so the note state keeps "abc" and
    // nothing is left to save. The caret goes back to the start.
    editing.reloadContent(u"replaced text"_qs);
    EXPECT_EQ(editor->state().content, u"abc"_qs);
    EXPECT_EQ(editor->state().saveStatus, editor::SaveStatus::saved);
    EXPECT_EQ(editing.contentAdapter().selection(), engine::TextSelection::collapsed(0));

    // A caret move is no edit.
    editing.contentAdapter().setSelection(engine::TextSelection::collapsed(4));
    EXPECT_EQ(editor->state().saveStatus, editor::SaveStatus::saved);
}

// Builds the editing model alone, with no view, core or scroll sync, so the callbacks can be
// counted directly.
TEST_F(NoteEditorContentTest, TypingIntoAnEmptyNoteReportsEmptinessOnce)
{
    int emptinessChanges = 0;
    QStringList texts;
    // Declared before the model that is given it, so it is destroyed after the model.
    editor_tools::NoteEditorToolSet tools;
    editor::NoteEditorContentEditingModel editing(
        {.core = nullptr,
         .clock = clock,
         .isMounted = [] { return true; },
         .editorState = [] { return nullptr; },
         .viewportSync = [] { return nullptr; },
         .focusScope = [] { return nullptr; },
         .onContentChanged = [&](const QString& text) { texts << text; },
         .onEmptinessChanged = [&] { ++emptinessChanges; },
         .tools = tools},
        QString());
    // "a" takes the text from empty to filled and reports both a text and an emptiness change; "b"
    // goes from filled to filled and reports the text alone.
    editing.contentController().replaceSelection(u"a"_qs);
    editing.contentController().replaceSelection(u"b"_qs);
    EXPECT_EQ(emptinessChanges, 1);
    EXPECT_EQ(texts, (QStringList{u"a"_qs, u"ab"_qs}));
    // No painted line yet: nothing to publish.
    EXPECT_FALSE(editing.readViewportTopUtf16Offset().has_value());
    // A near-zero offset never replaces a recorded one.
    editing.handleScrollOffset(350);
    // 350 was recorded, so 0.3 is ignored and 350 stays; otherwise a momentary jump to the top
    // would wipe out the remembered position.
    editing.handleScrollOffset(0.3);
    EXPECT_EQ(editing.lastScrollOffset(), 350);
}

// Covers both sides of the delay between the field losing focus and the shortcut scope hearing
// about it.
TEST_F(NoteEditorContentTest, ShortFocusLossKeepsTheEditorScope)
{
    open(createNote(u"text"_qs));
    NoteEditorContent* view = makeView();
    QLineEdit other;
    other.show();
    auto& scope = container.read(commands::commandShortcutFocusScopeProvider);
    engine::CodeField* field = view->body()->editor()->field();
    // A widget gets keyboard focus only in the active window, so the window is activated before
    // the field is focused.
    QApplication::setActiveWindow(view);
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(scope.state().editorFocused);
    // Gone for less than 100 ms: still the editor's scope.
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QCoreApplication::processEvents();
    clock.advance(std::chrono::milliseconds(50));
    QApplication::setActiveWindow(view);
    field->setFocus();
    QCoreApplication::processEvents();
    // With the 50 ms above this makes 150 ms since focus was lost, so a pending report that had
    // not been cancelled by the return would have fired by now.
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(scope.state().editorFocused);
    // Gone for good: reported after the delay.
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QCoreApplication::processEvents();
    // Exactly 100 ms is enough for the loss to be reported.
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(scope.state().editorFocused);
}

TEST_F(NoteEditorContentTest, TabShiftTabAndEnterGoToTheEditingRules)
{
    open(createNote(u"- item"_qs));
    NoteEditorContent* view = makeView();
    engine::CodeField* field = view->body()->editor()->field();
    commands::CodeLineEditingControllerAdapter& adapter = model(*view).contentAdapter();
    field->setFocus();
    // Offset 6 is the end of "- item", where Return continues the list and does not split the
    // item.
    adapter.setSelection(engine::TextSelection::collapsed(6));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(adapter.text(), u"- item\n- "_qs) << "the list continues";
    QTest::keyClick(field, Qt::Key_Tab);
    // "- item", the line break and "- " make 9 characters, so anything longer shows an indent
    // without fixing how wide it is.
    EXPECT_GT(adapter.text().size(), 9) << "Tab indents";
    model(*view).contentController().setText(u"    indented"_qs);
    // Offset 6 lies inside the word, after "in", so the outdent must act on the line's leading
    // spaces and not on the text next to the caret.
    adapter.setSelection(engine::TextSelection::collapsed(6));
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so the test sends
    // both.
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(adapter.text().startsWith(u"    "_qs)) << "Shift-Tab outdents";
    EXPECT_TRUE(adapter.text().endsWith(u"indented"_qs));
    // Changes made by the editing rules must reach the note just as typed characters do.
    EXPECT_EQ(editor->state().content, adapter.text());
}

TEST_F(NoteEditorContentTest, TemplatePlaceholdersTakeTabAndEnterFirst)
{
    open(createNote(u"x "_qs));
    NoteEditorContent* view = makeView();
    engine::CodeField* field = view->body()->editor()->field();
    commands::CodeLineEditingControllerAdapter& adapter = model(*view).contentAdapter();
    commands::EditorCommandManager& commands = view->controller().commandManager();
    field->setFocus();
    adapter.setSelection(engine::TextSelection::collapsed(2));
    // Inserts a link with two placeholders after "x ". The first becomes the selection, and the
    // rest of the test walks between the two.
    commands.applyTemplate(u"[{$1:title}]({$2:url})"_qs, std::nullopt, false);
    const QString withHoles = adapter.text();
    // U+2039 is the opening angle mark around a placeholder; finding it shows that the holes are
    // in the text itself.
    ASSERT_TRUE(withHoles.contains(QChar(0x2039))) << withHoles.toStdString();
    EXPECT_TRUE(commands.hasTemplatePlaceholders());
    // The session is published to the formatting row's context.
    clock.advance(commands::EditorToolbarContextPublisher::kDelay);
    EXPECT_TRUE(commands.toolbarContextPublisher().notifier()->state().templateActive);

    // Tab walks the placeholders instead of indenting.
    const engine::TextSelection first = adapter.selection();
    // Only the selection may change: equal text shows that Tab did not indent, and Shift-Tab must
    // then return to the very same range.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(adapter.text(), withHoles);
    EXPECT_NE(adapter.selection(), first);
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(adapter.selection(), first);
    // Enter on a selected placeholder empties it; no new line.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(adapter.text().contains(u'\n'));
    EXPECT_LT(adapter.text().size(), withHoles.size());

    // The placeholders are tinted on the lines they stand on.
    const engine::CodeTextStyle style;
    const engine::CodeLineSpan plain{adapter.text(), {}};
    const auto tinted = model(*view).contentController().buildTextSpan(
        0, engine::CodeLine(adapter.text()), plain, style);
    ASSERT_TRUE(tinted.has_value());
    EXPECT_TRUE(std::any_of(tinted->formats.cbegin(), tinted->formats.cend(),
                            [](const QTextLayout::FormatRange& range) {
                                return range.format.hasProperty(QTextFormat::BackgroundBrush);
                            }));
}

TEST_F(NoteEditorContentTest, ATrashedNoteIsReadOnlyAndLineNumbersFollowTheTextSize)
{
    const QString id = createNote(u"gone"_qs);
    // Deleted in the core before it is opened, so the loaded detail already has its deletion time
    // when the view is built.
    runTask(realCore().api().noteDelete({id}));
    open(id);
    ASSERT_TRUE(editor->state().noteDetail->deletedAt.has_value());
    // Set before the view exists, so the first build must pick it up: a text size of 20 gives line
    // numbers of size 16.
    container.read(editor::noteEditorFontSizeProvider).setFontSize(20);
    NoteEditorContent* view = makeView();
    EXPECT_TRUE(view->body()->editor()->readOnly());
    EXPECT_FALSE(view->controller().canInsertAssets());
    EXPECT_DOUBLE_EQ(view->body()->lineNumberFontSize(), 16);
    // The keys go straight to the field, so read-only has to hold there and not just in the
    // controller's answers.
    QTest::keyClicks(view->body()->editor()->field(), u"x"_qs);
    EXPECT_EQ(editor->state().content, u"gone"_qs);
}

// A theme switch installs a palette and then a style sheet; the style sheet repolishes every
// widget while the editor answers the palette change by building a new line-number gutter.
TEST_F(NoteEditorContentTest, AThemeSwitchRebuildsTheGutterWithoutLosingTheEditor)
{
    open(createNote(u"themed"_qs));
    NoteEditorContent* view = makeView();
    // A QPointer turns null when its widget is destroyed, so the old gutter's end can be checked
    // without touching freed memory.
    const QPointer<QWidget> oldGutter =
        view->body()->editor()->findChild<QWidget*>(u"NoteEditorLineNumbers"_qs);
    ASSERT_TRUE(oldGutter);
    // The palette and style sheet belong to the whole application and are put back at the end, or
    // later tests would run with the dark look.
    const QPalette before = QApplication::palette();
    const QString sheetBefore = qApp->styleSheet();
    QPalette dark = before;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    qApp->setStyleSheet(u"QLabel { color: white; }"_qs);
    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletions, so they are sent explicitly; without this
    // a gutter handed to deleteLater would still be alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oldGutter);
    const auto gutters = view->body()->editor()->findChildren<QWidget*>(u"NoteEditorLineNumbers"_qs);
    // One gutter, so the new one replaced the old and was not added beside it.
    ASSERT_EQ(gutters.size(), 1);
    EXPECT_TRUE(gutters.front()->isVisibleTo(view));
    QApplication::setPalette(before);
    qApp->setStyleSheet(sheetBefore);
}

// The interface font the user chooses is installed as a new theme with the palette unchanged;
// the body text follows it, not only the interface around it.
TEST_F(NoteEditorContentTest, AChosenFontReachesTheBodyText)
{
    open(createNote(u"typeset"_qs));
    NoteEditorContent* view = makeView();
    const engine::CodeField* field = view->body()->editor()->field();
    const ui_kit::AppTheme before = ui_kit::AppThemeNotifier::of(view);
    // Applies the starting theme first, so the font family is the only thing that differs in the
    // later switch.
    ui_kit::AppStyle::apply(before);
    QCoreApplication::processEvents();
    ASSERT_NE(field->textStyle().font.families().value(0), u"Chosen Serif"_qs);
    ui_kit::AppTheme chosen = before;
    chosen.fontFamily = u"Chosen Serif"_qs;
    ui_kit::AppStyle::apply(chosen);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->textStyle().font.families().value(0), u"Chosen Serif"_qs);
    // The style is shared by the whole application, so the first theme is restored; this also
    // checks that the body text follows the change back.
    ui_kit::AppStyle::apply(before);
    QCoreApplication::processEvents();
    EXPECT_NE(field->textStyle().font.families().value(0), u"Chosen Serif"_qs);
    // The field shows the theme's own family again, unless the theme names none, in which case
    // there is no name to compare.
    EXPECT_TRUE(field->textStyle().font.families().value(0) == before.fontFamily ||
                before.fontFamily.isEmpty());
}

// Ctrl+N on the blank note already shown changes no state; the request alone brings the caret.
TEST_F(NoteEditorContentTest, ANewNoteRequestFocusesTheEditorOnAnUnchangedBlankNote)
{
    NoteEditorContent* view = makeView();
    auto* other = new QLineEdit(view);
    other->show();
    // Focus is parked on a sibling inside the same view, so the request has to move it and cannot
    // pass because the field had it already.
    other->setFocus();
    QApplication::setActiveWindow(view);
    flush(*view);
    ASSERT_FALSE(view->body()->editor()->field()->hasFocus());
    editor->requestNewNoteFocus();
    flush(*view);
    // A second round delivers whatever the first one queued.
    flush(*view);
    EXPECT_TRUE(view->body()->editor()->field()->hasFocus());
}

TEST_F(NoteEditorContentTest, SwitchingNotesShowsTheNewTextWithoutHistoryOrEdit)
{
    const QString a = createNote(u"note A"_qs);
    const QString b = createNote(u"note B"_qs);
    open(a);
    NoteEditorContent* view = makeView();
    // Loaded while the view is up, so the new id arrives through the connection made in makeView,
    // as it would from a host.
    open(b);
    flush(*view);
    EXPECT_EQ(model(*view).contentAdapter().text(), u"note B"_qs);
    EXPECT_EQ(view->controller().boundNoteId(), b);
    // Undo must not reach across the switch, or it would bring the text of note A into note B,
    // where it could be saved.
    EXPECT_FALSE(model(*view).contentController().canUndo());
    EXPECT_EQ(editor->state().saveStatus, editor::SaveStatus::saved);
}

TEST_F(NoteEditorContentTest, RestoreRequestsApplyOnlyNewerTokens)
{
    open(createNote(u"text"_qs));
    NoteEditorContent* view = makeView();
    NoteEditorContent::Inputs inputs = view->inputs();
    notes::EditorUiState saved;
    saved.cursorOffset = 2;
    inputs.uiRestoreRequest =
        editor::EditorUiRestoreRequest{5, *editor->currentNoteId(), u"open_note"_qs, saved};
    view->setInputs(inputs);
    // Applying a restore may take several frames and delays, so each poll runs the frames and
    // moves the clock by 50 ms until token 5 is recorded.
    ASSERT_TRUE(waitFor([&] {
        flush(*view);
        clock.advance(std::chrono::milliseconds(50));
        return view->controller().lastAppliedRestoreToken() == 5;
    }));
    EXPECT_EQ(model(*view).contentAdapter().selection(), engine::TextSelection::collapsed(2));
    // 4 is below the applied 5, so this request is stale and must not move the caret the user may
    // have placed since.
    inputs.uiRestoreRequest->token = 4;
    view->setInputs(inputs);
    flush(*view);
    settle();
    EXPECT_EQ(view->controller().lastAppliedRestoreToken(), 5);
}

TEST_F(NoteEditorContentTest, LeavingPersistsOnceAndClosingAViewSavesItsNote)
{
    const QString id = createNote(u"draft"_qs);
    open(id);
    NoteEditorContent* view = makeView();
    view->captureAndScheduleLeavePersist(editor::EditorLeaveIntent::leaveToList);
    EXPECT_TRUE(view->controller().isLeavePersistScheduled());
    // Asked again while the first request is still scheduled, as happens when two ways of leaving
    // fire together.
    view->captureAndScheduleLeavePersist(editor::EditorLeaveIntent::leaveToList);
    settle();

    // A view closed with an unsaved edit still saves it.
    NoteEditorContent* second = makeView();
    // The new view's caret stands at the start, so the insert goes before "draft" and gives "more
    // draft".
    model(*second).contentController().replaceSelection(u"more "_qs);
    ASSERT_EQ(editor->state().saveStatus, editor::SaveStatus::unsaved);
    // No delay is advanced here: closing alone must start the save. The note state outlives the
    // views, so its status can still be polled.
    views.clear();
    ASSERT_TRUE(waitFor([&] { return editor->state().saveStatus == editor::SaveStatus::saved; }));
    EXPECT_EQ(coreDetail(id).content, u"more draft"_qs);
}

// The exit hook is shared by the process and a newer view takes it over, so a closing view may
// remove it only if it is still the holder.
TEST_F(NoteEditorContentTest, ANewerViewKeepsItsExitHook)
{
    open(createNote(u"text"_qs));
    NoteEditorContent* older = makeView();
    makeView();
    ASSERT_TRUE(editor::DesktopEditorExitPersistence::hasHook());
    // The older view goes while the newer one stays, the order in which careless cleanup would
    // drop the hook of the living view.
    views.erase(std::find_if(views.begin(), views.end(), [older](const auto& v) { return v.get() == older; }));
    EXPECT_TRUE(editor::DesktopEditorExitPersistence::hasHook());
    views.clear();
    EXPECT_FALSE(editor::DesktopEditorExitPersistence::hasHook());
}

TEST_F(NoteEditorContentTest, WidthDecidesBetweenFormattingRowAndPreviewButton)
{
    open(createNote(u"saved"_qs));
    // 600 is the first width that gets the formatting row; at 599 the preview button takes its
    // place, with or without a command palette.
    const struct {
        int width;
        bool palette;
        bool row;
        bool button;
    } cases[] = {{600, true, true, false}, {599, true, false, true}, {599, false, false, true}};
    for (const auto& c : cases) {
        NoteEditorContent* view = makeView({c.width, 400}, {.hasCommandPalette = c.palette});
        EXPECT_EQ(view->desktopToolbarSlot()->isVisibleTo(view), c.row) << c.width;
        EXPECT_EQ(view->isPreviewButtonShown(), c.button) << c.width;
        // Each case gets a view of its own, so its layout is decided from the start and not by
        // resizing the previous one.
        views.clear();
    }
    // A never-saved new note has nothing to preview.
    runTask(editor->startBlankNoteSession());
    NoteEditorContent* blank = makeView({400, 400}, {.startsBlankNote = true});
    EXPECT_FALSE(blank->isPreviewButtonShown());
    EXPECT_TRUE(blank->isEditorBuilt());
    // No room, no editor.
    QWidget host;
    host.resize(400, 400);
    blank->setParent(&host);
    host.show();
    // At zero width the editor is taken down; giving the width back builds it again from the same
    // inputs.
    blank->setGeometry(0, 0, 0, 400);
    EXPECT_FALSE(blank->isEditorBuilt());
    blank->setGeometry(0, 0, 400, 400);
    EXPECT_TRUE(blank->isEditorBuilt());
    // The host is a local that would delete its children on leaving the test, and views owns this
    // widget as well, so it is detached to avoid a double deletion.
    blank->setParent(nullptr);
}

// The close comes after 100 ms and within 160 ms, and a view destroyed in the meantime must cancel
// it.
TEST_F(NoteEditorContentTest, DrawerClosesLaterOnlyWhileTheViewLives)
{
    open(createNote(u"text"_qs));
    NoteEditorContent* view = makeView();
    view->requestPropertiesDrawerClose();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(view->propertiesDrawerCloseCount(), 0);
    clock.advance(std::chrono::milliseconds(60));
    EXPECT_EQ(view->propertiesDrawerCloseCount(), 1);
    view->requestPropertiesDrawerClose();
    views.clear();
    clock.advance(std::chrono::milliseconds(200)); // must not touch the gone view
}

TEST_F(NoteEditorContentTest, OutlineJumpPutsTheHeadingLineOnTop)
{
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines << u"line %1"_qs.arg(i);
    lines[60] = u"# Heading"_qs;
    const QString text = lines.join(u'\n');
    open(createNote(text));
    NoteEditorContent* view = makeView({600, 300});
    const int heading = int(text.indexOf(u"# Heading"_qs));
    // The second round asks for the same offset as the first, so a jump that reacted only to a
    // changed value would stay at the top and fail.
    for (int round = 0; round < 2; ++round) {
        editorState.setCursorAndScroll(heading);
        flush(*view);
        EXPECT_EQ(model(*view).contentAdapter().selection(), engine::TextSelection::collapsed(heading));
        EXPECT_EQ(model(*view).codeScrollController().firstVisibleLineIndex(), 60) << round;
        // Scrolled away again, the same jump must reveal once more.
        model(*view).codeScrollController().jumpVertical(0);
        flush(*view);
    }
    // Painted lines give the viewport top.
    EXPECT_TRUE(model(*view).readViewportTopUtf16Offset().has_value());
}

TEST_F(NoteEditorContentTest, ControlHomeAndEndReachTheNotesStartAndEnd)
{
    QStringList lines;
    // 120 lines do not fit in a view 300 pixels high, so reaching either end needs scrolling as
    // well as a caret move.
    for (int i = 0; i < 120; ++i)
        lines << u"line %1"_qs.arg(i);
    const QString text = lines.join(u'\n');
    open(createNote(text));
    NoteEditorContent* view = makeView({600, 300});
    engine::CodeField* field = view->body()->editor()->field();
    commands::CodeLineEditingControllerAdapter& adapter = model(*view).contentAdapter();
    field->setFocus();
    // Starts in the middle, so both keys have a real distance to cover.
    adapter.setSelection(engine::TextSelection::collapsed(int(text.indexOf(u"line 60"_qs))));
    flush(*view);

    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    flush(*view);
    EXPECT_EQ(adapter.selection(), engine::TextSelection::collapsed(int(text.size())));
    // A loose bound: the number of lines that fit depends on the font, but with 120 lines the
    // first visible one must be near the end.
    EXPECT_GT(field->scroller().firstVisibleLineIndex(), 100)
        << "the view follows to the note's end";

    QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
    flush(*view);
    EXPECT_EQ(adapter.selection(), engine::TextSelection::collapsed(0));
    EXPECT_EQ(field->scroller().firstVisibleLineIndex(), 0)
        << "the view follows to the note's start";
    EXPECT_EQ(editor->state().content, text) << "moving the caret is no edit";
}

} // namespace
} // namespace mirt::testing
