/*
 * Joins one editor's placeholder session, key handler and find tools behind the interface the note
 * editor calls, mostly by forwarding. Keys and value changes go to the key handler, which reads
 * and moves the session; changes of the session's state come back through a notifier connection to
 * the single listener set here. The find tools exist only once wireFind() has run, and the search
 * title can be made only after that. Disposal cuts the way back to the listener before it ends the
 * session.
 */
#include "editor_tools/note_editor_tool_set.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/note_editor_command_palette_delegate.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_tools/find/note_editor_find_replace_support.h"
#include "editor_tools/find/note_editor_find_tools.h"
#include "editor_tools/find/note_editor_search_indicator_title.h"
#include "editor_tools/find/note_editor_search_indicator_title_binding.h"
#include "editor_tools/footnote_context_manager.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "editor_tools/task_manager.h"
#include "editor_tools/templates/template_placeholder_highlight.h"

#include <QPointer>

namespace mirt::editor_tools {

NoteEditorToolSet::NoteEditorToolSet(SearchIndicator searchIndicator)
    : m_searchIndicator(std::move(searchIndicator))
{
    // This form of connect takes no receiver object, so Qt cannot end the connection when the tool
    // set goes away. The handle is kept so that dispose() and the destructor can cut it
    // themselves.
    m_sessionConnection = QObject::connect(&m_session.stateNotifier(), &platform::NotifierBase::changed,
                                           [this] {
                                               // Looked up at each signal, so the listener may be
                                               // set, replaced or cleared at any time after
                                               // construction.
                                               if (m_sessionChanged)
                                                   m_sessionChanged();
                                           });
}

NoteEditorToolSet::~NoteEditorToolSet()
{
    // Must come before the members go: m_session is declared first and so destroyed last, when
    // m_sessionChanged no longer exists. After dispose() this is a second disconnect, which Qt
    // ignores.
    QObject::disconnect(m_sessionConnection);
}

editor::NoteEditorToolsFactory NoteEditorToolSet::factory(SearchIndicator searchIndicator)
{
    // The factory may be called many times, so each tool set gets a copy of the captured function
    // and the factory keeps its own.
    return [searchIndicator = std::move(searchIndicator)]() -> std::unique_ptr<editor::NoteEditorTools> {
        return std::make_unique<NoteEditorToolSet>(searchIndicator);
    };
}

NoteEditorToolSet::SearchTitleFactory
NoteEditorToolSet::searchTitleFactory(NoteEditorSearchIndicatorNotifier* indicator, std::optional<int> maxKeywordWidth)
{
    // The returned function can outlive the indicator; the QPointer then reads as null and no
    // title is made.
    return [indicator = QPointer<NoteEditorSearchIndicatorNotifier>(indicator), maxKeywordWidth](
               editor::NoteEditorContentController& controller, std::function<void(bool)> onActiveChanged,
               QWidget* parent) -> QWidget* {
        // A pointer cast, so an editor running on another NoteEditorTools implementation gives
        // null here instead of throwing.
        auto* tools = dynamic_cast<NoteEditorToolSet*>(&controller.tools());
        if (!indicator || tools == nullptr || tools->findTools() == nullptr)
            return nullptr;
        // The callbacks below can run after the controller is gone, so they hold it weakly.
        QPointer<editor::NoteEditorContentController> live(&controller);
        auto* binding = new NoteEditorSearchIndicatorTitleBinding(
            {
                .indicator = *indicator,
                .selectedMatchIndex = [live, tools](const QList<MatchResult>& matches) -> std::optional<int> {
                    // Guards the raw `tools` pointer as well: it is used only while the controller
                    // is alive and not disposed. Otherwise no match counts as selected.
                    if (!live || live->isDisposed())
                        return std::nullopt;
                    return tools->findTools()->support().findSelectedSearchMatchIndex(matches);
                },
                .dispatchCommand =
                    [live](const QString& id) {
                        if (live)
                            live->commandPaletteDelegate().dispatchCommand(id);
                    },
                .maxKeywordWidth = maxKeywordWidth,
                .onActiveChanged = std::move(onActiveChanged),
            },
            parent);
        // The adapter keeps the listener as long as it lives; the binding may go first.
        controller.editing().contentAdapter().addListener(
            engine::makeListener([target = QPointer<NoteEditorSearchIndicatorTitleBinding>(binding)] {
                if (target)
                    target->refresh();
            }));
        return binding->title();
    };
}

void NoteEditorToolSet::wireFind(FindInputs inputs,
                                 commands::NoteEditorCommandPaletteDelegate::Operations& operations)
{
    // `inputs` arrives by value, so its callbacks can be moved on. A second call would replace the
    // earlier find tools.
    m_findTools = std::make_unique<NoteEditorFindTools>(NoteEditorFindTools::Inputs{
        .adapter = inputs.adapter,
        .container = inputs.container,
        .context = std::move(inputs.context),
        .isMounted = std::move(inputs.isMounted),
        .searchIndicator = m_searchIndicator,
        .onRevealCaret = std::move(inputs.onRevealCaret),
        .onRequestEditorFocus = std::move(inputs.onRequestEditorFocus),
        .frames = inputs.frames,
    });
    m_findTools->wire(operations);
}

bool NoteEditorToolSet::handleTab(Adapter& adapter)
{
    return m_keys.handleTab(adapter) == TemplateInteractionKeyHandler::Result::handled;
}

bool NoteEditorToolSet::handleShiftTab(Adapter& adapter)
{
    return m_keys.handleShiftTab(adapter) == TemplateInteractionKeyHandler::Result::handled;
}

bool NoteEditorToolSet::handleEnter(Adapter& adapter)
{
    return m_keys.handleEnter(adapter) == TemplateInteractionKeyHandler::Result::handled;
}

void NoteEditorToolSet::onValueChanged(const QString& text, const engine::TextSelection& selection)
{
    // The composing range is passed as empty because the key handler reads only the selection from
    // this value.
    m_keys.onValueChanged({text, selection, engine::TextRange::empty()});
}

void NoteEditorToolSet::refreshSessionFromText(const QString& text)
{
    m_session.refreshSessionFromText(text);
}

void NoteEditorToolSet::resetSession()
{
    m_session.reset();
}

void NoteEditorToolSet::setSessionChangedListener(std::function<void()> listener)
{
    // Holds one listener: a new one replaces the last, and an empty one turns the notices off.
    m_sessionChanged = std::move(listener);
}

std::unique_ptr<commands::TaskManager> NoteEditorToolSet::createTaskManager(Adapter& adapter)
{
    // The task manager keeps a reference to the adapter, so the adapter must outlive it; the same
    // goes for the footnote manager below.
    return std::make_unique<TaskManager>(adapter);
}

std::unique_ptr<commands::FootnoteContextManager>
NoteEditorToolSet::createFootnoteManager(Adapter& adapter)
{
    return std::make_unique<FootnoteContextManager>(adapter);
}

editor::VeskoCodeEditingController::SpanDecorator NoteEditorToolSet::spanDecorator() const
{
    return templatePlaceholderSpanDecorator();
}

void NoteEditorToolSet::dispose()
{
    // The listener and the connection go first, so that a state change made while the session is
    // being disposed does not reach the editor.
    m_sessionChanged = nullptr;
    QObject::disconnect(m_sessionConnection);
    m_session.dispose();
}

} // namespace mirt::editor_tools
