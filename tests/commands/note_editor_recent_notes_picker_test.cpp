// "editor.cmd.open_recent_notes" through the delegate opens the real recent-notes switcher over
// the editor; a pick reaches the editor's open operation; an unmounted editor opens nothing.

#include "../notes/recent_notes_fixture.h"
#include "../shell_services/task_runner.h"
#include "commands/command_palette_bus.h"
#include "commands/active_editor_command_notifier.h"
#include "commands/note_editor_command_palette_delegate.h"
#include "editor/note_editor_recent_notes_picker.h"
#include "editor_commands_fixture.h"
#include "notes/recent_opened_notes_content.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/provider_container.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using mirt::commands::NoteEditorCommandPaletteDelegate;
using mirt::editor::NoteEditorRecentNotesPicker;
using mirt::notes::RecentOpenedNotesContent;

namespace {

// Handling one event can post another, for example when a task resumes, so a single pass may stop
// halfway.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Follows the command the whole way: bus, slot, delegate, picker, switcher and back to `onPicked`.
// The last part calls the picker directly, so its own check of the mounted state is tested apart
// from the delegate's.
TEST(NoteEditorRecentNotesPickerTest, TheCommandOpensTheSwitcherAndAPickOpensThatNote)
{
    mirt::testing::RecentNotesFolders folders;
    mirt::platform::ProviderContainer container;
    container.overrideWith(mirt::notes::recentOpenedNotesProvider, [&](auto&) {
        return std::make_unique<mirt::notes::RecentOpenedNotesNotifier>(folders.environment());
    });
    auto& recent = container.read(mirt::notes::recentOpenedNotesProvider);
    settle();
    // The refresh is run to its end before the list is replaced, so the switcher starts from just
    // the two entries set here.
    mirt::testing::runTask(recent.refresh());
    recent.replaceList({{u"a"_qs, u"Alpha"_qs, 1000, std::nullopt},
                        {u"b"_qs, u"Beta"_qs, 999, std::nullopt}});

    mirt::testing::EditorCommandsFixture editor(u"text"_qs);
    QWidget window;
    window.resize(1000, 800);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    bool mounted = true;
    QStringList picked;
    // Declared before the delegate, which holds an operation made from it, and so destroyed after
    // it.
    NoteEditorRecentNotesPicker picker({
        .context = &window,
        .container = &container,
        .isMounted = [&] { return mounted; },
        .currentNoteId = [] { return std::optional<QString>(u"a"_qs); },
        .onPicked = [&](QString id) -> QCoro::Task<void> {
            picked << id;
            co_return;
        },
        .requestEditorFocus = [] {},
    });
    NoteEditorCommandPaletteDelegate delegate(
        *editor.manager, {.context = [&] { return &window; },
                          .isMounted = [&] { return mounted; },
                          .openRecentNotes = picker.operation()});
    // Forwards the bus to the slot holder. Without this handler dispatchCommand() would have no
    // way back to the delegate, because it sends the command over the bus.
    container.read(mirt::commands::commandPaletteBusProvider)
        .registerHandler(u"note_editor"_qs,
                         mirt::commands::makeCommandHandler([&](const auto& request) {
                             return container.read(mirt::commands::activeEditorCommandSurfaceProvider)
                                 .dispatch(request);
                         }));
    delegate.init(container, editor.field()->scheduler());
    // Runs the frame in which the delegate claims the slot; a command sent earlier would find no
    // editor.
    editor.flush();

    delegate.dispatchCommand(u"editor.cmd.open_recent_notes"_qs);
    settle();
    RecentOpenedNotesContent* content = nullptr;
    // The switcher appears as a child of the window some time after the command, so the search is
    // repeated until it is found.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        content = window.findChild<RecentOpenedNotesContent*>();
        return content != nullptr;
    }));
    // "bet" matches "Beta" and not "Alpha", so Return picks note "b", although "a" is the first
    // entry.
    content->filterField()->setText(u"bet"_qs);
    settle();
    QTest::keyClick(content->filterField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picked.isEmpty(); }));
    EXPECT_EQ(picked, QStringList{u"b"_qs});
    // A pick also closes the switcher; it has to be gone before the check at the end can mean
    // anything.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.findChild<RecentOpenedNotesContent*>() == nullptr; }));

    mounted = false;
    EXPECT_FALSE(picker.open());
    settle();
    EXPECT_EQ(window.findChild<RecentOpenedNotesContent*>(), nullptr);
}

} // namespace
