#include "shell/wide_note_editor_host.h"

#include "core_bridge/core_lib.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_providers.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/logging.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "shell/app_routes.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/desktop_panel_toggle_requests.h"
#include "shell/wide_editor_command_wiring.h"
#include "shell/wide_editor_placeholder.h"

#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace mirt::shell {

MIRT_LOGGING_CATEGORY(lcWideNoteEditorHost, "mirt.shell.wide_note_editor_host")

namespace {

editor::NoteEditorContent::Inputs wideEditorInputs(const editor::NoteEditorNotifier& noteEditor,
                                                   editor::EditorStateNotifier& state,
                                                   bool startsBlankNote)
{
    return {
        .noteId = noteEditor.currentNoteId(),
        .startsBlankNote = startsBlankNote,
        .isRoutePage = false,
        .editorStateProvider = &state,
        .uiRestoreRequest = std::nullopt,
        .hasCommandPalette = true,
    };
}

} // namespace

WideNoteEditorHost::WideNoteEditorHost(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container),
      m_editorState(std::make_unique<editor::EditorStateNotifier>()),
      m_stack(new QStackedLayout(this)), m_placeholder(new WideEditorPlaceholder(this)),
      m_content(nullptr)
{
    setObjectName(QStringLiteral("WideNoteEditorHost"));
    auto& noteEditor = container.read(editor::noteEditorProvider);
    QPointer<platform::ProviderContainer> guard(&container);
    m_content = new editor::NoteEditorContent(
        {
            .container = container,
            .clock = container.read(platform::clockProvider),
            .noteState = noteEditor,
            .core = &core_bridge::coreApi(),
            .isPreviewSyncEnabled =
                [this, guard] {
                    return guard && window()->width() >= editor::NoteEditorContent::kWideMinWidth &&
                           guard->read(desktopLayoutProvider).state().isPreviewOpen;
                },
            .requestPreviewPanel =
                [guard](double width) {
                    if (guard)
                        DesktopPanelToggleRequests::requestPreview(*guard, width);
                },
            .openPreview = {},
            .openNoteRoute =
                [guard](const QString& location) {
                    if (guard)
                        guard->read(routerProvider).go(location);
                },
        },
        wideEditorInputs(noteEditor, *m_editorState, false), this);
    // The body text keeps a little room from the list's divider and the top edge.
    auto* contentFrame = new QWidget(this);
    auto* frameLayout = new QVBoxLayout(contentFrame);
    frameLayout->setContentsMargins(kContentMarginLeft, kContentMarginTop, 0, 0);
    frameLayout->addWidget(m_content);
    m_stack->addWidget(contentFrame);
    m_stack->addWidget(m_placeholder);
    m_contentFrame = contentFrame;
    // The editor's command palette and note commands.
    new WideEditorCommandWiring(container, *m_content, this);

    connect(&noteEditor, &platform::NotifierBase::changed, this,
            &WideNoteEditorHost::onNoteStateChanged);
    connect(&container.read(notes::openedNoteIdProvider), &platform::NotifierBase::changed, this,
            &WideNoteEditorHost::onOpenedNoteChanged);
    onOpenedNoteChanged();
    onNoteStateChanged();
}

WideNoteEditorHost::~WideNoteEditorHost()
{
    // The editor goes before the view-state holder it reads.
    delete m_content;
    m_content = nullptr;
}

void WideNoteEditorHost::onOpenedNoteChanged()
{
    const std::optional<QString> opened = m_container.read(notes::openedNoteIdProvider).state();
    m_placeholder->setNoteId(opened);
    auto& noteEditor = m_container.read(editor::noteEditorProvider);
    if (!opened || opened->trimmed().isEmpty() || noteEditor.currentNoteId() == opened)
        return;
    // The list opened another note: the editor loads it (saving the current one first).
    [](QPointer<WideNoteEditorHost> self, editor::NoteEditorNotifier* target,
       QString id) -> QCoro::Task<void> {
        try {
            (void)co_await target->loadNote(id);
        } catch (...) {
            platform::Logging::logFailure(lcWideNoteEditorHost(), QStringLiteral("open note"),
                                          std::current_exception());
        }
        (void)self;
    }(this, &noteEditor, *opened);
}

void WideNoteEditorHost::onNoteStateChanged()
{
    auto& noteEditor = m_container.read(editor::noteEditorProvider);
    const auto& state = noteEditor.state();
    // A blank note that follows a note is a new note the user asked for: the editor takes the
    // focus for it. The blank note of a launch is not (a dialog may be up).
    const bool blank = !noteEditor.currentNoteId() && !state.isLoading;
    if (blank != m_wasBlank)
        m_startsBlankNote = blank;
    m_wasBlank = blank;
    if (m_content != nullptr)
        m_content->setInputs(wideEditorInputs(noteEditor, *m_editorState, m_startsBlankNote));
    const bool failedWithoutNote = state.error.has_value() && !state.noteDetail &&
                                   noteEditor.currentNoteId().has_value();
    m_stack->setCurrentWidget(failedWithoutNote ? static_cast<QWidget*>(m_placeholder)
                                                : m_contentFrame);
}

} // namespace mirt::shell
