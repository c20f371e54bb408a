/*
 * Opens a list of rows beside a field, keeps it in place while the field moves, and hands the row
 * taken to the coroutine waiting for it. showRows() builds the panel inside the layer found by
 * hostFor(), has track() place it, then waits on a ModalCompletion that close() or the destructor
 * finishes. Event filters drive the rest: presses and keys lead to close() or a focus move,
 * geometry changes to track() and place(). Open lists share a registry, newest last, and a counter
 * telling that a closing event is still being delivered. m_answered lets only the first answer
 * count.
 */
#include "ui_kit/app_anchored_dropdown_overlay.h"

#include "platform/deferred.h"
#include "platform/logging.h"
#include "ui_kit/anchored_dropdown_list_item.h"
#include "ui_kit/anchored_dropdown_menu_scroll_behavior.h"
#include "ui_kit/anchored_overlay_panel_chrome.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_escape_state.h"
#include "ui_kit/modal_keyboard_avoidance.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/overlay_portal_scope.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace mirt::ui_kit {

namespace {

MIRT_LOGGING_CATEGORY(lcDropdown, "mirt.ui_kit.AppAnchoredDropdownOverlay")

// Open lists, oldest first.
QList<AppAnchoredDropdownOverlay*>& registry()
{
    static QList<AppAnchoredDropdownOverlay*> lists;
    return lists;
}

// Closings whose event is still being delivered. A count and not a flag, since several lists may
// close in one turn: two closings make it 2, and each takes back its own 1 later.
int& suppressions()
{
    static int count = 0;
    return count;
}

void registerEscapeHooks()
{
    // The initializer of a function-local static runs once, so the first list to be opened
    // installs the hooks and later calls do nothing.
    static const bool registered = [] {
        ModalEscapeState::setDropdownHooks({&AppAnchoredDropdownOverlay::hasAnyOpen,
                                            &AppAnchoredDropdownOverlay::dismissAnyOpen,
                                            &AppAnchoredDropdownOverlay::pendingParentEscapeSuppressions});
        return true;
    }();
    (void)registered;
}

bool canTakeFocus(const QWidget* w)
{
    // setFocus() does not look at the focus policy, so a field set to Qt::NoFocus has to be ruled
    // out here.
    return w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
}

// Gives the focus back to the field; tries again in a later turn while something else keeps
// taking it (a closing panel hands focus on as it hides).
void restoreAnchorFocus(const QPointer<QWidget>& node, int attempts)
{
    // Checked again on each try, because the field may have been deleted, disabled or hidden
    // between two turns.
    if (!node || !canTakeFocus(node))
        return;
    node->setFocus(Qt::OtherFocusReason);
    // `attempts` counts this try too: with 3, the focus is set now and at most twice more in later
    // turns.
    if (attempts > 1 && QApplication::focusWidget() != node) {
        platform::defer(node, [node, attempts] { restoreAnchorFocus(node, attempts - 1); });
    }
}

bool isPress(QEvent::Type type)
{
    // Qt reports the second press of a double click as MouseButtonDblClick, so it must count as a
    // press as well. Every type listed here arrives as a QPointerEvent, which the cast in
    // isPressOutside() relies on.
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::TouchBegin || type == QEvent::TabletPress;
}

bool isInside(const QWidget* container, const QWidget* w)
{
    return container != nullptr && w != nullptr && (container == w || container->isAncestorOf(w));
}

} // namespace

QCoro::Task<std::optional<int>>
AppAnchoredDropdownOverlay::showRows(QWidget* anchor, QWidget* anchorFocus, QList<Row> rows,
                                     bool openedByKeyboard, int autofocusIndex,
                                     DesktopUiTokens tokens)
{
    registerEscapeHooks();
    // Without rows, a field or a layer with a real size there is nothing to place; these cases
    // answer "no pick" before anything is created. The clamp further down also needs at least one
    // row.
    if (rows.isEmpty() || anchor == nullptr)
        co_return std::nullopt;
    QWidget* host = hostFor(anchor);
    if (host == nullptr || host->width() <= 0 || host->height() <= 0 || anchor->width() <= 0 ||
        anchor->height() <= 0)
        co_return std::nullopt;

    // Owned by this coroutine; the list holds it only through a QPointer and tests that before
    // finishing it.
    auto completion = std::make_unique<ModalCompletion>();
    try {
        auto* list = new AppAnchoredDropdownOverlay(host, anchor, anchorFocus, rows,
                                                    openedByKeyboard, tokens, completion.get());
        // The first placement, which also shows the panel. If the field is out of sight, track()
        // closes the list right here; the panel is then only marked for deleteLater(), so `list`
        // can still be read on the next line.
        list->track();
        if (openedByKeyboard && !list->m_answered)
            list->focusRow(std::clamp(autofocusIndex, 0, int(rows.size()) - 1));
    } catch (...) {
        qCCritical(lcDropdown).noquote() << "Opening the dropdown failed:"
                                         << platform::Logging::describe(std::current_exception());
        co_return std::nullopt;
    }
    const QVariant picked = co_await completion->wait();
    // Validity tells "no pick" from row 0, as toInt() would give 0 for both.
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toInt();
}

AppAnchoredDropdownOverlay::AppAnchoredDropdownOverlay(QWidget* host, QWidget* anchor,
                                                       QWidget* anchorFocus,
                                                       const QList<Row>& rows,
                                                       bool openedByKeyboard,
                                                       const DesktopUiTokens& tokens,
                                                       ModalCompletion* completion)
    : m_host(host), m_anchor(anchor), m_anchorFocus(anchorFocus), m_completion(completion),
      m_tokens(tokens)
{
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("AnchoredDropdownList"));
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowSpacing);
    for (int i = 0; i < rows.size(); ++i) {
        // `i` is captured by value, so each row answers with its own index in `rows`.
        auto* row = AnchoredDropdownListItem::compactFormMenuLabelOnly(
            anchor, rows[i].selected, [this, i] { close(i); }, rows[i].label);
        // A list opened with the mouse leaves the focus on the field, so its rows must refuse
        // focus even when clicked.
        row->setFocusPolicy(openedByKeyboard ? Qt::StrongFocus : Qt::NoFocus);
        row->installEventFilter(this);
        column->addWidget(row);
        m_rows << row;
    }

    m_scrollArea = new QScrollArea;
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(m_list);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns autoFillBackground on for the widget it is given.
    m_list->setAutoFillBackground(false);
    AnchoredDropdownMenuScrollBehavior::apply(m_scrollArea, /*scrollbars=*/false);

    auto* padded = new QWidget;
    auto* paddedColumn = new QVBoxLayout(padded);
    const QMarginsF p = m_tokens.dropdownPanelPadding;
    paddedColumn->setContentsMargins(int(std::lround(p.left())), int(std::lround(p.top())),
                                     int(std::lround(p.right())), int(std::lround(p.bottom())));
    paddedColumn->addWidget(m_scrollArea);

    m_panel = AnchoredOverlayPanelChrome::wrap(padded);
    m_panel->setParent(host);
    // The layer owns the panel and the panel owns this object, so deleting either of them also
    // deletes the list and runs its destructor.
    setParent(m_panel);

    registry().append(this);
    // Filtering the whole application is what lets the list notice presses on widgets it has no
    // other link to.
    qApp->installEventFilter(this);
    watchAnchorChain();
    // The chain of watched widgets stops short of the layer, so the layer needs a filter of its
    // own.
    host->installEventFilter(this);
    // By the time the deferred track() runs, m_anchor is null, so no visible rectangle is found
    // and the list closes.
    connect(anchor, &QObject::destroyed, this, [this] { scheduleTrack(); });
    // An on-screen keyboard changes the room below the field without moving anything.
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
            [this] {
                // Forgetting the size makes the "nothing changed" test in track() fail, so the
                // panel is placed again although neither field nor layer moved.
                m_lastHostSize = QSize();
                scheduleTrack();
            });
}

AppAnchoredDropdownOverlay::~AppAnchoredDropdownOverlay()
{
    registry().removeAll(this);
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    // Reached unanswered when the layer is destroyed with the list still open. Finishing here
    // keeps showRows() from waiting for an answer that can no longer come.
    if (!m_answered && m_completion) {
        m_answered = true;
        m_completion->finish();
    }
}

QWidget* AppAnchoredDropdownOverlay::hostFor(const QWidget* anchor)
{
    if (anchor == nullptr)
        return nullptr;
    // The search starts at the parent, so the field itself is not taken as its own layer. The
    // innermost match wins: a scope inside a window is chosen before the window.
    for (QWidget* w = anchor->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<ModalOverlay*>(w) != nullptr || OverlayPortalScope::isScope(w) ||
            w->isWindow())
            return w;
    }
    return nullptr;
}

bool AppAnchoredDropdownOverlay::dismissAnyOpen()
{
    if (registry().isEmpty())
        return false;
    registry().last()->close();
    return true;
}

bool AppAnchoredDropdownOverlay::hasAnyOpen()
{
    return !registry().isEmpty();
}

int AppAnchoredDropdownOverlay::pendingParentEscapeSuppressions()
{
    return suppressions();
}

QList<AppAnchoredDropdownOverlay*> AppAnchoredDropdownOverlay::openLists()
{
    // Returns a copy, so a caller can close lists while walking through the result.
    return registry();
}

QWidget* AppAnchoredDropdownOverlay::panel() const
{
    return m_panel;
}

void AppAnchoredDropdownOverlay::close(std::optional<int> pick)
{
    if (m_answered)
        return;
    // Set before the steps below, because moving focus and hiding the panel cause events that may
    // lead back into this object.
    m_answered = true;
    m_trackScheduled = false;
    // The event that closed the list is still being delivered: the modal under it must not
    // take the same Escape or press as its own.
    ++suppressions();
    // Bound to the application and not to this list, which is about to be deleted while the count
    // must still come down.
    platform::defer(qApp, [] { suppressions() = std::max(0, suppressions() - 1); });

    registry().removeAll(this);
    qApp->removeEventFilter(this);
    // A local copy, so that the last line needs no member after finish() has let the waiting
    // caller go on.
    const QPointer<QWidget> focusTarget = m_anchorFocus;
    // Taken back before hiding, since Qt passes the focus on to another widget when the one
    // holding it is hidden. The call at the end repeats this in case hiding or the answer moved
    // the focus.
    restoreAnchorFocus(focusTarget, kFocusRestoreAttempts);
    m_panel->hide();
    m_panel->deleteLater();
    if (m_completion)
        m_completion->finish(pick ? QVariant(*pick) : QVariant());
    restoreAnchorFocus(focusTarget, kFocusRestoreAttempts);
}

void AppAnchoredDropdownOverlay::watchAnchorChain()
{
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    // A widget gets no Move event when one of its ancestors moves, so every widget between the
    // field and the layer has to be watched.
    for (QWidget* w = m_anchor; w != nullptr && w != m_host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched << w;
    }
}

std::optional<QRect> AppAnchoredDropdownOverlay::visibleAnchorRect() const
{
    // mapTo() needs the layer to be an ancestor of the field, so a field moved to another part of
    // the window counts as gone.
    if (!m_anchor || !m_host || !m_host->isVisible() || !m_host->isAncestorOf(m_anchor) ||
        !m_anchor->isVisibleTo(m_host))
        return std::nullopt;
    const QRect rect(m_anchor->mapTo(m_host.data(), QPoint(0, 0)), m_anchor->size());
    if (rect.width() <= 0 || rect.height() <= 0 || !rect.intersects(m_host->rect()))
        return std::nullopt;
    // A field scrolled out of its scroll area is out of sight even inside the layer.
    QRect visible = rect;
    for (QWidget* w = m_anchor->parentWidget(); w != nullptr && w != m_host;
         w = w->parentWidget()) {
        visible &= QRect(w->mapTo(m_host.data(), QPoint(0, 0)), w->size());
        if (visible.isEmpty())
            return std::nullopt;
    }
    // The whole rectangle, not the visible part, so the panel keeps lining up with the full field.
    // A field at y 180, 40 high, in a scroll area ending at 200 shows only 20 pixels but is still
    // returned 40 high.
    return rect;
}

void AppAnchoredDropdownOverlay::track()
{
    m_trackScheduled = false;
    if (m_answered)
        return;
    const std::optional<QRect> rect = visibleAnchorRect();
    if (!rect) {
        close();
        return;
    }
    // The visibility test lets the first call through to place(), which is what shows the panel.
    if (*rect == m_lastAnchorRect && m_host->size() == m_lastHostSize && m_panel->isVisible())
        return;
    m_lastAnchorRect = *rect;
    m_lastHostSize = m_host->size();
    place(*rect);
}

void AppAnchoredDropdownOverlay::scheduleTrack()
{
    if (m_trackScheduled || m_answered)
        return;
    m_trackScheduled = true;
    platform::defer(this, [this] {
        // A direct track() or a close() in the meantime clears the flag, and this pending call
        // then has nothing left to do.
        if (m_trackScheduled)
            track();
    });
}

void AppAnchoredDropdownOverlay::place(const QRect& anchorRect)
{
    double inset = 0;
    if (const auto* modal = qobject_cast<const ModalOverlay*>(m_host.data())) {
        inset = modal->bottomInset();
    } else {
        // The keyboard covers the bottom of the window; only what reaches into the layer counts.
        const QWidget* window = m_host->window();
        const int hostBottom = m_host->mapTo(window, QPoint(0, m_host->height())).y();
        // In a window 800 high with the layer ending at 700, a keyboard of 300 covers 300 - 100 =
        // 200 of the layer. A layer ending above the keyboard gives a negative number, raised to
        // 0.
        inset = std::max(0.0, ModalKeyboardAvoidance::keyboardInset(window) -
                                  (window->height() - hostBottom));
    }
    const QSizeF visible(m_host->width(), std::max(0.0, m_host->height() - inset));
    m_placement = AnchoredDropdownLayout::inlineFormMenuLayout(QRectF(anchorRect), visible);

    const QMarginsF p = m_tokens.dropdownPanelPadding;
    // The full height of all rows plus padding. It is taken from the rows' layout because a scroll
    // area limits its own size hint.
    const double content = p.top() + p.bottom() + m_list->layout()->sizeHint().height();
    const QRectF box =
        AnchoredDropdownLayout::panelRect(QRectF(anchorRect), m_placement, content, m_host->width());
    m_panel->setGeometry(QRect(int(std::lround(box.left())), int(std::lround(box.top())),
                               int(std::lround(box.width())), int(std::lround(box.height()))));
    // Shown only once the geometry is set, so the panel does not appear in a wrong place first.
    // Later moves leave the stacking order alone.
    if (!m_panel->isVisible()) {
        m_panel->show();
        m_panel->raise();
    }
}

bool AppAnchoredDropdownOverlay::isPressOutside(QObject* receiver, QEvent* event) const
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    // The application filter also sees the press as it is delivered to the QWindow, before the
    // widget under it is known; only the delivery to a widget decides.
    if (widget == nullptr)
        return false;
    // A press in any open list counts as inside, so using one list does not close another.
    for (const AppAnchoredDropdownOverlay* list : std::as_const(registry())) {
        if (isInside(list->m_panel, widget))
            return false;
    }
    auto* pointer = static_cast<QPointerEvent*>(event);
    if (pointer->pointCount() == 0)
        return false;
    const QPoint global = pointer->point(0).globalPosition().toPoint();
    // A press on the field itself is the field's own tap to handle.
    if (m_anchor && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).contains(global))
        return false;
    return true;
}

void AppAnchoredDropdownOverlay::focusRow(int index)
{
    // Also turns away -1, the result of a failed lookup.
    if (index < 0 || index >= m_rows.size())
        return;
    AnchoredDropdownListItem* row = m_rows[index];
    row->setFocus(Qt::OtherFocusReason);
    m_scrollArea->ensureWidgetVisible(row, 0, 0);
}

bool AppAnchoredDropdownOverlay::handleRowKey(AnchoredDropdownListItem* row, QKeyEvent* event)
{
    const int index = int(m_rows.indexOf(row));
    const int last = int(m_rows.size()) - 1;
    // Keys from the number pad carry KeypadModifier, which must not make Escape look like a key
    // combination. Shift+Escape still does, and is left to others.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (mods != Qt::NoModifier)
            return false;
        close();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        // Stops at the ends instead of wrapping: with three rows, Down or Tab on row 2 stays on
        // row 2. The key is consumed even then, so Tab cannot carry the focus out of the list.
        focusRow(std::min(last, index + 1));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        focusRow(std::max(0, index - 1));
        return true;
    case Qt::Key_Home:
        focusRow(0);
        return true;
    case Qt::Key_End:
        focusRow(last);
        return true;
    default:
        return false;
    }
}

bool AppAnchoredDropdownOverlay::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (isPress(type)) {
        // One press can pass here several times, for the application and again for watched
        // widgets; m_answered keeps it from closing twice.
        if (!m_answered && isPressOutside(watched, event))
            close();
        return false; // the press goes on to whatever lies below
    }
    if (type == QEvent::KeyPress) {
        // The application filter sees the rows of every open list, so a key is handled only if the
        // row belongs to this one.
        if (auto* row = qobject_cast<AnchoredDropdownListItem*>(watched);
            row != nullptr && m_rows.contains(row))
            return handleRowKey(row, static_cast<QKeyEvent*>(event));
        return false;
    }
    if (m_answered)
        return false;
    const bool onChain = watched == m_host.data() ||
                         std::any_of(m_watched.begin(), m_watched.end(),
                                     [watched](const QPointer<QWidget>& w) { return w == watched; });
    if (!onChain)
        return false;
    switch (type) {
    // The widgets between field and layer are different now, so the filters are set anew. If the
    // field has left the layer, the scheduled track() closes the list.
    case QEvent::ParentChange:
        watchAnchorChain();
        scheduleTrack();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // Follow at once so the panel never lags its field by a frame; leaving the screen is
        // decided once the event has settled (a layout may pass through odd states).
        if (visibleAnchorRect())
            track();
        else
            scheduleTrack();
        break;
    default:
        break;
    }
    return false;
}

} // namespace mirt::ui_kit
