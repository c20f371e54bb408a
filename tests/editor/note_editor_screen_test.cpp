// The wide editor screen through its real view over the real core, offscreen: the panel
// toggles through the policy, following the opened note with its fallback and toast guard, the
// save button, the more-actions rows, the title and notice, and the palette toggle with a
// stand-in overlay.

#include "note_editor_fixture.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/command_palette_host_notifier.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_header_title.h"
#include "editor/note_editor_more_actions.h"
#include "editor/note_editor_providers.h"
#include "editor/note_editor_save_button.h"
#include "editor/note_editor_screen.h"
#include "editor/note_editor_side_sheet.h"
#include "editor/note_editor_title_bar.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor/note_editor_body_code_editor.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor_tools/find/note_editor_search_indicator_title.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "editor_tools/note_editor_tool_set.h"
#include "notes/recent_notes_environment.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "ui_kit/desktop_split_view.h"
#include "ui_kit/toast_layer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace mirt::testing {
namespace {

using editor::DesktopPanelLayout;
using editor::NoteEditorScreen;

// The tests build the screen with makeScreen, which wires its callbacks to the fixture's members,
// then act on it through ticks, clicks, commands or a newly opened note id. Results are read from
// the widgets, the layout record, the dispatched command ids and the editor's state. A
// TickNotifier stands for a request or change signal from outside the screen, and counts up so
// that successive ticks are different states. The screen and the editor must share the opened note
// and the blank-session flag, so SetUp takes both from one container. The window refers to the
// editor and therefore has to be destroyed before it.
class TickNotifier final : public platform::Notifier<int> {
public:
    TickNotifier() : Notifier(0) {}
    void tick() { setState(state() + 1); }
};

// Global because qInstallMessageHandler takes a plain function pointer, which cannot carry
// captured state.
QStringList g_debugLines;
// Keeps debug messages only, so a warning printed during the toggle does not disturb the count of
// reports. A message of several lines is stored as one entry.
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        g_debugLines << message;
}

// Owns the container, the layout and the signals the screen listens to. The screen reads these
// live, so a test changes the layout or ticks a notifier and does not need to rebuild the screen.
class NoteEditorScreenTest : public NoteEditorFixture {
protected:
    NoteEditorScreenTest()
    {
        // Overrides are registered in the constructor because SetUp already reads from the
        // container. The in-memory store keeps preferences from carrying over between tests.
        container.overrideWith(platform::preferencesStoreProvider, [](platform::ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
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
    void SetUp() override
    {
        // The screen reads the opened note and the blank-session flag from the container.
        editor = std::make_unique<editor::NoteEditorNotifier>(editor::NoteEditorNotifier::Services{
            .api = [this]() -> core_bridge::CoreLibApi& { return core; },
            .clock = clock,
            .analytics = analytics,
            .lastSession = sessions,
            .explicitBlankSession = container.read(editor::noteEditorExplicitBlankSessionProvider),
            .openedNoteId = [this] { return &opened(); },
            .selectedNoteIds = {},
            .recentNotes = {},
            .patchNoteList = {},
            .filterSpaceId = [] { return std::optional<QString>(); },
            .tagsChanged = {},
            .deviceName = [] { return QStringLiteral("test-host"); },
            .recoveryFile = std::nullopt,
        });
    }
    // The screen holds a reference to the editor, so the window and the screen in it go before the
    // fixture's own teardown.
    void TearDown() override
    {
        window.reset();
        NoteEditorFixture::TearDown();
    }
    notes::OpenedNoteIdNotifier& opened() { return container.read(notes::openedNoteIdProvider); }

    // Replaces any earlier window and destroys the screen inside it, so pointers taken from a
    // previous screen are invalid after this call. Set layout and the blank session beforehand, as
    // the screen reads them while it is built.
    NoteEditorScreen* makeScreen(int width = 1100, NoteEditorScreen::ShowCommandPalette palette = {})
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 700);
        screen = new NoteEditorScreen(
            {
                .container = container,
                .clock = clock,
                .noteState = *editor,
                .core = &core,
                .toolsFactory = editor_tools::NoteEditorToolSet::factory([this] { return &searchIndicator; }),
                .buildDesktopToolbar = {},
                .panelLayout = [this] { return layout; },
                .panelLayoutChanges = &layoutChanges,
                .setPropertiesOpen =
                    [this](bool open) {
                        // The layout changes before the tick, because listeners read it back
                        // through panelLayout when the tick reaches them.
                        layout.isPropertiesOpen = open;
                        layoutChanges.tick();
                    },
                .setPreviewOpen =
                    [this](bool open) {
                        layout.isPreviewOpen = open;
                        layoutChanges.tick();
                    },
                .setPropertiesWidth = [this](double width) { layout.propertiesWidth = width; },
                .propertiesToggleRequests = &propertiesToggles,
                .previewToggleRequests = &previewToggles,
                .handoffRestoreTicks = &handoffTicks,
                .isPreviewSyncEnabled = [] { return false; },
                .showCommandPalette = std::move(palette),
                .closeCommandPalette = [this] { ++paletteCloses; if (paletteGate) paletteGate->finish(); },
                .dispatch = [this](const QString& id) { dispatched << id; },
                .buildSearchTitle = editor_tools::NoteEditorToolSet::searchTitleFactory(&searchIndicator, 220),
            },
            {}, window.get());
        // The window has no layout to size its child, so the screen gets the window's size by
        // hand.
        screen->resize(window->size());
        ui_kit::ToastLayer::install(window.get());
        window->show();
        // Lets the work that the screen puts off until after it is shown finish, such as
        // registering the palette command.
        settle();
        return screen;
    }
    [[nodiscard]] int toasts() const { return ui_kit::ToastLayer::of(window.get())->toastCount(); }

    QTemporaryDir supportDir;
    platform::ProviderContainer container;
    DesktopPanelLayout layout{.noteListWidth = 240, .isPropertiesOpen = false};
    TickNotifier layoutChanges;
    TickNotifier propertiesToggles;
    TickNotifier previewToggles;
    TickNotifier handoffTicks;
    editor_tools::NoteEditorSearchIndicatorNotifier searchIndicator;
    std::unique_ptr<QWidget> window;
    // Owned by window. A test that deletes it early sets this to null as well.
    NoteEditorScreen* screen = nullptr;
    QStringList dispatched;
    int paletteCloses = 0;
    std::optional<platform::SharedCompletion> paletteGate;
};

// With a 240 wide note list, the properties panel opens inline at 990 and as a sheet at 989, so
// the first two rows pin the limit to one pixel. In the last row the navigation and properties
// panels leave too little of 1100 for an inline preview.
TEST_F(NoteEditorScreenTest, PanelTogglesFollowThePolicyAndWriteTheReport)
{
    const struct {
        DesktopPanelLayout layout;
        int width;
        bool preview;
        bool inlineOpen;
    } cases[] = {
        {{.noteListWidth = 240, .isPropertiesOpen = false}, 990, false, true},
        {{.noteListWidth = 240, .isPropertiesOpen = false}, 989, false, false},
        {{.noteListWidth = 240, .isPropertiesOpen = false}, 870, false, false},
        {{.noteListWidth = 240, .isNavigationOpen = true, .isPropertiesOpen = true, .isPreviewOpen = false},
         1100, true, false},
    };
    // Without an open note or a blank session the screen shows its empty state, which has no
    // editor for the panels to stand beside.
    runTask(editor->startBlankNoteSession());
    for (const auto& c : cases) {
        layout = c.layout;
        makeScreen(c.width);
        g_debugLines.clear();
        // Installed only around the tick, and put back before the first ASSERT: a failing ASSERT
        // returns from the test and would leave the handler in place for later ones.
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        (c.preview ? previewToggles : propertiesToggles).tick();
        qInstallMessageHandler(previous);
        ASSERT_EQ(g_debugLines.size(), 1);
        const QStringList report = g_debugLines.first().split(u'\n');
        // The whole report is one debug message with ten line breaks, which split into eleven
        // lines.
        EXPECT_EQ(report.size(), 11);
        EXPECT_EQ(report.first(), c.preview ? u"[layout-debug][preview] toggle inline decision"_qs
                                            : u"[layout-debug][properties] toggle inline decision"_qs);
        // When there is no room inline, the layout flag stays false and a sheet of the same kind
        // opens instead. A sheet is therefore never recorded as an open panel.
        const bool nowOpen = c.preview ? layout.isPreviewOpen : layout.isPropertiesOpen;
        EXPECT_EQ(nowOpen, c.inlineOpen) << c.width;
        if (!c.inlineOpen) {
            ASSERT_TRUE(waitFor([&] { return screen->activeSheet() != nullptr; })) << c.width;
            EXPECT_EQ(screen->activeSheetKind(), c.preview ? NoteEditorScreen::SheetKind::preview
                                                           : NoteEditorScreen::SheetKind::properties);
        } else {
            settle();
            EXPECT_EQ(screen->activeSheet(), nullptr);
            // The only row that opens inline is a properties row, so this area can be checked
            // without looking at the kind.
            EXPECT_TRUE(screen->split()->hasArea(NoteEditorScreen::kPropertiesAreaId));
        }
    }
}

// Searches all widgets of the application because the find panel lives in the window's overlay and
// not below the editor. Returns null when no visible field has the name, which the tests also use
// to tell that the panel has closed.
QLineEdit* visibleFindField()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == u"find-field" && widget->isVisible())
            return qobject_cast<QLineEdit*>(widget);
    }
    return nullptr;
}

TEST_F(NoteEditorScreenTest, FindCommandOpensThePanelOverTheEditorAndFillsTheIndicator)
{
    runTask(editor->startBlankNoteSession());
    makeScreen();
    ASSERT_NE(screen->content(), nullptr);
    editor::NoteEditorContentController& controller = screen->content()->controller();
    controller.editing().reloadContent(u"hello hello"_qs);
    settle();
    // Goes through the delegate that command requests arrive at; true means the request was
    // handled.
    EXPECT_TRUE(controller.commandPaletteDelegate().handleRequest({.commandId = u"editor.cmd.find_replace"_qs, .payload = {}}));
    QLineEdit* field = nullptr;
    // The predicate also stores the field it finds, so the pointer is ready for use once the wait
    // succeeds.
    ASSERT_TRUE(waitFor([&] { return (field = visibleFindField()) != nullptr; }));
    field->setText(u"hello"_qs);
    // The matches are counted some time after the text is set, hence the wait before the keyword
    // is read.
    ASSERT_TRUE(waitFor([&] { return searchIndicator.state().totalMatches() == 2; }));
    EXPECT_EQ(searchIndicator.state().keyword, u"hello"_qs);
    // The panel reads the editor when it closes, so it goes before the editor does.
    auto* close = field->window()->findChild<QAbstractButton*>(u"find-close"_qs);
    ASSERT_NE(close, nullptr);
    close->click();
    ASSERT_TRUE(waitFor([] { return visibleFindField() == nullptr; }));
}

// The window's overlay layer can outlive the editor (the editor area is rebuilt while the panel
// is open): closing the panel afterwards must not reach into the editor that is gone.
TEST_F(NoteEditorScreenTest, AFindPanelClosedAfterItsEditorWentTouchesNothingOfIt)
{
    runTask(editor->startBlankNoteSession());
    makeScreen();
    editor::NoteEditorContentController& controller = screen->content()->controller();
    controller.editing().reloadContent(u"hello hello"_qs);
    settle();
    EXPECT_TRUE(controller.commandPaletteDelegate().handleRequest({.commandId = u"editor.cmd.find_replace"_qs, .payload = {}}));
    QLineEdit* field = nullptr;
    ASSERT_TRUE(waitFor([&] { return (field = visibleFindField()) != nullptr; }));
    field->setText(u"hello"_qs);
    ASSERT_TRUE(waitFor([&] { return searchIndicator.state().totalMatches() == 2; }));
    // Deleting a child widget takes it out of its parent, so the window will not delete it again.
    // The panel belongs to the window's overlay, which is why field can still be used below.
    delete screen;
    screen = nullptr;
    settle();
    auto* close = field->window()->findChild<QAbstractButton*>(u"find-close"_qs);
    ASSERT_NE(close, nullptr);
    close->click();
    ASSERT_TRUE(waitFor([] { return visibleFindField() == nullptr; }));
}

TEST_F(NoteEditorScreenTest, SearchIndicatorTakesTheTitlesPlaceAndCountsTheSelectedMatch)
{
    runTask(editor->startBlankNoteSession());
    makeScreen();
    editor::NoteEditorContentController& controller = screen->content()->controller();
    controller.editing().reloadContent(u"hello hello"_qs);
    settle();
    auto* search = qobject_cast<editor_tools::NoteEditorSearchIndicatorTitle*>(screen->titleBar()->searchTitle());
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->isVisible());
    EXPECT_TRUE(screen->titleBar()->title()->isVisible());

    // The ranges are those of the two words in "hello hello", with the end excluded: 0 to 5 and 6
    // to 11.
    QList<editor_tools::MatchResult> matches(2);
    matches[0].start = 0;
    matches[0].end = 5;
    matches[1].start = 6;
    matches[1].end = 11;
    // Feeds the indicator directly, without a find panel, so only the title's reaction is under
    // test.
    searchIndicator.updateSession(u"hello"_qs, matches);
    settle();
    EXPECT_TRUE(search->isVisible());
    EXPECT_FALSE(screen->titleBar()->title()->isVisible());
    EXPECT_EQ(search->keyword(), u"hello"_qs);
    // The total is known, but the selection covers neither match, so the position shows as a
    // question mark.
    EXPECT_EQ(search->counterText(), u"?/2"_qs);
    // The counter follows the editor's selection.
    controller.editing().contentAdapter().setSelection({.baseOffset = 6, .extentOffset = 11});
    settle();
    EXPECT_EQ(search->counterText(), u"2/2"_qs);

    searchIndicator.clearSession();
    settle();
    EXPECT_FALSE(search->isVisible());
    EXPECT_TRUE(screen->titleBar()->title()->isVisible());
}

TEST_F(NoteEditorScreenTest, SheetsCloseOnASecondToggleAResizeAndTheOtherKind)
{
    runTask(editor->startBlankNoteSession());
    // At 900 the properties panel has no room inline, so each toggle in this test opens a sheet.
    makeScreen(900);
    propertiesToggles.tick();
    ASSERT_TRUE(waitFor([&] { return screen->activeSheet() != nullptr; }));
    propertiesToggles.tick();
    // Closing is animated: the sheet is still there and marked as closing, and its kind is cleared
    // only when it has gone.
    EXPECT_TRUE(screen->activeSheet()->isClosing());
    ASSERT_TRUE(waitFor([&] { return !screen->activeSheetKind(); }));

    // A resize closes it.
    propertiesToggles.tick();
    ASSERT_TRUE(waitFor([&] { return screen->activeSheet() != nullptr; }));
    // Ends the opening animation first, so the resize meets a sheet that is fully open.
    screen->activeSheet()->finishAnimation();
    window->resize(920, 700);
    ASSERT_TRUE(waitFor([&] { return !screen->activeSheetKind(); }));

    // The preview's sheet replaces the properties sheet.
    propertiesToggles.tick();
    ASSERT_TRUE(waitFor([&] { return screen->activeSheet() != nullptr; }));
    // Kept because activeSheet will return the preview's sheet later. The next check reads it
    // before the event loop runs again, while the closing sheet still exists.
    editor::NoteEditorSideSheet* propertiesSheet = screen->activeSheet();
    previewToggles.tick();
    EXPECT_TRUE(propertiesSheet->isClosing());
    ASSERT_TRUE(waitFor([&] {
        return screen->activeSheetKind() == NoteEditorScreen::SheetKind::preview && screen->activeSheet() != nullptr;
    }));
    EXPECT_FALSE(layout.isPreviewOpen);
}

// A failed load with no earlier note to return to ends in a blank note: the opened id is cleared,
// the blank-session flag is set and the screen goes from empty to editing.
TEST_F(NoteEditorScreenTest, AMissingNoteFromTheEmptyStateFallsBackWithOneToastPerNote)
{
    makeScreen();
    EXPECT_EQ(screen->viewState(), NoteEditorScreen::ViewState::empty);
    opened().set(u"missing-note"_qs);
    ASSERT_TRUE(waitFor([&] { return !opened().state().has_value() && editor->state().noteDetail == std::nullopt &&
                                     container.read(editor::noteEditorExplicitBlankSessionProvider).state(); }));
    settle();
    EXPECT_EQ(toasts(), 1);
    EXPECT_EQ(ui_kit::ToastLayer::of(window.get())->messages(), QStringList{u"Failed to load note"_qs});
    EXPECT_EQ(screen->viewState(), NoteEditorScreen::ViewState::editing);
    EXPECT_EQ(screen->titleBar()->title()->text(), u"New Note"_qs);

    // Again within 3 s: no second toast; another note between has its own.
    opened().set(u"missing-note"_qs);
    ASSERT_TRUE(waitFor([&] { return !opened().state().has_value(); }));
    settle();
    EXPECT_EQ(toasts(), 1);
    opened().set(u"other-missing"_qs);
    ASSERT_TRUE(waitFor([&] { return !opened().state().has_value(); }));
    settle();
    EXPECT_EQ(toasts(), 2);
}

TEST_F(NoteEditorScreenTest, ANoteThatFailsToLoadGivesThePreviousNoteBack)
{
    const QString a = createNote(u"note A"_qs);
    makeScreen();
    opened().set(a);
    ASSERT_TRUE(waitFor([&] { return editor->state().content == u"note A"_qs; }));
    settle();
    // The second round shows that the previous note can be given back again after it has itself
    // been restored once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        opened().set(u"missing-note"_qs);
        ASSERT_TRUE(waitFor([&] { return opened().state() == a; }));
        // Waited for separately from the id, since the view can return to editing after the opened
        // id has changed back.
        ASSERT_TRUE(waitFor([&] { return screen->viewState() == NoteEditorScreen::ViewState::editing; }));
        EXPECT_EQ(editor->state().content, u"note A"_qs);
        EXPECT_EQ(editor->currentNoteId(), a);
        // The error of the failed load must not stay on the note that was given back.
        EXPECT_FALSE(editor->state().error);
        EXPECT_EQ(screen->titleBar()->title()->text(), u"Edit Note"_qs);
    }
}

TEST_F(NoteEditorScreenTest, ANoteOpenedWhileAnotherLoadsSupersedesItSilently)
{
    const QString a = createNote(u"note A"_qs);
    const QString b = createNote(u"note B"_qs);
    makeScreen();
    // Holds back the detail of the first note, so the second one is opened while that load is
    // still running.
    core.detailGate.emplace();
    opened().set(a);
    settle();
    EXPECT_EQ(screen->viewState(), NoteEditorScreen::ViewState::loading);
    opened().set(b);
    settle();
    // Finishing the gate releases the loads that wait on it; the reset takes it away for later
    // ones. The first note's answer then comes too late and must neither replace the second note
    // nor count as a failure.
    core.detailGate->finish();
    core.detailGate.reset();
    ASSERT_TRUE(waitFor([&] { return editor->state().noteDetail && editor->state().content == u"note B"_qs; }));
    settle();
    EXPECT_EQ(opened().state(), b);
    EXPECT_EQ(toasts(), 0);
    EXPECT_EQ(screen->viewState(), NoteEditorScreen::ViewState::editing);
    EXPECT_EQ(screen->titleBar()->title()->text(), u"Edit Note"_qs);
}

// Walks one button through its forms: none for an empty new note, save after typing, more once
// saved, saving after a short delay, and failed after an error.
TEST_F(NoteEditorScreenTest, TheSaveButtonFollowsTheSaveCycleAndAFailureKeepsTheEditor)
{
    using Shown = editor::NoteEditorSaveButton::Shown;
    runTask(editor->startBlankNoteSession());
    makeScreen();
    editor::NoteEditorSaveButton* save = screen->titleBar()->saveButton();
    EXPECT_EQ(save->shown(), Shown::none) << "an empty new note has no save button";
    editor->updateContent(u"first words"_qs);
    settle();
    EXPECT_EQ(save->shown(), Shown::save);
    EXPECT_EQ(save->button()->toolTip(), u"Save"_qs);
    // The first save of a blank note is a create. The note exists afterwards, so the next edit
    // goes out as an update, the kind that holdUpdates can hold.
    advance(editor::NoteEditorNotifier::kSaveDelay);
    ASSERT_TRUE(waitFor([&] { return editor->state().saveStatus == editor::SaveStatus::saved; }));
    EXPECT_EQ(save->shown(), Shown::more);

    // A save under 180 ms: no hourglass, disabled, "Saving...".
    core.holdUpdates();
    editor->updateContent(u"first words, more"_qs);
    advance(editor::NoteEditorNotifier::kSaveDelay);
    ASSERT_EQ(editor->state().saveStatus, editor::SaveStatus::saving);
    // The button is disabled and its tooltip changes as soon as the save starts; only the
    // hourglass waits for kSavingBadgeDelay, so a quick save does not make it flicker.
    EXPECT_NE(save->shown(), Shown::saving);
    EXPECT_FALSE(save->button()->isEnabled());
    EXPECT_EQ(save->button()->toolTip(), u"Saving..."_qs);
    advance(editor::NoteEditorSaveButton::kSavingBadgeDelay);
    EXPECT_EQ(save->shown(), Shown::saving);
    // Set while the update is still held, so that the update fails when it is released.
    core.failNextUpdates = 1;
    core.releaseUpdates();
    ASSERT_TRUE(waitFor([&] { return editor->state().saveError.has_value(); }));
    settle();
    EXPECT_EQ(save->shown(), Shown::failed);
    EXPECT_TRUE(save->button()->toolTip().contains(u"storage unavailable"_qs));
    EXPECT_EQ(screen->viewState(), NoteEditorScreen::ViewState::editing);
    // The failed button does not save by itself: a click sends the save command through dispatch
    // like any other command.
    save->button()->click();
    EXPECT_EQ(dispatched, QStringList{u"editor.cmd.save_note"_qs});
}

TEST_F(NoteEditorScreenTest, TitleAndNoticeFollowTheNote)
{
    const QString id = createNote(u"gone"_qs);
    // Deleted in the core before it is opened. Its detail can still be loaded, so the title can
    // show the deleted state and the screen does not fall back.
    runTask(realCore().api().noteDelete({id}));
    makeScreen();
    opened().set(id);
    ASSERT_TRUE(waitFor([&] { return editor->state().noteDetail.has_value(); }));
    settle();
    editor::NoteEditorHeaderTitle* title = screen->titleBar()->title();
    EXPECT_EQ(title->text(), u"Note deleted"_qs);
    EXPECT_TRUE(title->isItalic());
    // A tap on the title of a deleted note sends nothing, while the same tap on a live note opens
    // the recent notes.
    title->tap();
    EXPECT_TRUE(dispatched.isEmpty());

    const QString live = createNote(u"alive"_qs);
    opened().set(live);
    ASSERT_TRUE(waitFor([&] { return editor->state().content == u"alive"_qs; }));
    settle();
    EXPECT_EQ(title->text(), u"Edit Note"_qs);
    title->tap();
    EXPECT_EQ(dispatched, QStringList{u"editor.cmd.open_recent_notes"_qs});

    const QString notice = u"Navigation panel is temporarily hidden because the window is too narrow."_qs;
    screen->setNarrowWindowNotice(notice);
    EXPECT_FALSE(screen->titleBar()->notice()->isHidden());
    EXPECT_EQ(screen->titleBar()->notice()->toolTip(), notice);
    // An empty text is the way to take the notice away.
    screen->setNarrowWindowNotice({});
    EXPECT_TRUE(screen->titleBar()->notice()->isHidden());
}

// Every typed key sets a new note state; the title bar must not restyle, retitle or lay out
// for it, or each key repaints the bar beside the line typed into.
TEST_F(NoteEditorScreenTest, TypingLeavesTheTitleBarsWidgetsAlone)
{
    runTask(editor->startBlankNoteSession());
    makeScreen();
    screen->setNarrowWindowNotice(u"Navigation panel is hidden."_qs);
    // The first edit brings up the save button, so it and the notice come before the filters are
    // installed and their changes are not counted.
    editor->updateContent(u"first"_qs);
    settle();
    // Counts the events that tell of a restyle, a new tooltip, a change of enabled state or a new
    // layout pass. The filter returns false, so the widgets still receive them.
    struct ChangeCounter final : QObject {
        int changes = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            const QEvent::Type type = event->type();
            changes += type == QEvent::ToolTipChange || type == QEvent::StyleChange ||
                       type == QEvent::EnabledChange || type == QEvent::LayoutRequest;
            return false;
        }
    } counter;
    QWidget* watched[] = {screen->titleBar()->saveButton()->button(), screen->titleBar()->notice(),
                          screen->titleBar()};
    for (QWidget* widget : watched)
        widget->installEventFilter(&counter);
    // The note stays unsaved through all three edits, so the bar has nothing new to show. Setting
    // the same notice again must not count as a change either.
    for (const QString& text : {u"first w"_qs, u"first wo"_qs, u"first wor"_qs}) {
        editor->updateContent(text);
        screen->setNarrowWindowNotice(u"Navigation panel is hidden."_qs);
    }
    // Layout requests are posted and not sent at once, so they are counted only after the event
    // loop has run.
    settle();
    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(screen->titleBar()->saveButton()->button()->toolTip(), u"Save"_qs);
    EXPECT_FALSE(screen->titleBar()->notice()->isHidden());
}

// The rows depend only on the opened id and the trash flag, so no screen is needed. An id of
// blanks counts as no note, which removes the delete and restore rows even in the trash.
TEST(NoteEditorMoreActionsTest, RowsFollowTheOpenedNoteAndTheTrash)
{
    const struct {
        std::optional<QString> opened;
        bool trash;
        QStringList labels;
    } cases[] = {
        {std::nullopt, false,
         {u"Preview"_qs, u"PDF & Print"_qs, u"Editor text size"_qs, u"Find & Replace"_qs, u"Help"_qs}},
        {u"  "_qs, true,
         {u"Preview"_qs, u"PDF & Print"_qs, u"Editor text size"_qs, u"Find & Replace"_qs, u"Help"_qs}},
        {u"n1"_qs, false,
         {u"Preview"_qs, u"PDF & Print"_qs, u"Editor text size"_qs, u"Find & Replace"_qs, u"Help"_qs,
          u"Delete"_qs}},
        {u"n1"_qs, true,
         {u"Preview"_qs, u"PDF & Print"_qs, u"Editor text size"_qs, u"Find & Replace"_qs, u"Help"_qs,
          u"Restore"_qs, u"Delete permanently"_qs}},
    };
    for (const auto& c : cases) {
        const auto rows = editor::NoteEditorMoreActions::entries(c.opened, c.trash);
        QStringList labels;
        for (const auto& row : rows)
            labels << row.english;
        EXPECT_EQ(labels, c.labels);
        // The five general rows come first, so index 5 is the first row that acts on the note, and
        // the divider belongs above it.
        if (rows.size() > 5)
            EXPECT_TRUE(rows[5].dividerBefore);
    }
    const auto trash = editor::NoteEditorMoreActions::entries(u"n1"_qs, true);
    // Deleting for good uses the same command id as an ordinary delete; only the label differs in
    // the trash.
    EXPECT_EQ(trash.last().commandId, u"editor.cmd.delete_note"_qs);
    EXPECT_EQ(trash[5].commandId, u"editor.cmd.restore_note"_qs);
}

TEST_F(NoteEditorScreenTest, ThePaletteToggleOpensOnceClosesAndIsIgnoredWhenNarrow)
{
    int shows = 0;
    // Stands in for the real palette: it reports itself open and then stays suspended until
    // closeCommandPalette finishes the gate.
    auto palette = [this, &shows](QWidget*, std::function<void()> onOpened,
                                  std::function<void()>) -> QCoro::Task<void> {
        ++shows;
        // A new gate for each showing, since one that is already finished would let the palette
        // end at once.
        paletteGate.emplace();
        onOpened();
        // Finishing the member releases this copy too. The coroutine uses only the copy once it is
        // suspended, so it does not depend on the lambda's captures from then on.
        platform::SharedCompletion gate = *paletteGate;
        co_await gate.wait();
    };
    runTask(editor->startBlankNoteSession());
    makeScreen(1100, palette);
    // The application's palette command reaches this screen after the first frame.
    auto& host = container.read(commands::commandPaletteHostProvider);
    ASSERT_TRUE(host.state() != nullptr);

    screen->titleBar()->paletteButton()->click();
    settle();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(screen->isCommandPaletteOpen());
    (*host.state())(); // open: the toggle closes it
    // The palette counts as closed only when its coroutine has ended, so both flags are awaited
    // before the close is counted.
    ASSERT_TRUE(waitFor([&] { return !screen->isCommandPaletteOpen() && !screen->isOpeningCommandPalette(); }));
    EXPECT_EQ(paletteCloses, 1);

    // Narrow: nothing happens.
    window->resize(590, 700);
    settle();
    screen->toggleCommandPalette();
    settle();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(screen->isOpeningCommandPalette());
}

TEST_F(NoteEditorScreenTest, AnOpeningPaletteIgnoresASecondToggle)
{
    int shows = 0;
    platform::SharedCompletion opening;
    // This palette never reports itself open, so the screen stays in its opening state until the
    // completion is finished. A second toggle in that state must neither show another palette nor
    // close this one.
    auto palette = [&shows, &opening](QWidget*, std::function<void()>, std::function<void()>)
        -> QCoro::Task<void> {
        ++shows;
        co_await opening.wait();
    };
    runTask(editor->startBlankNoteSession());
    makeScreen(1100, palette);
    screen->toggleCommandPalette();
    settle();
    ASSERT_TRUE(screen->isOpeningCommandPalette());
    screen->toggleCommandPalette();
    settle();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(paletteCloses, 0);
    // Ends the palette's coroutine before the test returns, because it refers to local variables
    // of the test.
    opening.finish();
    ASSERT_TRUE(waitFor([&] { return !screen->isOpeningCommandPalette(); }));
}

} // namespace
} // namespace mirt::testing
