// The touch accessory inside the real editor view, offscreen: a touch on the editor of a
// narrow window brings the row (the touch stand-in for a soft keyboard), a mouse press ends
// it, a mouse-only run shows nothing, and the cursor pad's knob moves the real caret.

#include "note_editor_fixture.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_body_code_editor.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_floating_cursor_controller.h"
#include "editor_tools/note_editor_tool_set.h"
#include "editor_tools/touch/cursor_touchpad_knob.h"
#include "editor_tools/touch/note_editor_primary_toolbar.h"
#include "editor_tools/touch/note_editor_secondary_toolbar.h"
#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "editor_tools/touch/note_editor_touch_accessory.h"
#include "notes/recent_notes_environment.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"

#include <QApplication>
#include <QTest>

namespace mirt::testing {
namespace {

using editor::NoteEditorContent;
using namespace std::chrono_literals;
using editor_tools::NoteEditorTouchAccessory;

// One device serves the whole run: it is registered with Qt at the first call, when the
// application object already exists. Press, move and release must come from the same device,
// because Qt matches the points of a touch by device and id.
QPointingDevice* touchScreen()
{
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

class TouchAccessoryContentTest : public NoteEditorFixture {
protected:
    TouchAccessoryContentTest()
    {
        // The overrides go in before openView hands the container to the view, so the view's first
        // read already finds the in-memory store.
        container.overrideWith(platform::preferencesStoreProvider, [](platform::ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        // The path is captured by value, in the outer lambda and again in the inner ones, because
        // they run after this constructor has returned.
        const QString support = supportDir.path();
        container.overrideWith(notes::recentNotesEnvironmentProvider, [support](platform::ProviderContainer&) {
            return std::make_unique<notes::RecentNotesEnvironment>(notes::RecentNotesEnvironment{
                .appSupportDirectory = [support] { return support; },
                .documentsRoot = [support] { return support; },
                .nowMs = {}});
        });
    }
    void TearDown() override
    {
        // The view was handed references to the base fixture's clock and note state, so it must go
        // before the base teardown runs.
        view.reset();
        NoteEditorFixture::TearDown();
    }

    // Leaves a shown, active and focused view of the given width. It returns void because the
    // ASSERT macros compile only in a void function.
    void openView(const QString& text, int width)
    {
        // The note is loaded first, because the view's inputs take currentNoteId() when the view
        // is built.
        ASSERT_TRUE(runTask(editor->loadNote(createNote(text))));
        settle();
        view = std::make_unique<NoteEditorContent>(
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
                .buildDesktopToolbar = {},
                .buildTouchAccessory = NoteEditorTouchAccessory::factory([this] {
                    NoteEditorTouchAccessory::Services services;
                    services.clock = &clock;
                    // Answers at once with no text, so what the system clipboard happens to hold
                    // cannot change a run.
                    services.clipboardReader = [](auto done) { done(std::nullopt); };
                    return services;
                }),
            },
            NoteEditorContent::Inputs{.noteId = editor->currentNoteId(), .editorStateProvider = &editorState});
        view->resize(width, 800);
        view->show();
        // Keyboard focus takes effect only in an active window, so activation is awaited before
        // setFocus.
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        field()->setFocus();
        flush();
        advance(200ms);
    }
    // Delivers posted events first, so that what they change is in place when the field's frame
    // and then the view's frames are run. Needs an open view, as field() reaches through it.
    void flush() const
    {
        QCoreApplication::sendPostedEvents();
        field()->flushFrame();
        view->frames().flush();
    }
    [[nodiscard]] engine::CodeField* field() const { return view->body()->editor()->field(); }
    // The cast holds because openView installs this class's own factory; a view built with another
    // accessory would need another cast.
    [[nodiscard]] NoteEditorTouchAccessory* accessory() const
    {
        return static_cast<NoteEditorTouchAccessory*>(view->touchAccessory());
    }
    // Both checks are needed: a child of a strip with no height can still count as visible to Qt.
    [[nodiscard]] bool rowShown() const
    {
        return accessory()->strip()->height() > 0 && accessory()->strip()->row()->isVisible();
    }
    void touchEditor()
    {
        // Each touchEvent temporary sends its event when it is destroyed, so press and release
        // arrive as two events. The same id and point make them a tap, not a drag.
        QTest::touchEvent(field()->viewport(), touchScreen()).press(0, QPoint(60, 20));
        QTest::touchEvent(field()->viewport(), touchScreen()).release(0, QPoint(60, 20));
        flush();
        advance(200ms);
    }

    QTemporaryDir supportDir;
    platform::ProviderContainer container;
    editor::EditorStateNotifier editorState;
    std::unique_ptr<NoteEditorContent> view;
};

TEST_F(TouchAccessoryContentTest, TouchOnANarrowEditorShowsTheRowAndAMousePressEndsIt)
{
    openView(u"hello world"_qs, 400);
    ASSERT_NE(accessory(), nullptr);
    EXPECT_FALSE(rowShown());
    touchEditor();
    EXPECT_TRUE(accessory()->isTouchMode());
    EXPECT_TRUE(rowShown());
    // The exact height shows that the row stands alone, with no panel area under it yet.
    EXPECT_EQ(accessory()->strip()->height(), editor_tools::NoteEditorPrimaryToolbar::kHeight);
    // The panel opens at its default height.
    accessory()->notifier().openCommandPanel();
    EXPECT_EQ(accessory()->strip()->areaHeight(), editor_tools::NoteEditorToolbarNotifier::kDefaultPanelHeight);
    // The same point as the touch, so only the kind of input differs.
    QTest::mouseClick(field()->viewport(), Qt::LeftButton, {}, QPoint(60, 20));
    flush();
    advance(200ms);
    EXPECT_FALSE(accessory()->isTouchMode());
    EXPECT_FALSE(rowShown());
}

TEST_F(TouchAccessoryContentTest, MouseAndKeysAloneShowNothing)
{
    // The row needs both a narrow view and a touch: the first case lacks the touch, the second the
    // narrow width. The third has both and shows that the check can succeed at all.
    const struct {
        int width;
        bool touch;
        bool shown;
    } cases[] = {{400, false, false}, {800, true, false}, {400, true, true}};
    for (const auto& c : cases) {
        openView(u"hello world"_qs, c.width);
        QTest::mouseClick(field()->viewport(), Qt::LeftButton, {}, QPoint(60, 20));
        QTest::keyClick(field(), Qt::Key_End);
        if (c.touch)
            touchEditor();
        flush();
        advance(200ms);
        EXPECT_EQ(rowShown(), c.shown) << c.width << (c.touch ? " touch" : " mouse");
        // Assigning a new view in openView would build it while the old one still lived, so the
        // old one goes first.
        view.reset();
    }
}

TEST_F(TouchAccessoryContentTest, KnobDragMovesTheCaret)
{
    openView(u"hello world, a rather long first line of the note"_qs, 400);
    touchEditor();
    commands::CodeLineEditingControllerAdapter& adapter = view->controller().editing().contentAdapter();
    // Starting at offset 0 means that movement to the right is what the final check measures.
    adapter.setSelection(engine::TextSelection::collapsed(0));
    accessory()->notifier().openCursorTouchpad();
    flush();
    settle();
    editor_tools::NoteEditorSecondaryToolbar* panel = accessory()->strip()->panel();
    ASSERT_NE(panel, nullptr);
    editor_tools::CursorTouchpadKnob* knob = panel->knob();
    QTest::touchEvent(knob, touchScreen()).press(1, QPoint(20, 40));
    // The drag is horizontal, as a swipe between tabs would be, so the panel must hold the swipe
    // back while the knob is pressed.
    EXPECT_TRUE(panel->isTabSwipeLocked());
    // Ten moves of 4 px, from 24 to 60, carry the finger 40 px from the press at 20.
    for (int x = 24; x <= 60; x += 4)
        QTest::touchEvent(knob, touchScreen()).move(1, QPoint(x, 40));
    QTest::touchEvent(knob, touchScreen()).release(1, QPoint(60, 40));
    flush();
    // A loose bound, so the test does not depend on how many pixels move the caret by one
    // character.
    EXPECT_GT(adapter.selection().extentOffset, 5);
    EXPECT_TRUE(adapter.selection().isCollapsed());
}

} // namespace
} // namespace mirt::testing
