/*
 * Carries out the editing commands of one note editor: a command reads the text and selection,
 * changes them through the controller or its adapter, and in many cases scrolls the caret into
 * view afterwards. The adapter works with offsets into the whole text, the controller with line
 * and column, and a method uses whichever suits its calculation. Inserted blocks and new footnote
 * definitions both go through applyTemplate. Work that can finish after the manager is gone, such
 * as an awaited paste or a deferred viewport jump, holds the shared alive flag, which the
 * destructor sets to false.
 */
#include "commands/editor_command_manager.h"

#include "commands/system_editor_clipboard.h"
#include "core_bridge/core_lib_api.h"
#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "platform/frame_scheduler.h"
#include "platform/system_clock.h"

#include <QLoggingCategory>
#include <QScrollBar>
#include <QStringList>

Q_LOGGING_CATEGORY(lcEditorCommands, "mirt.commands.editor")

namespace mirt::commands {

namespace {

// Half a logical pixel: closer than that, a viewport counts as arrived.
constexpr double kViewportArrivalSlack = 0.5;

double greatestViewportOffset(const engine::CodeField& field)
{
    // The layout's own extent comes first; the scroll bar's maximum stands in when the layout has
    // none to give.
    if (const auto extent = field.layout().maxVerticalScrollExtent())
        return *extent;
    return field.verticalScrollBar()->maximum();
}

} // namespace

EditorCommandManager::EditorCommandManager(Collaborators collaborators)
    : m_controller(collaborators.contentController), m_adapter(collaborators.contentAdapter),
      m_scroll(collaborators.codeScrollController), m_templates(collaborators.templateManager),
      m_core(collaborators.core), m_taskManager(std::move(collaborators.taskManager)),
      m_footnoteManager(std::move(collaborators.footnoteManager)),
      m_onRichPaste(std::move(collaborators.onRichPaste)),
      m_onErrorMessage(std::move(collaborators.onErrorMessage)),
      m_onInfoMessage(std::move(collaborators.onInfoMessage)),
      m_clipboard(std::move(collaborators.clipboard))
{
    // These two have no fallback, unlike the clipboard and the clock below, and later methods
    // dereference them without a test.
    Q_ASSERT(m_taskManager && m_footnoteManager);
    if (!m_clipboard)
        m_clipboard = std::make_shared<SystemEditorClipboard>();
    // A clock made here is kept in m_ownClock, which is declared before m_publisher and so is
    // destroyed after the publisher that was given it.
    platform::Clock* clock = collaborators.clock;
    if (!clock) {
        m_ownClock = std::make_unique<platform::SystemClock>();
        clock = m_ownClock.get();
    }
    m_publisher = std::make_unique<EditorToolbarContextPublisher>(*clock);
}

EditorCommandManager::~EditorCommandManager()
{
    *m_alive = false;
}

// ---- Clipboard and history ----------------------------------------------------------------

QCoro::Task<void> EditorCommandManager::copy()
{
    // Without a selection the whole note is copied, so the error message appears only when the
    // note itself is empty.
    const std::optional<QString> selected = getSelectedContentTextOrNull();
    const bool fromSelection = selected && !selected->isEmpty();
    const QString text = fromSelection ? *selected : getFullContentText();
    if (text.isEmpty()) {
        if (m_onErrorMessage)
            m_onErrorMessage(kNothingToCopy);
        co_return;
    }
    m_clipboard->writeText(text);
    if (m_onInfoMessage)
        m_onInfoMessage(fromSelection ? kCopiedSelection : kCopiedAll);
}

QCoro::Task<void> EditorCommandManager::cut()
{
    const std::optional<QString> selected = getSelectedContentTextOrNull();
    // The engine's cut of a collapsed caret takes the whole line; the command never does.
    if (!selected || selected->isEmpty()) {
        if (m_onErrorMessage)
            m_onErrorMessage(kSelectBeforeCut);
        co_return;
    }
    m_controller.cut();
    if (m_onInfoMessage)
        m_onInfoMessage(kCut);
}

QCoro::Task<void> EditorCommandManager::paste()
{
    // The flag is copied into the coroutine before the wait, because the manager may be destroyed
    // while the rich paste runs and m_alive could then no longer be read. Without a rich paste
    // handler, `handled` is false and the plain paste follows.
    const std::shared_ptr<bool> alive = m_alive;
    const bool handled = m_onRichPaste ? co_await m_onRichPaste() : false;
    if (*alive && !handled)
        pastePlainText();
}

void EditorCommandManager::pastePlainText()
{
    m_controller.paste();
}

void EditorCommandManager::undo()
{
    m_controller.undo();
}

void EditorCommandManager::redo()
{
    m_controller.redo();
}

bool EditorCommandManager::canUndo() const
{
    return m_controller.canUndo();
}

bool EditorCommandManager::canRedo() const
{
    return m_controller.canRedo();
}

QString EditorCommandManager::getFullContentText() const
{
    return m_controller.text();
}

std::optional<QString> EditorCommandManager::getSelectedContentTextOrNull() const
{
    // A caret, a negative offset or a selection reaching past the text gives no value, so a
    // returned text has at least one character. The length is taken between the ordered bounds:
    // base 7 and extent 3 read four characters from offset 3.
    const engine::TextSelection selection = m_adapter.selection();
    if (selection.baseOffset < 0 || selection.extentOffset < 0 || selection.isCollapsed())
        return std::nullopt;
    const QString text = m_adapter.text();
    if (selection.end() > text.size())
        return std::nullopt;
    return text.mid(selection.start(), selection.end() - selection.start());
}

// ---- Templates ----------------------------------------------------------------------------

void EditorCommandManager::applyTemplate(const QString& templateText,
                                         const std::optional<QString>& linePrefix,
                                         bool useNumberedPrefix)
{
    m_templates.applyTemplateAtSelection(m_adapter, templateText, linePrefix, useNumberedPrefix);
    scrollCursorIntoView();
}

void EditorCommandManager::insertBlock(const QString& markdown)
{
    const QString text = m_adapter.text();
    const engine::TextSelection selection = m_adapter.selection();
    const int size = int(text.size());
    // Clamping keeps the character lookups below inside the text, even for a negative or outdated
    // selection.
    const int start = std::clamp(selection.start(), 0, size);
    const int end = std::clamp(selection.end(), 0, size);
    const auto isBreak = [&text](int at) { return text.at(at) == QLatin1Char('\n'); };
    // With the caret at 3 in "ab\ncd", the break at 2 ends the line above and 'b' precedes it, so
    // one "\n" goes in front; 'c' follows directly, so "\n\n" goes behind, giving "ab\n\nX\n\ncd"
    // for a block X. Nothing is added on a side where the text ends.
    QString block = markdown;
    // Before: text on the caret's line needs a paragraph break, a line above it a blank line.
    if (start > 0 && !isBreak(start - 1))
        block.prepend(QStringLiteral("\n\n"));
    else if (start > 1 && !isBreak(start - 2))
        block.prepend(QLatin1Char('\n'));
    // After: the same, mirrored.
    if (end < size && !isBreak(end))
        block.append(QStringLiteral("\n\n"));
    else if (end + 1 < size && !isBreak(end + 1))
        block.append(QLatin1Char('\n'));
    applyTemplate(block);
}

void EditorCommandManager::templateNext()
{
    m_templates.next(m_adapter);
    scrollCursorIntoView();
}

void EditorCommandManager::templatePrev()
{
    m_templates.prev(m_adapter);
    scrollCursorIntoView();
}

void EditorCommandManager::templateRemovePlaceholders()
{
    m_templates.removePlaceholders(m_adapter);
}

bool EditorCommandManager::hasTemplatePlaceholders() const
{
    return m_templates.hasPlaceholders();
}

bool EditorCommandManager::showTemplateContextButtons() const
{
    return m_templates.isActive();
}

bool EditorCommandManager::canTemplateNext() const
{
    return m_templates.canNextAtCursor(m_adapter.selection());
}

bool EditorCommandManager::canTemplatePrev() const
{
    // Both directions share the session's move test: with two holes or more either way works.
    return m_templates.canNextAtCursor(m_adapter.selection());
}

// ---- Caret, lines and selection -----------------------------------------------------------

void EditorCommandManager::scrollCursorIntoView(bool toTop)
{
    if (toTop)
        m_controller.makeCursorTop();
    else
        m_controller.makeCursorVisible();
}

void EditorCommandManager::moveToPrevLineBound()
{
    moveCursorSmart(false);
}

void EditorCommandManager::moveToNextLineBound()
{
    moveCursorSmart(true);
}

void EditorCommandManager::moveCursorSmart(bool forward)
{
    const QString text = m_adapter.text();
    if (text.isEmpty())
        return;
    const engine::TextSelection selection = m_adapter.selection();
    const int length = int(text.size());
    int target = 0;
    // A selection is first collapsed to its end or start, with no further step to a line bound.
    if (!selection.isCollapsed()) {
        target = forward ? selection.end() : selection.start();
    } else {
        const int caret = std::clamp(selection.extentOffset, 0, length);
        const int breakAfter = int(text.indexOf(u'\n', caret));
        const int lineEnd = breakAfter < 0 ? length : breakAfter;
        // The search begins one character before the caret, so that a break right after the caret
        // is not taken for the one that opens its line. At caret 0 it is skipped, because
        // lastIndexOf reads a start of -1 as the last character.
        const int previousBreak = caret > 0 ? int(text.lastIndexOf(u'\n', caret - 1)) : -1;
        const int lineStart = previousBreak < 0 ? 0 : previousBreak + 1;
        const bool emptyLine = lineEnd == lineStart;
        // Repeated calls walk from bound to bound. In "ab\n\ncd", forward from 1 goes to 2 (line
        // end), 3 (the empty line), 4 (next line start) and 6 (text end), where it stays. Backward
        // from 6 goes to 4, 3, 2 and 0; the max turns the -1 of a missing break into 0.
        if (forward)
            target = (emptyLine || caret == lineEnd) ? (lineEnd == length ? length : lineEnd + 1)
                                                     : lineEnd;
        else
            target = (!emptyLine && caret != lineStart) ? lineStart : std::max(previousBreak, 0);
    }
    m_adapter.setSelection(engine::TextSelection::collapsed(target));
    scrollCursorIntoView();
}

void EditorCommandManager::moveLineDown()
{
    m_controller.moveSelectionLinesDown();
    scrollCursorIntoView();
}

void EditorCommandManager::moveLineUp()
{
    m_controller.moveSelectionLinesUp();
    scrollCursorIntoView();
}

std::optional<std::pair<int, int>> EditorCommandManager::lineRangeForCurrentSelection() const
{
    if (m_controller.text().isEmpty())
        return std::nullopt;
    const engine::CodeLineSelection selection = m_controller.selection();
    // A caret stands on its own line whatever its affinity: the engine puts a caret at a line
    // end downstream (End, clicks past the text), and that caret still belongs to that line.
    if (selection.isCollapsed())
        return std::pair(selection.extentIndex, selection.extentIndex);
    // A selection ending at column 0 of a line includes that line.
    return std::pair(selection.startIndex(), selection.endIndex());
}

void EditorCommandManager::duplicateCurrentLinesBelow()
{
    const auto range = lineRangeForCurrentSelection();
    const engine::CodeLines& lines = m_controller.codeLines();
    // Besides the empty text, this turns away a range that does not fit the current lines, since
    // the loop below indexes them directly.
    if (!range || range->first < 0 || range->second >= lines.lineCount() ||
        range->first > range->second)
        return;
    QStringList texts;
    for (int index = range->first; index <= range->second; ++index)
        texts << lines.at(index).text();
    const int last = range->second;
    // The selection is collapsed to the end of the last line first, so that replaceSelection
    // inserts there and does not overwrite the selected lines. The leading break opens a new line:
    // lines "a" and "b" become "a", "b", "a", "b".
    m_controller.setSelection(engine::CodeLineSelection::fromPosition(
        {last, int(lines.at(last).text().size()), engine::TextAffinity::downstream}));
    m_controller.replaceSelection(u'\n' + texts.join(u'\n'));
    scrollCursorIntoView();
}

void EditorCommandManager::selectCurrentLine()
{
    const auto range = lineRangeForCurrentSelection();
    if (!range)
        return;
    if (range->first == range->second)
        m_controller.selectLine(range->first);
    else
        m_controller.selectLines(range->first, range->second);
}

void EditorCommandManager::deleteToLineStart()
{
    m_controller.deleteLineBackward();
    scrollCursorIntoView();
}

void EditorCommandManager::deleteCurrentLine()
{
    m_controller.deleteSelectionLines();
    scrollCursorIntoView();
}

void EditorCommandManager::expandToParentNode()
{
    if (m_adapter.text().isEmpty())
        return;
    const engine::TextSelection selection = m_adapter.selection();
    // Negative offsets must stop here, because the casts below would turn -1 into 4294967295.
    if (selection.baseOffset < 0 || selection.extentOffset < 0)
        return;
    try {
        // The core receives a content hash and offsets, not the text itself. If the call throws,
        // the selection has not yet been changed; errors derived from std::exception become a
        // message, and others pass on to the caller.
        const auto [anchor, caret] = m_core.expandToParentRangeU16(
            m_adapter.latestContentHash(), uint32_t(selection.start()), uint32_t(selection.end()));
        m_adapter.setSelection({anchor, caret});
    } catch (const std::exception& error) {
        const QString message = kExpandParentFailed + QString::fromUtf8(error.what());
        qCDebug(lcEditorCommands).noquote() << message;
        if (m_onErrorMessage)
            m_onErrorMessage(message);
    }
}

// ---- Footnotes ----------------------------------------------------------------------------

FootnoteContextState EditorCommandManager::footnoteContext(const AncestorTags& ancestorTags) const
{
    return m_footnoteManager->resolve(ancestorTags);
}

bool EditorCommandManager::footnoteGotoReference(const AncestorTags& ancestorTags)
{
    const bool moved = m_footnoteManager->gotoReference(ancestorTags);
    if (moved)
        scrollCursorIntoView();
    return moved;
}

bool EditorCommandManager::footnoteGotoDefinition(const AncestorTags& ancestorTags)
{
    const bool moved = m_footnoteManager->gotoDefinition(ancestorTags);
    if (moved)
        scrollCursorIntoView();
    return moved;
}

bool EditorCommandManager::footnoteAddDefinition(const AncestorTags& ancestorTags)
{
    const FootnoteContextState context = footnoteContext(ancestorTags);
    // A footnote that already has a definition passes too, so that the command can lead to it
    // below.
    if (context.kind != FootnoteContextKind::addDefinition &&
        context.kind != FootnoteContextKind::gotoDefinition)
        return false;
    const std::optional<QString> source =
        m_footnoteManager->buildAddDefinitionTemplateSource(ancestorTags);
    // With no template to insert, the command jumps to the label's definition, and the result
    // tells whether that moved the caret.
    if (!source) {
        const bool moved = m_footnoteManager->jumpToDefinitionLabel(context.label);
        if (moved)
            scrollCursorIntoView();
        return moved;
    }
    // applyTemplate works at the current selection, so the caret must go to the end first; in the
    // other order the definition would land where the caret stood.
    m_footnoteManager->moveSelectionToDocumentEnd();
    applyTemplate(*source);
    return true;
}

// ---- Viewport -----------------------------------------------------------------------------

void EditorCommandManager::scrollToTop()
{
    if (m_controller.text().isEmpty())
        return;
    // Unlike scrollViewportToTop, this moves the caret as well. The viewport jump comes last, so
    // it decides the final position even if the caret move scrolled.
    m_controller.moveCursorToPageStart();
    scrollViewportToTop();
}

void EditorCommandManager::scrollToBottom()
{
    if (m_controller.text().isEmpty())
        return;
    m_controller.moveCursorToPageEnd();
    scrollViewportToBottom();
}

void EditorCommandManager::scrollViewportToTop()
{
    jumpViewport(false);
}

void EditorCommandManager::scrollViewportToBottom()
{
    jumpViewport(true);
}

void EditorCommandManager::jumpViewport(bool toBottom)
{
    engine::CodeField* field = m_scroll.field();
    if (!field)
        return;
    // Captures only the direction, by value, so it can be copied into the deferred callback; the
    // field is passed in afresh for each jump.
    const auto jump = [toBottom](engine::CodeField& target) {
        target.scroller().jumpVertical(toBottom ? greatestViewportOffset(target) : 0);
    };
    jump(*field);
    // The layout of the lines just reached can change the greatest offset; jump again once
    // that frame is drawn, and once more when the first repeat still fell short.
    field->scheduler().addPostFrameCallback([this, alive = m_alive, toBottom, jump] {
        if (!*alive)
            return;
        // By the time the frame is drawn the scroll controller may have another field or none, so
        // the earlier pointer is not reused.
        engine::CodeField* again = m_scroll.field();
        if (!again)
            return;
        jump(*again);
        // The layout is brought up to date before measuring, or the distance below could be based
        // on the old extent.
        again->layout().ensureLayout();
        const double current = again->scroller().verticalPixels();
        // The distance still to go: with a greatest offset of 1000 and a position of 940, 60
        // remain and the jump is repeated, while 999.8 leaves 0.2 and counts as arrived. Towards
        // the top the goal is 0, so the position is itself the distance.
        const double remaining = toBottom ? greatestViewportOffset(*again) - current : current;
        if (remaining > kViewportArrivalSlack)
            jump(*again);
    });
}

void EditorCommandManager::scrollViewportToLinearOffsetTop(int offset)
{
    if (m_controller.codeLines().lineCount() == 0)
        return;
    // An offset of 120 in a text of 100 counts as 100, and a negative one as 0. The adapter then
    // turns the offset into the line and column that makeTop takes.
    const int clamped = std::clamp(offset, 0, int(m_adapter.text().size()));
    const engine::CodeLinePosition position = m_adapter.positionAt(clamped);
    m_scroll.makeTop({position.index, position.offset, engine::TextAffinity::downstream});
}

// ---- Toolbar context ----------------------------------------------------------------------

EditorToolbarContextSig
EditorCommandManager::toolbarContextSig(const AncestorTags& ancestorTags) const
{
    return buildEditorToolbarContextSig(canTemplateNext(), canTemplatePrev(),
                                        footnoteContext(ancestorTags), hasTemplatePlaceholders(),
                                        m_taskManager->calculateTaskState(ancestorTags));
}

void EditorCommandManager::scheduleToolbarContextUi(const AncestorTags& ancestorTags)
{
    // The signature is computed during this call, from the text and selection as they are now; a
    // later caret move needs a new call to be noticed.
    m_publisher->schedule(toolbarContextSig(ancestorTags));
}

void EditorCommandManager::disposeToolbarContextUi()
{
    // The publisher object itself stays in place, so toolbarContextPublisher() still returns a
    // valid reference.
    m_publisher->dispose();
}

} // namespace mirt::commands
