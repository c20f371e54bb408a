// The editor's command delegate on real editors, offscreen: the slot claim one frame after
// init, the release order on dispose, and the dispatch table's accept and decline answers.

#include "commands/active_editor_command_notifier.h"
#include "commands/command_palette_bus.h"
#include "commands/note_editor_command_palette_delegate.h"
#include "commands/note_editor_search_indicator_commands.h"
#include "editor_commands_fixture.h"
#include "platform/provider_container.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace commands = mirt::commands;
namespace engine = mirt::engine;
using commands::CommandExecuteRequest;
using commands::NoteEditorCommandPaletteDelegate;
using mirt::testing::EditorCommandsFixture;

namespace {

// The bus as the application frame sets it up: "note_editor" forwards to the slot holder, and
// a last owner records what nobody before it took.
struct BusFixture {
    BusFixture()
    {
        // Answers with what the slot holder returns: false when no editor holds the slot or the
        // editor declines, and the request then goes on to the next owner.
        bus().registerHandler(u"note_editor"_qs,
                              commands::makeCommandHandler([this](const CommandExecuteRequest& r) {
                                  return slot().dispatch(r);
                              }));
        // Registered last and answering true, so it ends the round for requests the editor turned
        // down.
        bus().registerHandler(u"probe"_qs,
                              commands::makeCommandHandler([this](const CommandExecuteRequest& r) {
                                  declined << r.commandId;
                                  return true;
                              }));
    }
    commands::CommandPaletteBus& bus() { return container.read(commands::commandPaletteBusProvider); }
    commands::ActiveEditorCommandNotifier& slot()
    {
        return container.read(commands::activeEditorCommandSurfaceProvider);
    }
    // Runs the request; true when some editor took it.
    bool run(const QString& id)
    {
        // A declined request adds one id to `declined`, so an unchanged size means that the
        // request was taken before the probe.
        const qsizetype before = declined.size();
        bus().dispatch({.commandId = id});
        return declined.size() == before;
    }

    mirt::platform::ProviderContainer container;
    QStringList declined;
};

// One editor with its delegate; every operation is wired and records its call.
struct EditorUnit {
    // The callbacks capture `this`, so a unit must stay where it was built. They read `mounted`
    // and `noteId` at the time of the call, which lets a test change both after start(). The
    // search commands and the image dialog are left unset here; a test that needs them fills them
    // in before start().
    explicit EditorUnit(const QString& text = u"a\nb"_qs) : editor(text)
    {
        // The window is never shown, but its width decides how the preview opens.
        window.resize(800, 600);
        operations = {
            .context = [this] { return &window; },
            .isMounted = [this] { return mounted; },
            .ancestorTags = [] { return QList<mirt::core_bridge::AstTag>(); },
            .openedNoteId = [this] { return noteId; },
            .deleteNote = [this](const QString& id) { calls << u"delete:"_qs + id; },
            .restoreNote = [this](const QString& id) { calls << u"restore:"_qs + id; },
            .saveNote = [this] { calls << u"save"_qs; },
            .openFindReplace = [this] { calls << u"find"_qs; },
            .openRecentNotes = [this] { calls << u"recent"_qs; },
            .requestPreviewPanel =
                [this](double width) { calls << u"panel:"_qs + QString::number(width); },
            .openPreview = [this] { calls << u"previewRoute"_qs; },
            .openPdfExport = [this] { calls << u"pdf"_qs; },
            .toggleDrawer = [this] { calls << u"drawer"_qs; },
            .unregisterPaletteSources = [this] { calls << u"unregister"_qs; },
        };
    }
    // Takes `operations` as they are now, so changes to them belong before this call. init() puts
    // the claim on the editor's scheduler; it takes effect with editor.flush().
    void start(mirt::platform::ProviderContainer& container)
    {
        delegate = std::make_unique<NoteEditorCommandPaletteDelegate>(*editor.manager, operations);
        delegate->init(container, editor.field()->scheduler());
    }

    EditorCommandsFixture editor;
    QWidget window;
    bool mounted = true;
    std::optional<QString> noteId;
    QStringList calls;
    NoteEditorCommandPaletteDelegate::Operations operations;
    // Declared last, so it is destroyed before the editor, the window and the operations it works
    // with.
    std::unique_ptr<NoteEditorCommandPaletteDelegate> delegate;
};

// Two editors share one bus. Moving a line down shows in the text which of them ran the command:
// it swaps the two lines of the slot's holder and leaves the other editor alone.
TEST(NoteEditorCommandPaletteDelegateTest, TheNewestEditorClaimsAFrameLaterAndDisposeKeepsItsSlot)
{
    BusFixture bus;
    EditorUnit a(u"a1\na2"_qs);
    EditorUnit b(u"b1\nb2"_qs);
    a.start(bus.container);
    EXPECT_FALSE(bus.slot().state()) << "nothing is claimed before the first frame";
    EXPECT_FALSE(bus.run(u"editor.cmd.move_line_down"_qs));
    // Runs the frame in which A claims the slot and receives its token.
    a.editor.flush();
    ASSERT_TRUE(a.delegate->slotToken());

    // B is initialised but has had no frame yet, so the next command still goes to A and turns
    // "a1\na2" into "a2\na1".
    b.start(bus.container);
    EXPECT_TRUE(bus.run(u"editor.cmd.move_line_down"_qs)) << "A still holds the slot";
    EXPECT_EQ(a.editor.controller.text(), u"a2\na1"_qs);
    // B's claim replaces A's without A having released anything.
    b.editor.flush();
    EXPECT_TRUE(bus.run(u"editor.cmd.move_line_down"_qs));
    EXPECT_EQ(b.editor.controller.text(), u"b2\nb1"_qs);
    EXPECT_EQ(a.editor.controller.text(), u"a2\na1"_qs);

    auto& registry = bus.container.read(mirt::commands::commandPaletteRegistryProvider);
    mirt::commands::CommandPaletteEntry bold;
    bold.commandId = u"editor.cmd.bold"_qs;
    bold.group = u"Editor"_qs;
    b.delegate->registerBuiltinPaletteEntries({bold});
    // An empty list still registers its source, which is why two sources are expected below.
    b.delegate->registerUserCommandPaletteEntries({});
    const QList<QString> sources{u"note_editor.builtin"_qs, u"note_editor.extended"_qs};

    // A's token is no longer the one in the slot, so its release must leave the slot and the
    // palette sources to B.
    a.delegate->dispose();
    // Runs the release that dispose() posted. Without it the checks below would pass merely
    // because nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(registry.state().sourceOrder, sources) << "B's palette sources stay";
    ASSERT_TRUE(bus.slot().state());
    EXPECT_EQ(bus.slot().state()->token, *b.delegate->slotToken());
    EXPECT_FALSE(a.calls.contains(u"unregister"_qs)) << "B's palette sources stay";

    // B does hold the slot, so its release clears the slot, calls the unregister operation once
    // and removes both sources.
    b.delegate->dispose();
    EXPECT_TRUE(bus.slot().state()) << "the release waits for a later task";
    QCoreApplication::processEvents();
    EXPECT_FALSE(bus.slot().state());
    EXPECT_EQ(b.calls, QStringList{u"unregister"_qs});
    EXPECT_TRUE(registry.state().sourceOrder.isEmpty());
    b.delegate->registerBuiltinPaletteEntries({bold});
    EXPECT_TRUE(registry.state().sourceOrder.isEmpty()) << "a disposed editor registers nothing";
    EXPECT_FALSE(bus.run(u"editor.cmd.move_line_down"_qs));
}

// The mounted state is asked when the frame runs, not at init(), so an editor that goes away in
// between leaves the slot empty. With no claim there is nothing to release, and dispose() leaves
// no task that would call the unregister operation.
TEST(NoteEditorCommandPaletteDelegateTest, AnEditorUnmountedBeforeItsFrameNeverClaims)
{
    BusFixture bus;
    EditorUnit a;
    a.start(bus.container);
    a.mounted = false;
    a.editor.flush();
    EXPECT_FALSE(bus.slot().state());
    a.delegate->dispose();
    QCoreApplication::processEvents();
    EXPECT_TRUE(a.calls.isEmpty()) << "a delegate that never claimed schedules nothing";
}

// `accepted` is what run() must return and `calls` what the unit must have recorded. The two are
// independent: a command can be accepted and record nothing.
struct DispatchRow {
    const char* id;
    bool accepted;
    QStringList calls;
};

TEST(NoteEditorCommandPaletteDelegateTest, TheDispatchAcceptsWhatItRunsAndDeclinesTheRest)
{
    // A fresh unit has no note id, no open template, no task and no search. The template, task and
    // search rows are declined for lack of a target, while delete and restore are accepted without
    // calling their operation. The preview row passes the window's width of 800 to the panel, and
    // selecting the line is accepted but works on the editor itself, so it records no call.
    const QList<DispatchRow> rows{
        {"editor.cmd.template_next", false, {}},
        {"editor.cmd.template_prev", false, {}},
        {"editor.cmd.template_remove", false, {}},
        {"editor.cmd.toggle_task", false, {}},
        {"editor.cmd.footnote_goto_reference", false, {}},
        {"editor.cmd.delete_note", true, {}},
        {"editor.cmd.restore_note", true, {}},
        {"editor.cmd.save_note", true, {u"save"_qs}},
        {"editor.cmd.find_replace", true, {u"find"_qs}},
        {"editor.cmd.open_recent_notes", true, {u"recent"_qs}},
        {"editor.cmd.open_pdf_export", true, {u"pdf"_qs}},
        {"editor.cmd.toggle_properties_drawer", true, {u"drawer"_qs}},
        {"editor.cmd.open_preview", true, {u"panel:800"_qs}},
        {"editor.cmd.clear_find_results", false, {}},
        {"editor.cmd.search_next_match", false, {}},
        {"editor.cmd.toggle_command_palette", false, {}},
        {"editor.cmd.insert_image", false, {}},
        {"editor.cmd.adjust_editor_font_size", false, {}},
        {"editor.cmd.todo_checked", false, {}},
        {"editor.user_cmd.hello", false, {}},
        {"editor.cmd.unknown", false, {}},
        {"editor.cmd.select_current_line", true, {}},
    };
    for (const DispatchRow& row : rows) {
        SCOPED_TRACE(row.id);
        // Each row gets its own bus and unit, so calls and text from one command cannot reach the
        // next. The bus comes first, so the container outlives the delegate.
        BusFixture bus;
        EditorUnit unit;
        unit.start(bus.container);
        unit.editor.flush();
        EXPECT_EQ(bus.run(QString::fromLatin1(row.id)), row.accepted);
        EXPECT_EQ(unit.calls, row.calls);
        if (!row.accepted)
            EXPECT_EQ(unit.editor.controller.text(), u"a\nb"_qs) << "nobody ran it";
    }
}

TEST(NoteEditorCommandPaletteDelegateTest, NoteTemplateTaskAndPreviewRowsReachTheirTargets)
{
    BusFixture bus;
    EditorUnit unit;
    unit.start(bus.container);
    unit.editor.flush();

    // The id is trimmed before it is passed on: "  n1 " arrives as "n1".
    unit.noteId = u"  n1 "_qs;
    EXPECT_TRUE(bus.run(u"editor.cmd.delete_note"_qs));
    EXPECT_TRUE(bus.run(u"editor.cmd.restore_note"_qs));
    EXPECT_EQ(unit.calls, (QStringList{u"delete:n1"_qs, u"restore:n1"_qs}));
    unit.calls.clear();

    // At 599 wide the preview opens as its own route, where 800 was enough for the panel.
    unit.window.resize(599, 600);
    EXPECT_TRUE(bus.run(u"editor.cmd.open_preview"_qs));
    EXPECT_EQ(unit.calls, QStringList{u"previewRoute"_qs});

    EXPECT_TRUE(bus.run(u"editor.cmd.bold"_qs));
    ASSERT_EQ(unit.editor.templates.applied.size(), 1);
    // Bold is inserted as a template with its first stop between the markers and its second after
    // them.
    EXPECT_EQ(unit.editor.templates.applied[0].text, u"**${1}**${2}"_qs);

    // With holes left to fill, the three template commands that were declined in the table above
    // are accepted.
    unit.editor.templates.holes = 2;
    for (const char* id :
         {"editor.cmd.template_next", "editor.cmd.template_prev", "editor.cmd.template_remove"})
        EXPECT_TRUE(bus.run(QString::fromLatin1(id))) << id;
    EXPECT_EQ(unit.editor.templates.calls, (QStringList{u"next"_qs, u"prev"_qs, u"remove"_qs}));

    // A task without a known checked state is toggled to true, a checked one to false.
    unit.editor.tasks->state = {.hasTask = true, .checked = std::nullopt};
    EXPECT_TRUE(bus.run(u"editor.cmd.toggle_task"_qs));
    unit.editor.tasks->state = {.hasTask = true, .checked = true};
    EXPECT_TRUE(bus.run(u"editor.cmd.toggle_task"_qs));
    EXPECT_EQ(unit.editor.tasks->toggledTo, (QList<bool>{true, false}));

    // The slot is still claimed, but the delegate asks for the mounted state on each request and
    // declines. `calls` therefore still holds just the earlier preview entry.
    unit.mounted = false;
    EXPECT_FALSE(bus.run(u"editor.cmd.save_note"_qs)) << "a request after unmount";
    EXPECT_EQ(unit.calls, QStringList{u"previewRoute"_qs});
}

TEST(NoteEditorCommandPaletteDelegateTest, TheNarrowNotePageOpensThePreviewWithoutAPanel)
{
    // The narrow note page has no panel beside its editor: it wires the full-page route alone.
    BusFixture bus;
    EditorUnit unit;
    // An empty function stands for a page that has no panel; it is cleared before start() hands
    // the operations over.
    unit.operations.requestPreviewPanel = {};
    unit.window.resize(500, 800);
    unit.start(bus.container);
    unit.editor.flush();
    EXPECT_TRUE(bus.run(u"editor.cmd.open_preview"_qs));
    EXPECT_EQ(unit.calls, QStringList{u"previewRoute"_qs});
}

// Stands in for an editor with a running search: it reports an active indicator throughout and
// records which of the three actions ran.
class RecordingSearch final : public commands::NoteEditorSearchIndicatorCommands {
public:
    [[nodiscard]] bool isSearchIndicatorActive() const override { return true; }
    void goToNextMatch() override { calls << u"next"_qs; }
    void goToPreviousMatch() override { calls << u"previous"_qs; }
    void clearFindResults() override { calls << u"clear"_qs; }
    QStringList calls;
};

// Runs commands that the table above expects to be declined, now with their targets wired, and
// expects them to be taken.
TEST(NoteEditorCommandPaletteDelegateTest, SearchAndWiredDialogRowsRunOnceTheEditorHasThem)
{
    BusFixture bus;
    EditorUnit unit;
    RecordingSearch search;
    QWidget* dialogContext = nullptr;
    unit.operations.searchIndicatorCommands = &search;
    // Plays a dialog that is confirmed at once: it notes the widget it was given and applies a
    // picture template before returning.
    unit.operations.showInsertImageDialog = [&](QWidget* context, auto apply) {
        dialogContext = context;
        apply(u"![${1}](a.png)"_qs);
    };
    bool toggled = false;
    unit.start(bus.container);
    // The toggle callback is supplied through this call after init(), apart from the operations.
    unit.delegate->updatePaletteWiring([&] { toggled = true; });
    unit.editor.flush();

    for (const char* id : {"editor.cmd.search_next_match", "editor.cmd.search_previous_match",
                           "editor.cmd.clear_find_results", "editor.cmd.insert_image",
                           "editor.cmd.toggle_command_palette"})
        EXPECT_TRUE(bus.run(QString::fromLatin1(id))) << id;
    EXPECT_EQ(search.calls, (QStringList{u"next"_qs, u"previous"_qs, u"clear"_qs}));
    EXPECT_EQ(dialogContext, &unit.window);
    ASSERT_EQ(unit.editor.templates.applied.size(), 1);
    // The picture goes in as a paragraph of its own, before the text at the caret.
    EXPECT_EQ(unit.editor.templates.applied[0].text, u"![${1}](a.png)\n\n"_qs);
    EXPECT_TRUE(toggled);

    // The delegate's own dispatch goes over the bus.
    unit.delegate->dispatchCommand(u"editor.cmd.save_note"_qs);
    // The five commands above used none of the recording operations, so the save is the sole
    // entry.
    EXPECT_EQ(unit.calls, QStringList{u"save"_qs});
}

} // namespace
