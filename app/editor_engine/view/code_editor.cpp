/*
 * Assembles a text editor widget from separate parts and passes events between them. Key, input
 * method, mouse, touch and focus events arrive from the field and go to the shortcut handler, the
 * text input or the gestures, which are built on a delegate that wraps the host's controller. The
 * delegate's notification brings text and selection back to the field, and each layout the field
 * reports goes on to the gutter's notifier and the scroll controller. The parts hold raw pointers
 * to one another, so the order of construction and teardown matters.
 */
#include "editor_engine/view/code_editor.h"

#include "editor_engine/model/code_chunk_controller.h"
#include "editor_engine/model/code_clipboard.h"
#include "editor_engine/model/code_editor_key.h"
#include "editor_engine/model/code_find_controller.h"
#include "editor_engine/model/code_line_editing_controller_delegate.h"
#include "editor_engine/view/code_line_span.h"
#include "editor_engine/view/code_cursor_blink_controller.h"
#include "editor_engine/view/code_desktop_selection_overlay_controller.h"
#include "editor_engine/view/code_floating_cursor_controller.h"
#include "editor_engine/view/code_highlighter.h"
#include "editor_engine/view/code_indicator_notifier.h"
#include "editor_engine/view/code_input_controller.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "editor_engine/view/code_selection_gestures.h"
#include "editor_engine/view/code_touch_selection_overlay_controller.h"
#include "editor_engine/view/default_code_line_number.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mirt::engine {

namespace {

// The system clipboard's plain text.
class SystemCodeClipboard final : public CodeClipboard {
public:
    void writeText(const QString& text) override
    {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    }
    void readText(std::function<void(std::optional<QString>)> onRead) override
    {
        // With no clipboard the text is a null string, which is reported as nullopt; an empty
        // string that is not null is passed on as text. The callback runs before readText returns.
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString text = clipboard ? clipboard->text() : QString();
        onRead(text.isNull() ? std::nullopt : std::optional<QString>(text));
    }
};

// Text a key press types: printable characters without Control or Meta held.
bool isTypedText(const QKeyEvent& event)
{
    // Shift and Alt do not rule a key out, since they can take part in typing a character.
    const QString text = event.text();
    if (text.isEmpty() || (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    for (const QChar c : text) {
        // Line breaks are not printable but count as typing, so Enter passes while Tab, a control
        // character, does not.
        if (c == u'\r' || c == u'\n')
            continue;
        // A character beyond U+FFFF arrives as two surrogates, neither printable by itself;
        // without this exception an emoji would be refused.
        if (!c.isPrint() && !c.isSurrogate())
            return false;
    }
    return true;
}

// The normal text style serves as the focused style, and a copy at half opacity serves the other
// numbers. If the style has no colour, both are the same.
QWidget* defaultIndicator(CodeLineEditingController& controller, CodeChunkController&,
                          CodeIndicatorNotifier& notifier, const CodeTextStyle& style)
{
    auto* gutter = new DefaultCodeLineNumber(&controller, &notifier);
    CodeTextStyle plain = style;
    if (plain.color) {
        QColor dim = *plain.color;
        dim.setAlphaF(0.5f);
        plain.color = dim;
    }
    gutter->setTextStyle(plain);
    gutter->setFocusedTextStyle(style);
    return gutter;
}

} // namespace

CodeEditor::CodeEditor(CodeLineEditingController* controller,
                       CodeScrollController* scrollController, CodeEditorStyle style,
                       CodeFindController* findController, QWidget* parent)
    : QWidget(parent), m_editorKey(std::make_shared<CodeEditorKey>()),
      m_delegate(std::make_unique<CodeLineEditingControllerDelegate>(controller)),
      m_scrollController(scrollController), m_style(std::move(style)),
      m_indicatorBuilder(defaultIndicator)
{
    m_delegate->bindEditor(m_editorKey);
    m_delegate->setClipboard(std::make_shared<SystemCodeClipboard>());
    m_delegate->setOnTargetReplaced([this] { onControllerDestroyed(); });
    m_highlighter = std::make_unique<CodeHighlighter>(m_delegate.get());
    m_indicator = std::make_unique<CodeIndicatorNotifier>();
    m_shortcuts = std::make_unique<CodeShortcutHandler>(m_delegate.get());
    m_input = std::make_unique<CodeInputController>(m_delegate.get());

    // The highlighter must exist by now because the field keeps a pointer to it.
    m_field = new CodeField(m_highlighter.get(), this);
    m_field->setEditorKey(m_editorKey);
    m_field->input().setEventHandler(this);
    m_field->layout().setOnRenderParagraphsChanged(
        [this](const QList<CodeLineRenderParagraph>& paragraphs) { onLayout(paragraphs); });
    m_input->setField(m_field);
    m_blink = std::make_unique<CodeCursorBlinkController>(
        [this](bool visible) { m_field->renderer().setCursorVisible(visible); });
    // Made after the blink controller, which it is given on the next line.
    m_floating = std::make_unique<CodeFloatingCursorController>();
    m_floating->setBlinkController(m_blink.get());
    m_floating->setAnimation(new QVariantAnimation(this));
    m_field->input().setFloatingCursorController(m_floating.get());
    m_input->setFloatingCursorController(m_floating.get());
    m_gestures = std::make_unique<CodeSelectionGestures>(m_field, m_delegate.get());
    m_gestures->setEnsureInput([this] { ensureInput(); });
    // Looks the chunk controller up at each call, so the gestures need no rewiring when
    // rebindParts() replaces it.
    m_gestures->setExpandChunk([this](int index) { m_chunkController->expand(index); });
    // The overlays go through these lambdas rather than copies of the host's callbacks, so
    // callbacks set or changed later take effect at once and unset ones do nothing.
    m_desktopOverlay = std::make_unique<CodeDesktopSelectionOverlayController>(
        [this](const CodeToolbarAnchors& anchors, const std::optional<QRectF>& rect) {
            if (m_toolbarShow)
                m_toolbarShow(anchors, rect);
        },
        [this] {
            if (m_toolbarHide)
                m_toolbarHide();
        });
    m_touchOverlay = std::make_unique<CodeTouchSelectionOverlayController>(
        m_delegate.get(), m_field,
        [this](const CodeToolbarAnchors& anchors, const std::optional<QRectF>& rect) {
            if (m_toolbarShow)
                m_toolbarShow(anchors, rect);
        },
        [this] {
            if (m_toolbarHide)
                m_toolbarHide();
        });
    m_gestures->setOverlays(m_desktopOverlay.get(), m_touchOverlay.get());
    // Any scroll takes the toolbar away; the handles ride along with the text.
    connect(m_field->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_desktopOverlay->hideToolbar();
        m_touchOverlay->hideToolbar();
    });
    m_shortcuts->setOnKeyDelete([this] { m_input->notifyUserInput(); });
    // Focus given to the editor widget lands on the field, which is where the focus checks in this
    // class look.
    setFocusProxy(m_field);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_field);

    // The chunk controller must exist before rebuildGutter(), which passes it by reference to the
    // builder.
    createFindController(findController);
    createChunkController();
    if (m_scrollController) {
        m_scrollControllerLifetime = m_scrollController->lifetime();
        m_scrollController->bindEditor(m_editorKey);
        m_scrollController->bindFloatingCursorHandler(
            [this](const CodeFloatingCursorPoint& point) { m_input->updateFloatingCursor(point); });
    }

    m_controllerListener = makeListener([this] { onControllerChanged(); });
    m_delegate->addListener(m_controllerListener);
    // Spans can change while the text stays equal, so the field is told directly that its layout
    // is out of date.
    m_spansListener = makeListener([this] { m_field->layout().markNeedsLayout(); });
    bindSpansProvider();

    applyStyle();
    rebuildShortcuts();
    rebuildGutter();
    // No notification has come yet, so the controller's present text and selection are brought
    // into the field by hand.
    onControllerChanged();
}

// Cuts the links between parts before the parts go. Handlers and listeners that capture this
// editor are taken off the controllers that may outlive it, and the blink controller is disposed
// while the field still exists, because its last report is sent to the field's renderer.
CodeEditor::~CodeEditor()
{
    if (CodeScrollController* scroll = scrollController())
        scroll->unbindFloatingCursorHandler();
    m_field->input().setFloatingCursorController(nullptr);
    m_input->setFloatingCursorController(nullptr);
    m_floating->dispose();
    m_desktopOverlay->dispose();
    m_touchOverlay->dispose();
    m_gestures->setOverlays(nullptr, nullptr);
    m_blink->dispose();
    m_delegate->removeListener(m_controllerListener);
    if (m_spansProvider)
        m_spansProvider->removeSpansListener(m_spansListener);
    releaseFindController();
    if (m_chunkController)
        m_chunkController->dispose();
    m_chunkController.reset();
    // The field goes before the parts it points to; the host's controllers stay untouched.
    m_field->input().setEventHandler(nullptr);
    // Deleted later: a palette or style change can rebuild the gutter while Qt is still walking
    // every widget to repolish it, and a widget freed under that walk crashes it.
    if (m_gutter != nullptr) {
        m_gutter->hide();
        m_gutter->deleteLater();
        m_gutter = nullptr;
    }
    // Left to Qt, a child widget is deleted in the QWidget destructor, which runs after the
    // members of this class are gone; the field would then outlive the highlighter it points to.
    delete m_field;
    m_field = nullptr;
}

// Returns the delegate, not the host's own object, so the reference stays good when
// setController() swaps the target.
CodeLineEditingController& CodeEditor::controller() const
{
    return *m_delegate;
}

// Null and the controller already in use are ignored. The parts built on the delegate stay as they
// are; the key and the clipboard are set again after the swap, and rebindParts() renews the rest.
void CodeEditor::setController(CodeLineEditingController* controller)
{
    if (!controller || controller == m_delegate->delegate())
        return;
    m_delegate->setDelegate(controller);
    m_delegate->bindEditor(m_editorKey);
    m_delegate->setClipboard(std::make_shared<SystemCodeClipboard>());
    rebindParts();
}

// The provider pointer is cleared before rebinding because bindSpansProvider() would otherwise
// call removeSpansListener() on an object that no longer exists.
void CodeEditor::onControllerDestroyed()
{
    // The span provider went with the controller; the delegate already edits its stand-in.
    m_spansProvider = nullptr;
    rebindParts();
}

// The gutter is rebuilt after the chunk controller so that its builder receives the new one. A
// find controller given by the host is kept; only the editor's own is replaced.
void CodeEditor::rebindParts()
{
    bindSpansProvider();
    m_chunkController->dispose();
    createChunkController();
    if (m_ownedFindController) {
        releaseFindController();
        createFindController(nullptr);
    }
    rebuildGutter();
    onControllerChanged();
}

// Finds out whether the real controller also provides spans, and moves the listener to it. A
// controller without spans leaves the provider null.
void CodeEditor::bindSpansProvider()
{
    CodeLineEditingController* target = m_delegate->delegate();
    // The host may pass a delegate that wraps another; the cast below has to see the innermost
    // controller, not a wrapper.
    while (auto* delegate = dynamic_cast<CodeLineEditingControllerDelegate*>(target))
        target = delegate->delegate();
    auto* provider = dynamic_cast<CodeLineSpanProvider*>(target);
    // Returning here keeps the listener from being added twice to the same provider.
    if (provider == m_spansProvider)
        return;
    if (m_spansProvider)
        m_spansProvider->removeSpansListener(m_spansListener);
    m_spansProvider = provider;
    if (m_spansProvider)
        m_spansProvider->addSpansListener(m_spansListener);
}

void CodeEditor::setScrollController(CodeScrollController* scrollController)
{
    if (scrollController == m_scrollController)
        return;
    // The touchpad entry follows the editor to its new scroll controller.
    if (CodeScrollController* previous = this->scrollController())
        previous->unbindFloatingCursorHandler();
    m_scrollController = scrollController;
    // Cleared first so that a null controller leaves no lifetime from the previous one behind.
    m_scrollControllerLifetime.reset();
    if (m_scrollController) {
        m_scrollControllerLifetime = m_scrollController->lifetime();
        m_scrollController->bindEditor(m_editorKey);
        m_scrollController->bindFloatingCursorHandler(
            [this](const CodeFloatingCursorPoint& point) { m_input->updateFloatingCursor(point); });
    }
}

// The raw pointer may outlast the host's object, so it is handed out only while the lifetime token
// lives. A weak pointer that was never set also counts as expired, which covers the case of no
// controller. Use this instead of the member before calling into it.
CodeScrollController* CodeEditor::scrollController() const
{
    return m_scrollControllerLifetime.expired() ? nullptr : m_scrollController;
}

void CodeEditor::setToolbarCallbacks(ToolbarShow show, std::function<void()> hide)
{
    m_toolbarShow = std::move(show);
    m_toolbarHide = std::move(hide);
}

void CodeEditor::createChunkController()
{
    m_chunkController = std::make_unique<CodeChunkController>(*m_delegate);
}

// A given controller is only borrowed, while one made here is also kept in the owning pointer;
// that pointer is how rebindParts() and releaseFindController() tell the two apart.
void CodeEditor::createFindController(CodeFindController* given)
{
    if (given) {
        m_findController = given;
    } else {
        m_ownedFindController = CodeFindController::create(*m_delegate);
        m_findController = m_ownedFindController.get();
    }
    m_findListener = makeListener([this] { onFindChanged(); });
    m_findController->addListener(m_findListener);
}

// The listener comes off first, so nothing sent during disposal can reach onFindChanged(). A
// borrowed controller loses only the listener and is not disposed.
void CodeEditor::releaseFindController()
{
    if (m_findController && m_findListener)
        m_findController->removeListener(m_findListener);
    if (m_ownedFindController)
        m_ownedFindController->dispose();
    m_ownedFindController.reset();
    m_findController = nullptr;
}

void CodeEditor::setStyle(const CodeEditorStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    applyStyle();
    // The builder receives the text style as an argument, so a new style needs a new gutter.
    rebuildGutter();
}

// Colours the style leaves unset are taken from the palette as it is at this call. The background
// is passed on as it stands, with no palette colour in its place.
void CodeEditor::applyStyle()
{
    const QPalette& colors = palette();
    m_field->setTextStyle(m_style.textStyle(colors));
    m_field->renderer().setColors(m_style.resolvedSelectionColor(colors),
                                  m_style.resolvedHighlightColor(colors),
                                  m_style.resolvedCursorColor(colors));
    m_field->renderer().setBackgroundColor(m_style.backgroundColor);
}

void CodeEditor::setHint(const QString& hint)
{
    m_field->renderer().setHint(hint);
}

void CodeEditor::setPadding(const QMargins& padding)
{
    m_field->setPadding(padding);
}

// An empty builder is allowed and leaves the editor without a gutter.
void CodeEditor::setIndicatorBuilder(IndicatorBuilder builder)
{
    m_indicatorBuilder = std::move(builder);
    rebuildGutter();
}

void CodeEditor::setSeparatorWidth(int width)
{
    m_separatorWidth = width;
    m_field->setGutter(m_gutter, m_separatorWidth);
}

void CodeEditor::rebuildGutter()
{
    delete m_gutter;
    m_gutter = nullptr;
    if (m_indicatorBuilder)
        m_gutter = m_indicatorBuilder(*m_delegate, *m_chunkController, *m_indicator,
                                      m_style.textStyle(palette()));
    // Only the engine's own gutter is given the background; a widget of another type has to paint
    // its own.
    if (auto* numbers = dynamic_cast<DefaultCodeLineNumber*>(m_gutter))
        numbers->setBackgroundColor(m_style.backgroundColor);
    m_field->setGutter(m_gutter, m_separatorWidth);
}

void CodeEditor::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    m_field->setReadOnly(readOnly);
    m_input->setReadOnly(readOnly);
    m_shortcuts->setReadOnly(readOnly);
    // Only the input part is told that focus is gone, which ends its work without moving focus
    // away from the field.
    if (readOnly)
        m_input->onFocusChanged(false);
}

void CodeEditor::setWordWrap(bool wordWrap)
{
    m_field->setWordWrap(wordWrap);
}

void CodeEditor::setDisabledCoreShortcutTypes(QSet<CodeShortcutType> types)
{
    m_disabledCoreShortcutTypes = std::move(types);
    rebuildShortcuts();
}

void CodeEditor::setHostShortcutBindings(QList<CodeEditorHostShortcutBinding> bindings)
{
    m_hostBindings = std::move(bindings);
    rebuildShortcuts();
}

// These actions go straight to the handler and are not part of the chord table, so no rebuild
// follows.
void CodeEditor::setShortcutOverrideActions(
    QHash<CodeShortcutIntentClass, CodeShortcutOverrideAction> actions)
{
    m_shortcuts->setOverrideActions(std::move(actions));
}

void CodeEditor::setMacOSChords(bool macOS)
{
    m_macOSChords = macOS;
    rebuildShortcuts();
}

// Builds the whole table again from the disabled types, the platform choice and the host's
// bindings, so a change to one of them keeps the other two.
void CodeEditor::rebuildShortcuts()
{
    m_shortcuts->buildShortcuts(
        CodeEditorCoreShortcutsActivatorsBuilder(m_disabledCoreShortcutTypes, m_macOSChords),
        m_hostBindings);
}

// Without focus the call only asks for it and returns. With focus, an editable field has the input
// method query its state again.
void CodeEditor::ensureInput()
{
    if (!m_field->hasFocus()) {
        m_field->setFocus(Qt::MouseFocusReason);
        return;
    }
    if (!m_readOnly)
        QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

// Runs for every notification of the delegate. The new lines are compared with the field's before
// setCodes(), since afterwards they would be equal and the overlays would stay. A change of
// selection alone keeps the overlays.
void CodeEditor::onControllerChanged()
{
    const CodeLineEditingValue& value = m_delegate->value();
    // A text change ends whatever the handles and the toolbar were showing.
    if (!(value.codeLines == m_field->codes()))
        hideOverlays();
    m_field->setCodes(value.codeLines);
    // Set after the lines, because the selection's indices refer to the new text.
    m_field->setSelection(value.selection);
    m_input->onControllerChanged();
    // Restarts the blink of a focused field, so the caret stays visible while the user types or
    // moves it.
    updateCaretState();
}

// Testing the touch overlay is enough: the constructor makes it after the desktop one, so if it
// exists both do.
void CodeEditor::hideOverlays()
{
    if (!m_touchOverlay)
        return;
    for (CodeSelectionOverlayController* overlay :
         {static_cast<CodeSelectionOverlayController*>(m_desktopOverlay.get()),
          static_cast<CodeSelectionOverlayController*>(m_touchOverlay.get())}) {
        overlay->hideHandle();
        overlay->hideToolbar();
    }
}

void CodeEditor::onFindChanged()
{
    if (!m_findController)
        return;
    const auto matches = m_findController->allMatchSelections();
    // No result becomes an empty list, which clears highlights left from an earlier search.
    m_field->renderer().setHighlightSelections(matches.value_or(QList<CodeLineSelection>{}));
    // Without a find value the search is over, and focus goes back to the text.
    if (!m_findController->value()) {
        m_field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // While the field has focus the user is working in the text, so the search must not move the
    // selection.
    if (m_field->hasFocus())
        return;
    const auto match = m_findController->currentMatchSelection();
    if (!match)
        return;
    m_delegate->setSelection(*match);
    // A match over several lines is brought into view by its start. One within a line uses its
    // middle column: from 4 to 11 the sum 15 is halved to 7.
    CodeLinePosition target = match->start();
    if (match->isSameLine())
        target = {match->baseIndex, (match->baseOffset + match->extentOffset) / 2,
                  TextAffinity::downstream};
    m_delegate->makePositionCenterIfInvisible(target);
}

// Gives the gutter's notifier the laid out paragraphs together with the line of the selection's
// moving end.
void CodeEditor::onLayout(const QList<CodeLineRenderParagraph>& paragraphs)
{
    m_indicator->setValue(CodeIndicatorValue{paragraphs, m_delegate->selection().extentIndex});
    if (CodeScrollController* scroll = scrollController()) {
        // Sent at every layout, not just the first, so the scroll controller has to accept it
        // repeatedly.
        scroll->notifyFirstLayoutReady();
        scroll->notifyLayoutChanged();
    }
}

void CodeEditor::updateCaretState()
{
    // The floating caret stands in for the real one until it has glided home.
    if (m_floating->isShown())
        m_blink->stopBlink();
    else if (m_field->hasFocus())
        m_blink->startBlink();
    else
        m_blink->stopBlink();
}

// Answers whether the editor claims a key before application shortcuts see it. It only resolves
// the chord; the action runs in keyPress(). A bound chord is claimed even if its action may later
// decline it.
bool CodeEditor::shortcutOverride(QKeyEvent* event)
{
    if (m_shortcuts->resolve(*event) != CodeShortcutHandler::Outcome::unbound)
        return true;
    // Typed characters belong to the editor, not to single-key application shortcuts.
    return !m_readOnly && isTypedText(*event);
}

// Tries the chord table first, then typing. While a composition is running, typed keys are not
// inserted here, because the text comes through the input method and would appear twice.
void CodeEditor::keyPress(QKeyEvent* event)
{
    const CodeShortcutHandler::Outcome outcome = m_shortcuts->handle(*event);
    if (outcome == CodeShortcutHandler::Outcome::consumed) {
        event->accept();
        return;
    }
    // A key the engine does not consume goes on to the text input.
    if (!m_readOnly && !m_delegate->isComposing() && isTypedText(*event)) {
        m_input->typeText(event->text());
        event->accept();
        return;
    }
    if (outcome == CodeShortcutHandler::Outcome::notConsumed) {
        // Bound here: no outer key binding reacts to it.
        event->accept();
        return;
    }
    // An ignored key event goes on to the parent widget, so unbound keys that type nothing remain
    // usable outside the editor.
    event->ignore();
}

void CodeEditor::inputMethod(QInputMethodEvent* event)
{
    m_input->inputMethodEvent(*event);
}

QVariant CodeEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return m_input->inputMethodQuery(query);
}

void CodeEditor::mousePress(QMouseEvent* event)
{
    m_gestures->mousePress(*event);
}

void CodeEditor::mouseMove(QMouseEvent* event)
{
    m_gestures->mouseMove(*event);
}

void CodeEditor::mouseRelease(QMouseEvent* event)
{
    m_gestures->mouseRelease(*event);
}

void CodeEditor::touch(QTouchEvent* event)
{
    m_gestures->touch(*event);
}

// The caret state is read from the field's hasFocus(), not from the argument, so this must be
// called after the focus has changed.
void CodeEditor::focusChanged(bool focused)
{
    m_input->onFocusChanged(focused);
    updateCaretState();
}

} // namespace mirt::engine
