/*
 * Acts as the widget shell of the code editor: it holds the text, selection and settings, and
 * passes the work to four parts for layout, drawing, input and scrolling. Setters store the new
 * value, then mark the layout stale or just invalidate the renderer. The stale layout is brought
 * up to date by ensureLayout before a paint, in flushFrame, or ahead of pointer, touch and resize
 * events while a caret still waits to be scrolled into view. Key, input-method and touch events go
 * to the input part first and to the scroll area if it declines them.
 */
#include "editor_engine/view/code_field.h"

#include "editor_engine/model/code_editor_key.h"
#include "editor_engine/view/code_field_accessible.h"
#include "editor_engine/view/code_highlighter.h"
#include "platform/frame_scheduler.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace mirt::engine {

CodeField::CodeField(CodeHighlighter* highlighter, QWidget* parent)
    : QAbstractScrollArea(parent), m_highlighter(highlighter),
      m_scheduler(new mirt::platform::FrameScheduler(viewport(), this))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // Without tracking, moves arrive only while a button is held, and updateMouseCursor could not
    // react to plain hovering.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // Touch screens get the touch gestures; accepting the events keeps Qt from also
    // synthesising mouse events from them.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, true);
    // The vertical extent is never below one pixel, so the bar is always there.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Matches the initial word wrap of true; setWordWrap(true) would return early and leave the
    // policy unset.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextStyle(CodeTextStyle{font(), 0, palette().color(QPalette::Text)});
    CodeFieldAccessible::installFactory();
}

CodeField::~CodeField()
{
    // The controller's listener captures the input part, so it is removed while that part and the
    // viewport still exist.
    m_input.setFloatingCursorController(nullptr);
    // The key may have been given to another field since; clearing it then would cut that field
    // off.
    if (m_editorKey && m_editorKey->field() == this)
        m_editorKey->setField(nullptr);
}

void CodeField::setEditorKey(std::shared_ptr<CodeEditorKey> key)
{
    if (m_editorKey && m_editorKey->field() == this)
        m_editorKey->setField(nullptr);
    m_editorKey = std::move(key);
    if (m_editorKey)
        m_editorKey->setField(this);
}

void CodeField::setCodes(const CodeLines& codes)
{
    if (codes == m_codes)
        return;
    // Needs the old and the new lines together, so it must run before m_codes is overwritten.
    m_layout.reconcile(m_codes, codes);
    m_codes = codes;
    m_layout.markTextChanged();
}

void CodeField::setSelection(const CodeLineSelection& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_layout.markTextChanged();
}

void CodeField::setTextStyle(const CodeTextStyle& style)
{
    // A height that is not above zero counts as not yet measured, so even a style equal to the
    // stored one passes the check below and gets measured.
    const double lineHeight = m_layout.preferredLineHeight();
    if (style == m_textStyle && lineHeight > 0)
        return;
    const bool paintOnly = lineHeight > 0 && style.layoutEquals(m_textStyle);
    m_textStyle = style;
    if (paintOnly) {
        // The rows keep their heights, but the lines are styled again: a span provider is
        // handed the text style and may carry its colour into the spans (a theme switch).
        // Lines whose spans come out the same keep their laid-out paragraphs.
        m_layout.markNeedsLayout();
        return;
    }
    m_layout.setPreferredLineHeight(CodeParagraphProvider::measureLineHeight(style));
    // Scroll bars step in whole pixels, so the row height is truncated: 18.6 gives steps of 18.
    verticalScrollBar()->setSingleStep(int(m_layout.preferredLineHeight()));
    horizontalScrollBar()->setSingleStep(int(m_layout.preferredLineHeight()));
    m_layout.markNeedsLayout();
}

void CodeField::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    m_renderer.invalidate();
}

void CodeField::setWordWrap(bool wordWrap)
{
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    setHorizontalScrollBarPolicy(wordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (wordWrap) {
        // Wrapped lines have no sideways scrolling, so an offset left from the unwrapped view
        // would keep the text shifted with no bar to bring it back.
        horizontalScrollBar()->setValue(0);
        m_layout.resetHorizontalExtent();
    }
    m_layout.markNeedsLayout();
}

void CodeField::setPadding(const QMargins& padding)
{
    if (padding == m_padding)
        return;
    // A scrolled page moves by the change in top padding so the same text stays in place: at 100,
    // going from 8 to 20 jumps to 112. At 0 nothing moves, which keeps the new padding in view.
    // The difference needs the old padding, so m_padding is assigned afterwards.
    const int pixels = m_scroller.verticalPixels();
    if (pixels > 0)
        m_scroller.jumpVertical(qMax(0, pixels + padding.top() - m_padding.top()));
    m_padding = padding;
    m_layout.markNeedsLayout();
}

void CodeField::setGutter(QWidget* gutter, int separatorWidth)
{
    m_gutter = gutter;
    m_separatorWidth = separatorWidth;
    if (m_gutter)
        m_gutter->setParent(this);
    updateGutterGeometry();
}

void CodeField::updateGutterGeometry()
{
    // With a gutter 40 wide and a separator of 1 the left margin is 41, and the gutter starts at
    // 41 - 40 - 1 = 0. The viewport's geometry is read only after the margins are set, because
    // they move it.
    const int gutterWidth = m_gutter ? m_gutter->sizeHint().width() : 0;
    setViewportMargins(gutterWidth + (m_gutter ? m_separatorWidth : 0), 0, 0, 0);
    if (m_gutter) {
        const QRect area = viewport()->geometry();
        m_gutter->setGeometry(area.left() - gutterWidth - m_separatorWidth, area.top(), gutterWidth,
                              area.height());
        // Qt hides a widget when it gets a new parent, as setGutter does, so it has to be shown
        // again.
        m_gutter->show();
    }
}

void CodeField::flushFrame()
{
    // The waiting callbacks then run against a current layout.
    m_layout.ensureLayout();
    m_scheduler->flush();
}

std::optional<QPointF>
CodeField::calculateTextPositionScreenOffset(const CodeLinePosition& position, bool bottom)
{
    auto local = m_layout.calculateTextPositionViewportOffset(position);
    if (!local)
        return std::nullopt;
    if (bottom)
        local->ry() += m_layout.preferredLineHeight();
    return viewport()->mapToGlobal(*local);
}

std::optional<QRectF> CodeField::caretRect(const CodeLinePosition& position)
{
    const auto local = m_layout.calculateTextPositionViewportOffset(position);
    if (!local)
        return std::nullopt;
    // Adding the viewport's position turns viewport into widget coordinates: x 10 beside a margin
    // of 41 becomes 51.
    return QRectF(*local + viewport()->pos(), QSizeF(kCursorWidth, m_layout.preferredLineHeight()));
}

int CodeField::chunkIndicatorHitIndex(QPointF global)
{
    const QPointF local = viewport()->mapFromGlobal(global);
    if (!m_layout.isValidPointer(local))
        return -1;
    return m_renderer.foldedIndicatorAt(local);
}

bool CodeField::event(QEvent* event)
{
    if (m_input.paintRequested(event))
        return true;
    // Accepting the override makes Qt deliver the key as a normal key press instead of firing a
    // matching shortcut.
    if (event->type() == QEvent::ShortcutOverride &&
        m_input.shortcutOverride(static_cast<QKeyEvent*>(event)))
        return true;
    const bool handled = QAbstractScrollArea::event(event);
    // The gutter asks for a new width when the digit count of the line count changes.
    if (event->type() == QEvent::LayoutRequest)
        updateGutterGeometry();
    return handled;
}

// Qt sends the viewport's events here first; the base call at the end passes mouse events on to
// mousePressEvent and its siblings, so their positions are in viewport coordinates.
bool CodeField::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        // The caret a key asked into view goes there before the pointer acts on the page.
        if (m_scroller.hasPendingVisible())
            m_layout.ensureLayout();
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_scroller.hasPendingVisible())
            m_layout.ensureLayout();
        if (m_input.touch(event))
            return true;
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Returning false tells Qt that the focus did not move, and the Tab press then goes on to
// keyPressEvent.
bool CodeField::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab belong to the editor's own bindings when it has them.
    if (m_input.eventHandler())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void CodeField::resizeEvent(QResizeEvent* event)
{
    if (m_scroller.hasPendingVisible())
        m_layout.ensureLayout();
    QAbstractScrollArea::resizeEvent(event);
    // The gutter takes its height from the viewport, so it is placed again after each resize.
    updateGutterGeometry();
    m_layout.markNeedsLayout();
}

void CodeField::scrollContentsBy(int, int dy)
{
    // Scroll values changed by a running layout come back through here; marking the layout stale
    // then would disturb the pass in progress.
    if (m_layout.inLayout())
        return;
    // A vertical scroll builds a new window of lines; a horizontal one only moves them.
    if (dy != 0) {
        m_layout.markNeedsLayout();
    } else {
        m_renderer.invalidate();
        // The handle leaders are kept in widget coordinates, so they have to follow the text
        // sideways.
        m_input.updateHandleLeaders();
    }
}

void CodeField::keyPressEvent(QKeyEvent* event)
{
    // The input part takes every key once an event handler is set, bound or not, so the base class
    // sees keys only without one.
    if (!m_input.keyPress(event))
        QAbstractScrollArea::keyPressEvent(event);
}

void CodeField::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_input.inputMethod(event))
        QAbstractScrollArea::inputMethodEvent(event);
}

QVariant CodeField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QVariant answer = m_input.inputMethodQuery(query);
    if (answer.isValid())
        return answer;
    return QAbstractScrollArea::inputMethodQuery(query);
}

void CodeField::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_input.focusChanged(true);
    m_renderer.invalidate();
}

void CodeField::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_input.focusChanged(false);
    m_renderer.invalidate();
}

void CodeField::mousePressEvent(QMouseEvent* event)
{
    m_input.mousePress(event);
}

void CodeField::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The gestures measure double clicks themselves; the second press is a press.
    mousePressEvent(event);
}

void CodeField::mouseMoveEvent(QMouseEvent* event)
{
    updateMouseCursor(event->position());
    m_input.mouseMove(event);
}

void CodeField::mouseReleaseEvent(QMouseEvent* event)
{
    m_input.mouseRelease(event);
}

void CodeField::updateMouseCursor(QPointF local)
{
    // The hit test answers with a line index, so 0 is a real hit and only a negative value means
    // no mark.
    const bool overFold = m_renderer.foldedIndicatorAt(local) >= 0;
    viewport()->setCursor(overFold ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void CodeField::paintEvent(QPaintEvent* event)
{
    // Ends the wait that the input part measures since the first undrawn key. The layout is then
    // settled before the painter opens, so the renderer draws from finished rows.
    m_input.framePainted();
    m_layout.ensureLayout();
    QPainter painter(viewport());
    m_renderer.paint(painter, event->rect());
}

} // namespace mirt::engine
