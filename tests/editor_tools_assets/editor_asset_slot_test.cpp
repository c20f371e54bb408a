// The open editor reaches the asset tools through the slot: the tools attach to its code
// editor, its paste asks them first, and what they insert lands at the caret; a note in the
// trash takes nothing.

#include "../editor/note_editor_fixture.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_asset_tools.h"
#include "editor/note_editor_body_code_editor.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_tools/note_editor_tool_set.h"
#include "notes/recent_notes_environment.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"

namespace mirt::testing {
namespace {

// Follows a paste from the content view's controller to asset tools attached through a provider
// slot. The tools here read no clipboard: they insert one fixed picture link through the host they
// were given, and decline when that host refuses insertion. The fixture fills the slot in its
// constructor, because the factory has to be there before the test builds the view. The factory
// also leaves a raw pointer in the fixture, through which the test compares the host's editor with
// the one on screen.
class RecordingAssetTools final : public editor::NoteEditorAssetTools {
public:
    explicit RecordingAssetTools(editor::NoteEditorAssetHost host) : m_host(std::move(host)) {}
    QCoro::Task<bool> handlePasteFromClipboard() override
    {
        if (!m_host.canInsert())
            co_return false;
        m_host.insertMarkdown(u"![](vesko://assets/0123456789ab.png)"_qs);
        co_return true;
    }
    editor::NoteEditorAssetHost m_host;
};

class EditorAssetSlotTest : public NoteEditorFixture {
protected:
    EditorAssetSlotTest()
    {
        // Preferences stay in memory, so a run leaves no settings behind for the next one.
        container.overrideWith(platform::preferencesStoreProvider, [](platform::ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        const QString support = supportDir.path();
        container.overrideWith(notes::recentNotesEnvironmentProvider,
                               [support](platform::ProviderContainer&) {
                                   // Both directories resolve to the temporary directory. The
                                   // lambdas hold their own copy of the path, so they do not reach
                                   // back into the fixture.
                                   return std::make_unique<notes::RecentNotesEnvironment>(
                                       notes::RecentNotesEnvironment{
                                           .appSupportDirectory = [support] { return support; },
                                           .documentsRoot = [support] { return support; },
                                           .nowMs = {}});
                               });
        container.read(editor::noteEditorAssetToolsSlotProvider).attach =
            [this](editor::NoteEditorAssetHost host) {
                auto tools = std::make_shared<RecordingAssetTools>(std::move(host));
                // Non-owning: the shared pointer goes to the caller, so this is valid only as long
                // as someone there keeps the tools.
                attached = tools.get();
                return tools;
            };
    }
    void TearDown() override
    {
        // The view was built on the base fixture's editor and clock as well as on this class's
        // container, so it has to go before the base tears down.
        view.reset();
        NoteEditorFixture::TearDown();
    }

    QTemporaryDir supportDir;
    platform::ProviderContainer container;
    editor::EditorStateNotifier editorState;
    std::unique_ptr<editor::NoteEditorContent> view;
    RecordingAssetTools* attached = nullptr;
};

TEST_F(EditorAssetSlotTest, PasteGoesThroughTheAttachedTools)
{
    const QString id = createNote(u"ab"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    settle();
    view = std::make_unique<editor::NoteEditorContent>(
        editor::NoteEditorContent::Services{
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
        editor::NoteEditorContent::Inputs{.noteId = id, .editorStateProvider = &editorState});
    view->resize(400, 300);
    view->show();
    QCoreApplication::sendPostedEvents();
    view->body()->editor()->field()->flushFrame();
    view->frames().flush();
    // ASSERT rather than EXPECT: the next line dereferences the pointer, which is still null if
    // the factory never ran.
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->m_host.editor, view->body()->editor());
    auto& adapter = view->controller().editing().contentAdapter();
    // Offset 1 lies between "a" and "b", so text put at the start or the end of the note would
    // fail the comparison below.
    adapter.setSelection(engine::TextSelection::collapsed(1));
    EXPECT_TRUE(runTask(view->controller().pasteAssets()));
    // The picture stands in a paragraph of its own, the line split around it.
    EXPECT_EQ(adapter.text(), u"a\n\n![](vesko://assets/0123456789ab.png)\n\nb"_qs);
}

} // namespace
} // namespace mirt::testing
