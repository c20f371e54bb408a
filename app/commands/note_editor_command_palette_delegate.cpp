/*
 * Connects an open note editor to the command palette and the command bus. Outward, it turns the
 * editor's state into enabling flags and registers the built-in entries and the user's scripts.
 * Inward, a request arriving through the claimed slot is split by id prefix into a script run or a
 * chain of built-in handlers, which answer true for accepted and false for declined. Registering
 * and dispatching do nothing before `init`. Work that finishes later, after a frame, a dialog or a
 * listing, checks a weakly held alive flag before it touches members.
 */
#include "commands/note_editor_command_palette_delegate.h"

#include "commands/command_icon_set.h"
#include "commands/command_palette_async_runner.h"
#include "commands/command_palette_bus.h"
#include "commands/editor_command_manager.h"
#include "commands/editor_templates.h"
#include "commands/note_editor_builtin_command_entries.h"
#include "commands/note_editor_search_indicator_commands.h"
#include "platform/system_clock.h"
#include "platform/deferred.h"
#include "platform/frame_scheduler.h"
#include "platform/logging.h"
#include "platform/provider_container.h"

#include <QHash>
#include <QWidget>

namespace mirt::commands {

MIRT_LOGGING_CATEGORY(lcEditorPaletteDelegate, "mirt.commands.editor_palette_delegate")

namespace {

// The editing rows of the dispatch: each runs one operation of the manager and accepts.
using ManagerOperation = void (EditorCommandManager::*)();

// Only operations without arguments or result fit here. A row that is found counts as accepted
// whatever the operation did, so a command that must decline when it has nothing to act on needs
// its own branch in `runBuiltin`.
const QHash<QString, ManagerOperation>& managerRows()
{
    static const QHash<QString, ManagerOperation> rows{
        {QStringLiteral("editor.cmd.delete_line"), &EditorCommandManager::deleteCurrentLine},
        {QStringLiteral("editor.cmd.delete_to_line_start"),
         &EditorCommandManager::deleteToLineStart},
        {QStringLiteral("editor.cmd.move_to_prev_line_bound"),
         &EditorCommandManager::moveToPrevLineBound},
        {QStringLiteral("editor.cmd.move_to_next_line_bound"),
         &EditorCommandManager::moveToNextLineBound},
        {QStringLiteral("editor.cmd.select_parent"), &EditorCommandManager::expandToParentNode},
        {QStringLiteral("editor.cmd.scroll_to_doc_start"), &EditorCommandManager::scrollToTop},
        {QStringLiteral("editor.cmd.scroll_to_doc_end"), &EditorCommandManager::scrollToBottom},
        {QStringLiteral("editor.cmd.select_current_line"),
         &EditorCommandManager::selectCurrentLine},
        {QStringLiteral("editor.cmd.duplicate_lines_below"),
         &EditorCommandManager::duplicateCurrentLinesBelow},
        {QStringLiteral("editor.cmd.move_line_up"), &EditorCommandManager::moveLineUp},
        {QStringLiteral("editor.cmd.move_line_down"), &EditorCommandManager::moveLineDown},
    };
    return rows;
}

// Runs an operation that was not wired as a decline, so the request travels on.
template <typename Fn, typename... Args> bool runIfWired(const Fn& fn, Args&&... args)
{
    // Calling an empty std::function would throw, so this test guards the call as well as choosing
    // the answer.
    if (!fn)
        return false;
    fn(std::forward<Args>(args)...);
    return true;
}

} // namespace

// The manager is kept by reference and has to outlive the delegate. Nothing is claimed or
// registered until `init`.
NoteEditorCommandPaletteDelegate::NoteEditorCommandPaletteDelegate(
    EditorCommandManager& commandManager, Operations operations)
    : m_manager(commandManager), m_operations(std::move(operations))
{}

NoteEditorCommandPaletteDelegate::~NoteEditorCommandPaletteDelegate()
{
    // Pending callbacks can outlast this object. The flag is set to false as well as released,
    // because a callback that has locked it at this moment keeps it from expiring.
    dispose();
    *m_alive = false;
}

void NoteEditorCommandPaletteDelegate::init(platform::ProviderContainer& container,
                                            platform::FrameScheduler& frames)
{
    // The bus and the frame scheduler are kept as plain pointers and have to stay valid until
    // `dispose`. The registry and the slot holder sit in QPointers, which turn null when their
    // objects are destroyed.
    m_bus = &container.read(commandPaletteBusProvider);
    m_frames = &frames;
    m_registry = &container.read(commandPaletteRegistryProvider);
    m_slotHolder = &container.read(activeEditorCommandSurfaceProvider);
    // An editor built while another is shown takes over one frame later.
    frames.addPostFrameCallback([this, alive = std::weak_ptr<bool>(m_alive)] {
        const auto self = alive.lock();
        // The alive flag is tested before any member, since `this` may be gone by the time the
        // frame has passed. A delegate disposed in the meantime does not claim the slot.
        if (!self || !*self || m_disposed || !isMounted() || !m_slotHolder)
            return;
        // The token stands for this one claim; `dispose` needs it for the release. The handler
        // carries its own weak flag because the slot can still hold it after the delegate is
        // destroyed, the release being a later task; it then declines.
        m_slotToken = m_slotHolder->claim(makeCommandHandler(
            [this, alive = std::weak_ptr<bool>(m_alive)](const CommandExecuteRequest& request) {
                const auto live = alive.lock();
                return live && *live && handleRequest(request);
            }));
    });
}

// An empty function takes the palette away again: the toggle command is declined, and
// `prepareBeforeOpen` and `refreshUserCommands` return without doing anything.
void NoteEditorCommandPaletteDelegate::updatePaletteWiring(std::function<void()> paletteToggle)
{
    m_paletteToggle = std::move(paletteToggle);
}

// Replaces all four together, so a caller that changes one has to pass the others again; an empty
// function leaves its operation unwired.
void NoteEditorCommandPaletteDelegate::updateNoteCommandWiring(
    std::function<void(const QString&)> deleteNote, std::function<void(const QString&)> restoreNote,
    std::function<void()> openPreview, std::function<void()> openPdfExport)
{
    m_operations.deleteNote = std::move(deleteNote);
    m_operations.restoreNote = std::move(restoreNote);
    m_operations.openPreview = std::move(openPreview);
    m_operations.openPdfExport = std::move(openPdfExport);
}

void NoteEditorCommandPaletteDelegate::updateHelpWiring(std::function<void(QWidget*)> openHelp)
{
    m_operations.openHelp = std::move(openHelp);
}

// The labels are captured by value because the caller's map, perhaps the temporary default
// argument, is gone when the frame callback runs. The editor's state is read in that callback, not
// now. A call before `init` is dropped, not queued.
void NoteEditorCommandPaletteDelegate::scheduleSyncBuiltins(const CommandChordMap& shortcutLabels)
{
    if (!m_frames || m_disposed)
        return;
    m_frames->addPostFrameCallback([this, alive = std::weak_ptr<bool>(m_alive), shortcutLabels] {
        const auto live = alive.lock();
        if (live && *live && !m_disposed && isMounted())
            syncBuiltins(shortcutLabels);
    });
}

// The result is a snapshot for display. `runBuiltin` tests the template and task conditions again
// when the command runs, because the caret may have moved since.
NoteEditorBuiltinCommandContext NoteEditorCommandPaletteDelegate::builtinContext() const
{
    const std::optional<NoteStatus> status =
        m_operations.noteStatus ? m_operations.noteStatus() : std::nullopt;
    // Without the editor's state only saving stays offered.
    if (!status)
        return {};
    NoteEditorBuiltinCommandContext context;
    const bool open = openedNoteId().has_value();
    // An open note in the trash without unsaved changes gives canSave false, canDeleteNote false
    // and canRestoreNote true. Without an open note, neither deleting nor restoring is offered.
    context.canSave = status->unsaved;
    context.canDeleteNote = open && !status->deleted;
    context.canRestoreNote = open && status->deleted;
    context.searchIndicatorActive = m_operations.searchIndicatorCommands &&
                                    m_operations.searchIndicatorCommands->isSearchIndicatorActive();
    context.hasTemplatePlaceholders = m_manager.hasTemplatePlaceholders();
    // A direction counts only while there are placeholders; without any, the manager is not asked
    // about neighbours.
    context.canTemplatePrev = context.hasTemplatePlaceholders && m_manager.canTemplatePrev();
    context.canTemplateNext = context.hasTemplatePlaceholders && m_manager.canTemplateNext();
    // Fetched once, so the task flag and the footnote flags describe the same caret position.
    const QList<core_bridge::AstTag> tags = ancestorTags();
    context.isInTaskItem = m_manager.taskManager().calculateTaskState(tags).hasTask;
    // The context has a single kind, so at most one of the three footnote flags is true.
    const FootnoteContextKind footnote = m_manager.footnoteContext(tags).kind;
    context.canAddFootnoteDefinition = footnote == FootnoteContextKind::addDefinition;
    context.canGotoFootnoteDefinition = footnote == FootnoteContextKind::gotoDefinition;
    context.canGotoFootnoteReference = footnote == FootnoteContextKind::gotoReference;
    return context;
}

// Language and editor state are read at the time of the call, so a change of either reaches the
// palette with the next sync.
void NoteEditorCommandPaletteDelegate::syncBuiltins(const CommandChordMap& shortcutLabels)
{
    if (!m_registry || m_disposed)
        return;
    registerBuiltinPaletteEntries(NoteEditorBuiltinCommandEntries::build(
        platform::ActiveLocalization::instance().kind(), builtinContext(), shortcutLabels));
}

// The built-in entries are registered before the listing is awaited, so a slow listing does not
// hold them back; a caller that awaits this method gets both lists.
QCoro::Task<void> NoteEditorCommandPaletteDelegate::prepareBeforeOpen()
{
    if (!m_paletteToggle)
        co_return;
    syncBuiltins();
    co_await refreshUserCommands();
}

QString NoteEditorCommandPaletteDelegate::languageTag(std::optional<platform::LocalizationKind> kind)
{
    // No localization counts as English. `En` leaves the switch for the shared return, which also
    // covers a value outside the enumerators.
    switch (kind.value_or(platform::LocalizationKind::En)) {
    case platform::LocalizationKind::ZhCn:
        return QStringLiteral("zh-CN");
    case platform::LocalizationKind::Zh:
        return QStringLiteral("zh");
    case platform::LocalizationKind::EnUs:
        return QStringLiteral("en-US");
    case platform::LocalizationKind::En:
        break;
    }
    return QStringLiteral("en");
}

// Collects the new commands in locals and publishes them at the end, so the previous ones stay
// registered and runnable while the listing is under way.
QCoro::Task<void> NoteEditorCommandPaletteDelegate::refreshUserCommands()
{
    if (!m_paletteToggle || !isMounted() || m_disposed)
        co_return;
    // A local of the coroutine, so it can still be read if the delegate is destroyed during the
    // await, when members cannot.
    const std::weak_ptr<bool> alive = m_alive;
    QList<CommandPaletteEntry> entries;
    QHash<QString, QString> scripts;
    bool failed = false;
    try {
        const QList<UserScriptCommand> commands =
            m_operations.listUserCommands
                ? co_await m_operations.listUserCommands(
                      languageTag(platform::ActiveLocalization::instance().kind()))
                : QList<UserScriptCommand>{};
        const auto live = alive.lock();
        // The await may have outlasted the editor. Leaving here keeps the earlier scripts and
        // entries as they were.
        if (!live || !*live || m_disposed || !isMounted())
            co_return;
        for (const UserScriptCommand& command : commands) {
            const QString id = kUserCommandPrefix + command.id;
            // A command with the id "sort" is stored as "editor.user_cmd.sort". If two commands
            // share an id, both get an entry but the later script replaces the earlier one in the
            // hash, so both entries run the later script.
            scripts.insert(id, command.script);
            QStringList keywords;
            // A blank description adds no keyword; the command's own id, without the prefix, is
            // added in either case.
            if (const QString description = command.description.trimmed(); !description.isEmpty())
                keywords.append(description);
            keywords.append(command.id);
            entries.append(CommandPaletteEntry{.commandId = id,
                                               .group = QStringLiteral("Extended"),
                                               .title = command.title,
                                               .keywords = keywords,
                                               .iconSvg = CommandIconSet::userCommandSvg(),
                                               .enabled = true,
                                               .shortcutLabel = std::nullopt});
        }
    } catch (...) {
        platform::Logging::logFailure(lcEditorPaletteDelegate(),
                                      QStringLiteral("list the user commands"),
                                      std::current_exception());
        // Only noted here; the shared end below then drops whatever was collected before the
        // exception and publishes empty lists.
        failed = true;
    }
    // Tested again because the path through the catch has not passed the check above. Being
    // mounted is not required here, so a failed listing also clears the commands of an editor that
    // is currently not mounted.
    const auto live = alive.lock();
    if (!live || !*live || m_disposed)
        co_return;
    // The scripts are replaced before the entries, so an entry that has been registered finds its
    // script in the hash.
    m_scripts = failed ? QHash<QString, QString>{} : scripts;
    registerUserCommandPaletteEntries(failed ? QList<CommandPaletteEntry>{} : entries);
}

void NoteEditorCommandPaletteDelegate::registerBuiltinPaletteEntries(
    const QList<CommandPaletteEntry>& entries)
{
    // The pointer is null before `init`, after `dispose`, and once the registry itself has been
    // destroyed.
    if (m_registry && !m_disposed)
        m_registry->registerSource(CommandPaletteRegistryNotifier::kEditorBuiltinSource, entries);
}

void NoteEditorCommandPaletteDelegate::registerUserCommandPaletteEntries(
    const QList<CommandPaletteEntry>& entries)
{
    if (m_registry && !m_disposed)
        m_registry->registerSource(CommandPaletteRegistryNotifier::kEditorExtendedSource, entries);
}

void NoteEditorCommandPaletteDelegate::toggleCommandPalette()
{
    if (m_paletteToggle)
        m_paletteToggle();
}

void NoteEditorCommandPaletteDelegate::dispatchCommand(const QString& commandId)
{
    // Goes to the bus instead of straight to `handleRequest`, so it comes back here only through
    // the claimed slot.
    if (m_bus)
        m_bus->dispatch(CommandExecuteRequest{.commandId = commandId});
}

void NoteEditorCommandPaletteDelegate::dispose()
{
    if (m_disposed)
        return;
    // Set before the rest, so that a second call, such as the destructor's after an explicit
    // `dispose`, returns at once and the token is released only once.
    m_disposed = true;
    // The members are emptied into locals because the tasks below run later, when the delegate may
    // be destroyed; they capture copies and never `this`.
    const std::optional<int> token = std::exchange(m_slotToken, std::nullopt);
    const QPointer<ActiveEditorCommandNotifier> holder = std::exchange(m_slotHolder, nullptr);
    m_bus = nullptr;
    const QPointer<CommandPaletteRegistryNotifier> registry = std::exchange(m_registry, nullptr);
    // Disposed before the claim's frame: there is no token, so nothing to release.
    if (!token || !holder)
        return;
    // Two later tasks, first in first out: the release, then the removal of the palette
    // sources, which a newer editor's claim keeps in place.
    platform::defer(holder, [holder, token = *token] { holder->release(token); });
    if (registry || m_operations.unregisterPaletteSources) {
        platform::defer(holder, [holder, registry, token = *token,
                                 unregister = m_operations.unregisterPaletteSources] {
            if (!holder->shouldAllowRegistryUnregister(token))
                return;
            // The registry may have been destroyed since `dispose`; the captured QPointer is null
            // then.
            if (registry) {
                registry->unregisterSource(CommandPaletteRegistryNotifier::kEditorBuiltinSource);
                registry->unregisterSource(CommandPaletteRegistryNotifier::kEditorExtendedSource);
            }
            if (unregister)
                unregister();
        });
    }
}

QWidget* NoteEditorCommandPaletteDelegate::contextWidget() const
{
    return m_operations.context ? m_operations.context() : nullptr;
}

bool NoteEditorCommandPaletteDelegate::isMounted() const
{
    // An unwired `isMounted` counts as not mounted; the claim, the scheduled sync and incoming
    // requests are then all refused.
    return m_operations.isMounted && m_operations.isMounted();
}

QList<core_bridge::AstTag> NoteEditorCommandPaletteDelegate::ancestorTags() const
{
    return m_operations.ancestorTags ? m_operations.ancestorTags() : QList<core_bridge::AstTag>();
}

std::optional<QString> NoteEditorCommandPaletteDelegate::openedNoteId() const
{
    if (!m_operations.openedNoteId)
        return std::nullopt;
    const std::optional<QString> id = m_operations.openedNoteId();
    // An id of "  n1 " comes back as "n1"; one of blanks only counts as no open note.
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return id->trimmed();
}

bool NoteEditorCommandPaletteDelegate::handleRequest(const CommandExecuteRequest& request)
{
    if (m_disposed || !isMounted())
        return false;
    // The prefix alone decides: a user command whose script is unknown is declined and not tried
    // as a built-in one.
    if (request.commandId.startsWith(kUserCommandPrefix))
        return runUserCommand(request.commandId);
    return runBuiltin(request.commandId);
}

bool NoteEditorCommandPaletteDelegate::runUserCommand(const QString& commandId)
{
    const auto script = m_scripts.constFind(commandId);
    if (script == m_scripts.cend() || !m_operations.runUserScript)
        return false;
    QWidget* context = contextWidget();
    // Static because the run continues after this method has returned and still uses the
    // reference. A clock handed in through the operations has to last as long.
    static platform::SystemClock systemClock;
    platform::Clock& clock = m_operations.clock ? *m_operations.clock : systemClock;
    // Accepted at once; the runner reports the script's own failures.
    [](QWidget* at, platform::Clock& timer, std::function<QCoro::Task<void>()> run) -> QCoro::Task<void> {
        // The coroutine receives its values as parameters, which are copied into its frame.
        // Captures would belong to the closure, a temporary that is gone after this statement, and
        // would dangle once the coroutine suspends. Nobody awaits the task, so exceptions end in
        // the catch.
        try {
            co_await CommandPaletteAsyncRunner::runWithDelayedProgress(at, timer, std::move(run));
        } catch (...) {
        }
    }(context, clock, [run = m_operations.runUserScript, context, text = *script] {
        // Uses copies of the operation and the script text, so a refresh that replaces `m_scripts`
        // does not disturb a run in progress.
        return run(context, text);
    });
    return true;
}

// Handlers are tried in turn and the first match decides. Conditions are tested here although the
// entries have enabling flags, because toolbars and keys send requests too and the flags date from
// the last sync.
bool NoteEditorCommandPaletteDelegate::runBuiltin(const QString& id)
{
    if (id == u"editor.cmd.toggle_command_palette") {
        if (!m_paletteToggle)
            return false;
        toggleCommandPalette();
        return true;
    }
    // Commands with a template definition are found by lookup and accepted without further
    // conditions.
    if (const EditorTemplateDefinition* definition = EditorTemplates::forCommand(id)) {
        definition->apply(m_manager);
        return true;
    }
    if (id == u"editor.cmd.template_remove") {
        if (!m_manager.hasTemplatePlaceholders())
            return false;
        m_manager.templateRemovePlaceholders();
        return true;
    }
    if (id == u"editor.cmd.template_prev") {
        if (!m_manager.hasTemplatePlaceholders() || !m_manager.canTemplatePrev())
            return false;
        m_manager.templatePrev();
        return true;
    }
    if (id == u"editor.cmd.template_next") {
        if (!m_manager.showTemplateContextButtons() || !m_manager.canTemplateNext())
            return false;
        m_manager.templateNext();
        return true;
    }
    if (id == u"editor.cmd.toggle_task") {
        const QList<core_bridge::AstTag> tags = ancestorTags();
        const TaskState state = m_manager.taskManager().calculateTaskState(tags);
        if (!state.hasTask)
            return false;
        // Passes the opposite of the present state, for the same tags the state was computed from:
        // true becomes false, while false or a missing value becomes true.
        m_manager.taskManager().toggleTaskListMarker(tags, !state.checked.value_or(false));
        return true;
    }
    if (id == u"editor.cmd.footnote_add_definition")
        return m_manager.footnoteAddDefinition(ancestorTags());
    if (id == u"editor.cmd.footnote_goto_definition")
        return m_manager.footnoteGotoDefinition(ancestorTags());
    if (id == u"editor.cmd.footnote_goto_reference")
        return m_manager.footnoteGotoReference(ancestorTags());
    if (const auto row = managerRows().constFind(id); row != managerRows().cend()) {
        (m_manager.*row.value())();
        return true;
    }
    if (id == u"editor.cmd.insert_image") {
        if (!m_operations.showInsertImageDialog)
            return false;
        // Accepted as soon as the dialog is requested. The picture template may arrive much later
        // or not at all, so the callback tests the alive flag before it uses the manager.
        m_operations.showInsertImageDialog(
            contextWidget(), [this, alive = std::weak_ptr<bool>(m_alive)](
                                        const QString& pictureTemplate) {
                const auto live = alive.lock();
                if (live && *live && !m_disposed)
                    m_manager.insertBlock(pictureTemplate);
            });
        return true;
    }
    if (id == u"editor.cmd.insert_images_from_gallery")
        return runIfWired(m_operations.insertImagesFromGallery, contextWidget());
    if (id == u"editor.cmd.save_note")
        return runIfWired(m_operations.saveNote);
    if (id == u"editor.cmd.find_replace")
        return runIfWired(m_operations.openFindReplace);
    if (id == u"editor.cmd.open_recent_notes")
        return runIfWired(m_operations.openRecentNotes);
    // Search ids and then note ids come last; false from both means the request is declined.
    if (runSearchCommand(id))
        return true;
    return runNoteCommand(id);
}

bool NoteEditorCommandPaletteDelegate::runSearchCommand(const QString& id)
{
    NoteEditorSearchIndicatorCommands* search = m_operations.searchIndicatorCommands;
    // Without the find tools their three commands fall through to `runNoteCommand`, which has no
    // branch for them, so they end up declined.
    if (!search)
        return false;
    if (id == u"editor.cmd.clear_find_results")
        search->clearFindResults();
    else if (id == u"editor.cmd.search_next_match")
        search->goToNextMatch();
    else if (id == u"editor.cmd.search_previous_match")
        search->goToPreviousMatch();
    else
        return false;
    return true;
}

bool NoteEditorCommandPaletteDelegate::runNoteCommand(const QString& id)
{
    // The built-in catalogue has no entry for this id; it arrives as a request by other ways, such
    // as `dispatchCommand`.
    if (id == u"editor.cmd.open_preview") {
        // The narrow note page has no panel beside its editor, only the full-page route.
        QWidget* context = contextWidget();
        // Measures the top-level window, not the editor. With the panel wired, 600 opens the panel
        // and 599 the route; without a widget the width is 0, which also leads to the route. A
        // wide window without a wired panel falls back to the route too.
        const double width = context ? context->window()->width() : 0;
        if (width >= kPreviewPanelMinWidth && m_operations.requestPreviewPanel)
            m_operations.requestPreviewPanel(width);
        else if (m_operations.openPreview)
            m_operations.openPreview();
        else
            return false;
        return true;
    }
    if (id == u"editor.cmd.open_pdf_export")
        return runIfWired(m_operations.openPdfExport);
    if (id == u"editor.cmd.adjust_editor_font_size")
        return runIfWired(m_operations.showFontSizeDialog, contextWidget());
    if (id == u"editor.cmd.open_help")
        return runIfWired(m_operations.openHelp, contextWidget());
    if (id == u"editor.cmd.delete_note" || id == u"editor.cmd.restore_note") {
        const auto& operation = id == u"editor.cmd.delete_note" ? m_operations.deleteNote
                                                                 : m_operations.restoreNote;
        // An unwired operation declines, unlike a missing note, which is accepted below.
        if (!operation)
            return false;
        // Accepted also without an open note: the command is this editor's, there is just
        // nothing to act on.
        if (const std::optional<QString> noteId = openedNoteId())
            operation(*noteId);
        return true;
    }
    if (id == u"editor.cmd.toggle_properties_drawer")
        return runIfWired(m_operations.toggleDrawer);
    return false;
}

} // namespace mirt::commands
