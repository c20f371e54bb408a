/*
 * Keeps one note's text controller, its scroll controller and an attached code field in step with
 * the surrounding tools and services. Text notifications go through two listeners to the tools and
 * the content callbacks, which reloadContent bypasses by taking both listeners off. Scroll bar
 * changes pass from handleScrollOffset into a recorded offset and top-line anchor, then through
 * restarted timers and a post-frame callback to the editor state and preview sync. Text handling
 * works from construction, while scrolling, focus requests and readiness checks need attach to
 * supply a field and a frame scheduler. Deferred callbacks hold a weak reference to m_alive and do
 * nothing once the model is gone.
 */
#include "editor/note_editor_content_editing_model.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "editor/code_line_editing_controller_adapter.h"
#include "editor/code_line_offset_utils.h"
#include "editor/editor_state_notifier.h"
#include "editor/preview_sync/editor_viewport_sync_notifier.h"
#include "editor/note_editor_tools.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_indicator_notifier.h"
#include "platform/clock.h"
#include "platform/frame_scheduler.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QScrollBar>

namespace mirt::editor {

namespace {

// Climbs the parent chain starting at the widget itself, so a widget counts as within itself. A
// null widget gives false.
bool isWithin(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

} // namespace

// Without a core the controller gets no tag or heading callbacks, so onAncestorTags and onHeadings
// never run from it. The listeners go on last, once the text baseline they compare against is set.
NoteEditorContentEditingModel::NoteEditorContentEditingModel(Services services,
                                                             const QString& initialContent,
                                                             QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_codeScroll(std::make_unique<engine::CodeScrollController>())
{
    // What ends the callbacks is the shared flag's destruction, since lock() looks at whether it
    // exists and not at its value. The destructor's own run is covered by m_disposed instead.
    const std::weak_ptr<bool> alive = m_alive;
    if (m_services.core != nullptr) {
        m_controller = std::make_unique<VeskoCodeEditingController>(
            initialContent, *m_services.core,
            [this, alive](const QList<core_bridge::AstTag>& tags) {
                if (alive.lock())
                    onAncestorTags(tags);
            },
            [this, alive](const QList<MarkdownHeading>& headings) {
                if (alive.lock())
                    onHeadings(headings);
            });
    } else {
        m_controller = std::make_unique<VeskoCodeEditingController>(initialContent);
    }
    m_adapter = std::make_unique<CodeLineEditingControllerAdapter>(*m_controller);
    // Read back from the controller and not from initialContent, so later comparisons use the text
    // in the form the controller holds it.
    m_lastText = m_controller->text();
    m_isContentEmpty = m_lastText.isEmpty();

    m_valueListener = engine::makeListener([this] { onContentValueChanged(); });
    m_textListener = engine::makeListener([this] { onContentTextChanged(); });
    m_controller->addListener(m_valueListener);
    m_controller->addListener(m_textListener);
    m_listening = true;

    // The signal covers the whole application, and `now` is null when no widget has the focus.
    // Focus on a child of the field counts as focus on the field.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_field)
            onFocusChanged(now != nullptr && isWithin(now, m_field));
    });
}

// m_disposed is set first so that a scroll report arriving during teardown returns at once.
// Connections, listeners, event filters and timers go before the two controllers are disposed, so
// none of them can reach a disposed controller.
NoteEditorContentEditingModel::~NoteEditorContentEditingModel()
{
    m_disposed = true;
    *m_alive = false;
    m_readinessListener = nullptr;
    for (const auto& connection : std::as_const(m_fieldConnections))
        disconnect(connection);
    if (m_listening) {
        m_controller->removeListener(m_valueListener);
        m_controller->removeListener(m_textListener);
    }
    if (m_field) {
        m_field->removeEventFilter(this);
        m_field->viewport()->removeEventFilter(this);
    }
    m_focusLossTimer.reset();
    m_viewportTopDebounce.reset();
    m_scrollIdleTimer.reset();
    m_codeScroll->dispose();
    m_controller->dispose();
}

// Undoes the previous attachment before making the new one, so attaching again, even to the same
// field, doesn't double the connections. A null field only detaches, though the scheduler is still
// replaced.
void NoteEditorContentEditingModel::attach(engine::CodeField* field,
                                           platform::FrameScheduler* frames)
{
    for (const auto& connection : std::as_const(m_fieldConnections))
        disconnect(connection);
    m_fieldConnections.clear();
    if (m_field) {
        m_field->removeEventFilter(this);
        m_field->viewport()->removeEventFilter(this);
    }
    m_field = field;
    m_frames = frames;
    if (field == nullptr)
        return;
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
    QScrollBar* bar = field->verticalScrollBar();
    m_fieldConnections << connect(bar, &QScrollBar::valueChanged, this,
                                  [this](int value) { handleScrollOffset(value); });
    m_fieldConnections << connect(bar, &QScrollBar::sliderPressed, this,
                                  [this] { m_dragging = true; });
    // A drag holds back the idle report. Passing the final position on once more after clearing
    // the flag restarts the idle timer, so the report follows the release.
    m_fieldConnections << connect(bar, &QScrollBar::sliderReleased, this, [this] {
        m_dragging = false;
        handleScrollOffset(m_field ? m_field->verticalScrollBar()->value() : 0);
    });
    // The field may already hold the focus, in which case no focusChanged signal would come to
    // announce it.
    reportFocused(field->hasFocus());
    // The first scroll report once the field has laid out.
    if (m_frames) {
        const std::weak_ptr<bool> alive = m_alive;
        m_frames->addPostFrameCallback([this, alive] {
            if (!alive.lock() || !mounted())
                return;
            if (m_field)
                handleScrollOffset(m_field->verticalScrollBar()->value());
            checkScrollReadiness();
        });
    }
}

// Only observes: the base class result is returned, so the field still receives its events. Keys
// and input method text are watched on the field, mouse presses on its viewport.
bool NoteEditorContentEditingModel::eventFilter(QObject* watched, QEvent* event)
{
    if (m_field && watched == m_field) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
            checkScrollReadiness();
            break;
        // A field laid out behind another page (a note page's progress ring) is ready only
        // once it shows: the look for the first layout starts over.
        case QEvent::Show:
            watchScrollReadiness();
            break;
        case QEvent::KeyPress:
            m_userActedSinceLoad = true;
            break;
        case QEvent::InputMethod:
            // While a composition is still open the commit string is empty and nothing has been
            // entered yet, so it doesn't count as a user action.
            if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
                m_userActedSinceLoad = true;
            break;
        default:
            break;
        }
    } else if (m_field && watched == m_field->viewport() &&
               event->type() == QEvent::MouseButtonPress) {
        m_userActedSinceLoad = true;
    }
    return QObject::eventFilter(watched, event);
}

void NoteEditorContentEditingModel::onContentValueChanged()
{
    m_services.tools.onValueChanged(m_controller->text(), m_adapter->selection());
}

// Notifications that leave the text as it was stop at the comparison. Going from "" to "a" reports
// the emptiness change and then the content, while "a" to "ab" reports only the content.
void NoteEditorContentEditingModel::onContentTextChanged()
{
    const QString text = m_controller->text();
    if (text == m_lastText)
        return;
    const bool empty = text.isEmpty();
    if (empty != m_isContentEmpty) {
        m_isContentEmpty = empty;
        if (m_services.onEmptinessChanged)
            m_services.onEmptinessChanged();
    }
    // Updated before the callback, so a nested notification with the same text returns early
    // instead of reporting twice.
    m_lastText = text;
    if (m_services.onContentChanged)
        m_services.onContentChanged(text);
    m_services.tools.refreshSessionFromText(text);
}

// Replaces the text without reporting it as an edit: with both listeners off, neither
// onContentChanged nor onEmptinessChanged runs. The baseline and the tools' session are therefore
// brought up to date by hand. onContentReloaded comes last, when listening is on again, so a
// change made inside it is reported as usual.
void NoteEditorContentEditingModel::reloadContent(const QString& text)
{
    m_controller->removeListener(m_valueListener);
    m_controller->removeListener(m_textListener);
    m_listening = false;
    m_controller->setText(text);
    m_userActedSinceLoad = false;
    m_lastText = m_controller->text();
    m_isContentEmpty = m_lastText.isEmpty();
    m_services.tools.refreshSessionFromText(m_lastText);
    m_controller->addListener(m_textListener);
    m_controller->addListener(m_valueListener);
    m_listening = true;
    if (onContentReloaded)
        onContentReloaded(m_lastText);
}

void NoteEditorContentEditingModel::resetUndoHistoryBaseline()
{
    m_controller->reset();
}

void NoteEditorContentEditingModel::requestEditorFocus()
{
    // A hidden field takes the focus once it is shown.
    if (m_field && m_field->isEnabled())
        m_field->setFocus(Qt::OtherFocusReason);
}

// Waits for two frames, one callback scheduling the next. The scheduler is tested again in the
// first callback because attach may have replaced it with null meanwhile.
void NoteEditorContentEditingModel::scheduleNewNoteFocusRequest()
{
    if (!m_frames)
        return;
    const std::weak_ptr<bool> alive = m_alive;
    m_frames->addPostFrameCallback([this, alive] {
        if (!alive.lock() || !mounted() || !m_frames)
            return;
        m_frames->addPostFrameCallback([this, alive] {
            if (alive.lock() && mounted())
                requestEditorFocus();
        });
    });
}

// A gain is reported at once and drops a waiting loss. A loss is reported only after
// kFocusLossDelay, and another loss within that time starts the delay afresh.
void NoteEditorContentEditingModel::onFocusChanged(bool focused)
{
    if (focused) {
        m_focusLossTimer.reset();
        reportFocused(true);
        return;
    }
    // A focus that comes back within the delay is never reported as lost.
    const std::weak_ptr<bool> alive = m_alive;
    m_focusLossTimer = m_services.clock.startSingleShot(kFocusLossDelay, [this, alive] {
        if (!alive.lock())
            return;
        m_focusLossTimer.reset();
        // Looks at the real focus again when the delay ends, so a loss is reported only if the
        // focus is still outside the field.
        if (mounted() && !(m_field && isWithin(QApplication::focusWidget(), m_field)))
            reportFocused(false);
    });
}

void NoteEditorContentEditingModel::reportFocused(bool focused)
{
    if (onFocusReported)
        onFocusReported(focused);
    if (m_services.focusScope) {
        if (auto* scope = m_services.focusScope())
            scope->setEditorFocused(focused);
    }
}

// No value means no field, which callers can tell apart from an offset of 0 at the top.
std::optional<double> NoteEditorContentEditingModel::scrollOffset() const
{
    if (!m_field)
        return std::nullopt;
    return double(m_field->verticalScrollBar()->value());
}

double NoteEditorContentEditingModel::maxScrollExtent() const
{
    return m_field ? double(m_field->verticalScrollBar()->maximum()) : 0.0;
}

void NoteEditorContentEditingModel::handleScrollOffset(double offset)
{
    if (m_disposed)
        return;
    // A near-zero offset never replaces a recorded one: a rebuild that briefly reports the top
    // must not lose where the user was.
    if (offset > kAnchorMinOffset || m_lastScrollOffset < kAnchorMinOffset) {
        m_lastScrollOffset = offset;
        captureTopLineAnchor();
    }
    const std::weak_ptr<bool> alive = m_alive;
    // Assigning a new timer replaces the waiting one, so in a burst of scroll reports only the
    // last leads to onScrollStopped. The debounce timer below works the same way.
    m_scrollIdleTimer = m_services.clock.startSingleShot(kScrollIdleDelay, [this, alive] {
        if (alive.lock())
            onScrollStopped();
    });
    if (schedulePreviewSync)
        schedulePreviewSync();
    if (reapplyPendingScrollRestore)
        reapplyPendingScrollRestore();
    m_viewportTopDebounce = m_services.clock.startSingleShot(kViewportTopDebounce, [this, alive] {
        if (!alive.lock())
            return;
        m_viewportTopDebounce.reset();
        schedulePublishViewportTopAfterFrame();
    });
}

// While the slider is held this re-arms itself, one idle delay at a time. Without a field or an
// editor state it neither publishes nor calls onScrollIdle.
void NoteEditorContentEditingModel::onScrollStopped()
{
    m_scrollIdleTimer.reset();
    if (m_dragging) {
        // Still held: look again once the pointer has had time to move.
        const std::weak_ptr<bool> alive = m_alive;
        m_scrollIdleTimer = m_services.clock.startSingleShot(kScrollIdleDelay, [this, alive] {
            if (alive.lock())
                onScrollStopped();
        });
        return;
    }
    if (!m_field || !mounted() || !m_services.editorState || m_services.editorState() == nullptr)
        return;
    schedulePublishViewportTopAfterFrame();
    if (onScrollIdle)
        onScrollIdle();
}

// When no visible line is known the previous anchor stays whole, so line and pixel offset always
// belong to the same capture.
void NoteEditorContentEditingModel::captureTopLineAnchor()
{
    const std::optional<int> line = m_codeScroll->firstVisibleLineIndex();
    if (!line)
        return;
    m_lastTopLineIndex = *line;
    m_lastTopLinePixelOffset = m_codeScroll->firstVisibleLinePixelOffset().value_or(0.0);
}

// Reads the scroll bar directly under the same rule as handleScrollOffset, but starts no timers
// and calls no sync or restore.
void NoteEditorContentEditingModel::captureScrollOffsetForPersistence()
{
    const std::optional<double> offset = scrollOffset();
    if (!offset)
        return;
    if (*offset > kAnchorMinOffset || m_lastScrollOffset < kAnchorMinOffset) {
        m_lastScrollOffset = *offset;
        captureTopLineAnchor();
    }
}

void NoteEditorContentEditingModel::overrideTopLineAnchor(int lineIndex, double pixelOffset)
{
    m_lastTopLineIndex = std::max(0, lineIndex);
    m_lastTopLinePixelOffset = pixelOffset > 0 ? pixelOffset : 0.0;
}

std::optional<int> NoteEditorContentEditingModel::readViewportTopUtf16Offset() const
{
    if (m_indicator == nullptr || !m_indicator->value() || m_indicator->value()->paragraphs.isEmpty())
        return std::nullopt;
    const int line = m_indicator->value()->paragraphs.front().index;
    const engine::CodeLines& lines = m_controller->codeLines();
    // The indicator's paragraphs can come from an earlier layout than the current lines, so the
    // index is checked before use. Column 0 is passed below, so a partly scrolled line yields its
    // start.
    if (line < 0 || line >= lines.length())
        return std::nullopt;
    return linearOffsetFromLineIndexOffset(lines, line, 0);
}

// Requests made before the frame ends collapse into one publication. The flag is cleared before
// publishing, so a request made from there on gets a frame of its own.
void NoteEditorContentEditingModel::schedulePublishViewportTopAfterFrame()
{
    if (m_viewportTopPublishScheduled || !m_frames)
        return;
    m_viewportTopPublishScheduled = true;
    const std::weak_ptr<bool> alive = m_alive;
    m_frames->addPostFrameCallback([this, alive] {
        if (!alive.lock())
            return;
        m_viewportTopPublishScheduled = false;
        publishViewportTopOffsetNowImpl();
    });
}

// Takes effect after the next frame, not during the call, and shares the single pending
// publication.
void NoteEditorContentEditingModel::publishViewportTopOffsetNow()
{
    schedulePublishViewportTopAfterFrame();
}

// Stops only the waiting debounce; a publication already queued for the frame still happens.
void NoteEditorContentEditingModel::cancelViewportTopOffsetDebounce()
{
    m_viewportTopDebounce.reset();
}

void NoteEditorContentEditingModel::publishViewportTopOffsetNowImpl()
{
    EditorStateNotifier* state = m_services.editorState ? m_services.editorState() : nullptr;
    if (state == nullptr || !mounted())
        return;
    const std::optional<int> top = readViewportTopUtf16Offset();
    if (!top)
        return;
    state->updateViewportTopOffset(*top);
    const double offset = scrollOffset().value_or(0.0);
    const double max = m_field ? maxScrollExtent() : 0.0;
    const bool atTop = offset <= kEdgeTolerance;
    // Text that fits has a maximum of 0 and is never reported as at the bottom, because `max > 0`
    // fails.
    const bool atBottom = max > 0 && offset >= max - kEdgeTolerance;
    if (m_services.viewportSync) {
        if (auto* sync = m_services.viewportSync())
            sync->applyViewportOffset(*top, atTop, atBottom);
    }
}

// Only the presence of an extent is tested, so a laid-out text with nothing to scroll, extent 0,
// is ready as well.
bool NoteEditorContentEditingModel::isScrollLayoutReady() const
{
    return m_field && m_field->layout().maxVerticalScrollExtent().has_value();
}

// There is one slot, so a new listener replaces the old one. It stays registered after being
// called and can run again on later layout requests or shows, so it must tolerate repeated calls.
void NoteEditorContentEditingModel::registerScrollReadinessListener(std::function<void()> listener)
{
    m_readinessListener = std::move(listener);
    watchScrollReadiness();
}

// Refills the count of checks, which gives a field that has just been shown the full number of
// frames again.
void NoteEditorContentEditingModel::watchScrollReadiness()
{
    m_readinessChecksLeft = kMaxReadinessChecks;
    if (!m_frames || !m_readinessListener)
        return;
    const std::weak_ptr<bool> alive = m_alive;
    m_frames->addPostFrameCallback([this, alive] {
        if (alive.lock())
            checkScrollReadiness();
    });
}

void NoteEditorContentEditingModel::checkScrollReadiness()
{
    if (!mounted() || !m_readinessListener)
        return;
    if (isScrollLayoutReady()) {
        m_readinessListener();
        return;
    }
    // Not laid out yet: look again after the next frame, for a bounded number of frames.
    if (!m_frames || m_readinessChecksLeft <= 0)
        return;
    // Chains of checks that run at the same time draw on this one count. With 3 left, a single
    // chain looks after at most three more frames, and later layout requests can still trigger a
    // check.
    --m_readinessChecksLeft;
    const std::weak_ptr<bool> alive = m_alive;
    m_frames->addPostFrameCallback([this, alive] {
        if (alive.lock())
            checkScrollReadiness();
    });
}

// The editor state gets the tags before the toolbar is scheduled. Both the getter and the state it
// returns may be null, and the toolbar is still told.
void NoteEditorContentEditingModel::onAncestorTags(const QList<core_bridge::AstTag>& tags)
{
    if (m_services.editorState) {
        if (auto* state = m_services.editorState())
            state->updateAncestorAstTags(tags);
    }
    if (scheduleToolbarContext)
        scheduleToolbarContext(tags);
}

void NoteEditorContentEditingModel::onHeadings(const QList<MarkdownHeading>& headings)
{
    if (m_services.editorState) {
        if (auto* state = m_services.editorState())
            state->updateHeadingItems(headings);
    }
}

} // namespace mirt::editor
