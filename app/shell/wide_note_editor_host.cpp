/*
 * Hosts the note editor screen in the wide layout and supplies what it needs from the shell as
 * values and callbacks: panel layout, toggle requests, toolbars, previews and routes. The
 * constructor builds the screen first and the command wiring after it, because the wiring needs
 * the screen's content. Callbacks reach the container and the layout notifier through guarded
 * pointers, since either may go first. The remaining methods forward to the screen or look up its
 * current content.
 */
#include "shell/wide_note_editor_host.h"

#include "commands/command_icon_set.h"
#include "commands/editor_command_palette_launcher.h"
#include "core_bridge/core_lib.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor/note_editor_screen.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_body_code_editor.h"
#include "editor/note_editor_content_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor/preview_sync/preview_sync_providers.h"
#include "preview/note_editor_outline.h"
#include "preview/note_preview_screen.h"
#include "shell/note_editor_environment_parts.h"
#include "shell/note_preview_screen_builder.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "editor_tools/note_editor_tool_set.h"
#include "editor_tools/toolbar/note_editor_desktop_formatting_toolbar.h"
#include "editor_tools/touch/note_editor_touch_accessory.h"
#include "editor/note_editor_asset_tools.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "properties/note_editor_properties_panel.h"
#include "shell/app_routes.h"
#include "spaces/space_list_notifier.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/desktop_panel_layout_from_state.h"
#include "shell/desktop_panel_toggle_counter_notifier.h"
#include "shell/desktop_panel_toggle_requests.h"
#include "shell/layout_handoff_restore_tick_notifier.h"
#include "shell/wide_editor_command_wiring.h"
#include "ui_kit/web/web_view_pointer_bypass.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace mirt::shell {


// The view-state holder is created in the initialiser list because the screen receives a plain
// pointer to it in the body.
WideNoteEditorHost::WideNoteEditorHost(platform::ProviderContainer& container,
                                       editor_tools::NoteEditorSearchIndicatorNotifier* searchIndicator,
                                       QWidget* parent)
    : QWidget(parent), m_editorState(std::make_unique<editor::EditorStateNotifier>())
{
    setObjectName(QStringLiteral("WideNoteEditorHost"));
    QPointer<platform::ProviderContainer> guard(&container);
    // One notifier serves both directions: panelLayout reads its state, panelLayoutChanges names
    // it as the source of changes, and the setters below write to it. Panel state therefore has a
    // single store.
    DesktopLayoutNotifier& layout = container.read(desktopLayoutProvider);
    QPointer<DesktopLayoutNotifier> layoutGuard(&layout);
    m_screen = new editor::NoteEditorScreen(
        {
            .container = container,
            .clock = container.read(platform::clockProvider),
            .noteState = container.read(editor::noteEditorProvider),
            .core = &core_bridge::coreApi(),
            .toolsFactory = editor_tools::NoteEditorToolSet::factory(
                [indicator = QPointer<editor_tools::NoteEditorSearchIndicatorNotifier>(searchIndicator)] {
                    // Gives null when no indicator was passed in or when it has since been
                    // destroyed.
                    return indicator.data();
                }),
            .buildDesktopToolbar =
                [](commands::EditorCommandManager& manager,
                   std::function<void(const QString&)> dispatch, QWidget* parent) -> QWidget* {
                return new editor_tools::NoteEditorDesktopFormattingToolbar(manager, std::move(dispatch),
                                                                            &commands::EditorCommandIcons::requireSvg,
                                                                            parent);
            },
            // Narrow windows on touch screens.
            .buildTouchAccessory = NoteEditorEnvironmentParts::touchAccessory(guard),
            .panelLayout =
                [layoutGuard] {
                    // Falls back to a default layout once the notifier is gone.
                    return layoutGuard ? desktopPanelLayoutFromState(layoutGuard->state())
                                       : editor::DesktopPanelLayout{};
                },
            .panelLayoutChanges = &layout,
            .setPropertiesOpen =
                [layoutGuard](bool open) {
                    if (layoutGuard)
                        layoutGuard->setPropertiesOpen(open);
                },
            .setPreviewOpen =
                [layoutGuard](bool open) {
                    if (layoutGuard)
                        layoutGuard->setPreviewOpen(open);
                },
            .setPropertiesWidth =
                [layoutGuard](double width) {
                    if (layoutGuard)
                        layoutGuard->setPropertiesWidth(width);
                },
            .propertiesToggleRequests = &container.read(desktopPropertiesToggleRequestProvider),
            .previewToggleRequests = &container.read(desktopPreviewToggleRequestProvider),
            .handoffRestoreTicks = &container.read(layoutHandoffRestoreTickProvider),
            .onSplitDragStarted = [] { ui_kit::WebViewPointerBypass::enable(); },
            .onSplitDragEnded = [] { ui_kit::WebViewPointerBypass::disable(); },
            .isPreviewSyncEnabled =
                [this, layoutGuard, guard] {
                    // An active floating preview is enough on its own. Otherwise the inline panel
                    // must be open in the stored layout and the top-level window, not this widget,
                    // must be at least kWideMinWidth wide.
                    if (guard && guard->read(editor::floatingEditorPreviewActiveProvider).state())
                        return true;
                    return layoutGuard && window()->width() >= editor::NoteEditorScreen::kWideMinWidth &&
                           layoutGuard->state().isPreviewOpen;
                },
            .requestPreviewPanel =
                [guard](double width) {
                    if (guard)
                        DesktopPanelToggleRequests::requestPreview(*guard, width);
                },
            .openNoteRoute =
                [guard](const QString& location) {
                    if (guard)
                        guard->read(routerProvider).go(location);
                },
            .buildPropertiesPanel = NoteEditorEnvironmentParts::propertiesPanel(guard),
            // The floating preview, shown when the panel cannot open inline.
            .buildPreviewPanel =
                [this, guard]() -> QWidget* {
                    if (!guard)
                        return nullptr;
                    // m_screen is assigned only after the screen's constructor has returned. A
                    // call made during construction finds it null and passes no note id.
                    return NotePreviewScreenBuilder::buildEditorAttached(
                        *guard, m_screen != nullptr ? m_screen->effectiveNoteId() : std::nullopt, true,
                        latestContentHashSource());
                },
            .togglePalette =
                [this] {
                    // The wiring is created after the screen and only if the screen has content.
                    // It is also the screen's child, so this guarded pointer is null before that,
                    // without content, and after the screen is deleted.
                    if (m_commands)
                        m_commands->palette().toggle();
                },
            .showCommandPalette = {},
            .closeCommandPalette = {},
            .dispatch = {},
            .buildSearchTitle = editor_tools::NoteEditorToolSet::searchTitleFactory(
                searchIndicator, WideNoteEditorHost::kWideSearchKeywordWidth),
        },
        {.editorStateProvider = m_editorState.get(), .narrowWindowNotice = {}}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_screen);
    // The editor's command palette and note commands.
    if (editor::NoteEditorContent* content = m_screen->content())
        m_commands = new WideEditorCommandWiring(container, *content, m_screen);
}

// Members are destroyed before QWidget's own destructor deletes the child widgets. Left to its
// parent, the screen would still exist after m_editorState was gone, so it is deleted here by
// hand. The command wiring goes with it as its child.
WideNoteEditorHost::~WideNoteEditorHost()
{
    // The screen and its editor go before the view-state holder they read.
    delete m_screen;
    m_screen = nullptr;
}

void WideNoteEditorHost::setNarrowWindowNotice(const QString& notice)
{
    m_screen->setNarrowWindowNotice(notice);
}

void WideNoteEditorHost::restoreOnLaunch(const QString& noteId)
{
    // The counter is raised before use, so the tokens run 1, 2, 3 and a second request for the
    // same note still differs from the first. The request carries no editor state of its own.
    m_screen->setUiRestoreRequest(editor::EditorUiRestoreRequest{
        .token = ++m_restoreTokens,
        .noteId = noteId,
        .reason = editor::NoteEditorContentController::kReasonAppRestore,
        .editorState = std::nullopt,
    });
}

// The returned function may outlive this host, so it holds a guarded pointer. It looks up the
// content on each call instead of keeping one, and gives no value when the host, the content or
// the hash is missing.
std::function<std::optional<uint64_t>()> WideNoteEditorHost::latestContentHashSource() const
{
    return [host = QPointer<const WideNoteEditorHost>(this)]() -> std::optional<uint64_t> {
        editor::NoteEditorContent* content = host ? host->editorContent() : nullptr;
        return content != nullptr ? content->analysedContentHash() : std::nullopt;
    };
}

// Finds the text field by way of content, body and editor, any of which may be null. Until all
// checks have passed neither the focus nor the key has been touched, so after false the caller can
// still handle the key itself.
bool WideNoteEditorHost::passKeyToOpenNote(const QKeyEvent& key)
{
    editor::NoteEditorContent* content = editorContent();
    editor::NoteEditorBodyCodeEditor* body = content != nullptr ? content->body() : nullptr;
    QWidget* field = body != nullptr && body->editor() != nullptr ? body->editor()->field() : nullptr;
    // A field that is hidden or disabled, or an editor without a note, must not pull the keyboard
    // away from the widget that has it.
    if (field == nullptr || !field->isVisible() || !field->isEnabled() ||
        !m_screen->effectiveNoteId())
        return false;
    // The focus moves before the key is sent, so the field already owns the keyboard when it
    // handles the chord.
    field->setFocus(Qt::ShortcutFocusReason);
    // The original event is const and still being delivered to its first receiver, so the field
    // gets a copy. sendEvent returns only after delivery, so a local object lives long enough. The
    // cast matches the type the constructor takes for the count.
    QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                   ushort(key.count()));
    QCoreApplication::sendEvent(field, &copy);
    // True even if the field ignored the copy, because the focus has already moved.
    return true;
}

// The screen may have no content, so callers test the result for null. The lookup itself needs
// m_screen, which is set from the end of construction until the destructor.
editor::NoteEditorContent* WideNoteEditorHost::editorContent() const
{
    return m_screen->content();
}

} // namespace mirt::shell
