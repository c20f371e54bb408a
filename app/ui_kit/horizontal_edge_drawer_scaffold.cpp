/*
 * Hosts a body widget and slides a right-hand panel over it, drawn in a layer that belongs to the
 * portal and not to this widget. Calls, pointer drags and horizontal wheel scrolls move one
 * progress value through setProgress(), which places the layer and reports the open state. An
 * application event filter feeds pointer events through sampleOf(), pressStarts() and the tracker;
 * the end of a drag goes to settle(), which animates to open or closed. prepareOpen() or
 * prepareClose() runs before animateTo(), because they save and hand back the keyboard focus.
 */
#include "ui_kit/horizontal_edge_drawer_scaffold.h"

#include "platform/deferred.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/horizontal_edge_drawer_layer.h"
#include "ui_kit/horizontal_edge_drawer_metrics.h"
#include "ui_kit/overlay_portal_scope.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHideEvent>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>
#include <utility>

namespace mirt::ui_kit {

namespace {

using Metrics = HorizontalEdgeDrawerMetrics;

// Each further wheel step restarts this pause; when it runs out, the scroll counts as ended.
constexpr int kOverscrollEndMs = 150;

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve leaves quickly and arrives flat, so the panel slows down into its end position.
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

void hideKeyboard()
{
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->hide();
}

// Controls whose own drags must win over the panel's horizontal drag (selecting text, moving
// a slider).
bool ownsHorizontalDrags(const QWidget* target, const QWidget* panel)
{
    // The press lands on the innermost widget, such as the viewport of a text edit, so the parents
    // up to the panel are checked as well.
    for (const QWidget* w = target; w != nullptr && w != panel; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w))
            return true;
    }
    return false;
}

bool isWithin(const QWidget* ancestor, const QWidget* w)
{
    return ancestor != nullptr && w != nullptr && (ancestor == w || ancestor->isAncestorOf(w));
}

// One pointer sample of a mouse or touch event: where and when, and which phase.
struct PointerSample {
    enum class Phase { press, move, release, cancel, other };
    Phase phase = Phase::other;
    QPointF global;
    qint64 timeMs = 0;
};

// Events that play no part come back as phase other: unrelated types, mouse events without the
// left button and touch events without points. Of several touch points only the first is followed.
PointerSample sampleOf(QEvent* event)
{
    PointerSample s;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (event->type() != QEvent::MouseMove && me->button() != Qt::LeftButton)
            return s;
        // A mouse move names no button of its own, so the buttons held down are looked at instead.
        if (event->type() == QEvent::MouseMove && !(me->buttons() & Qt::LeftButton))
            return s;
        s.phase = event->type() == QEvent::MouseButtonPress ? PointerSample::Phase::press
                  : event->type() == QEvent::MouseMove      ? PointerSample::Phase::move
                                                            : PointerSample::Phase::release;
        s.global = me->globalPosition();
        s.timeMs = qint64(me->timestamp());
        return s;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* te = static_cast<QTouchEvent*>(event);
        if (te->points().isEmpty())
            return s;
        s.phase = event->type() == QEvent::TouchBegin    ? PointerSample::Phase::press
                  : event->type() == QEvent::TouchUpdate ? PointerSample::Phase::move
                                                         : PointerSample::Phase::release;
        s.global = te->points().first().globalPosition();
        s.timeMs = qint64(te->timestamp());
        return s;
    }
    case QEvent::TouchCancel:
        s.phase = PointerSample::Phase::cancel;
        return s;
    default:
        return s;
    }
}

} // namespace

HorizontalEdgeDrawerScaffold::HorizontalEdgeDrawerScaffold(QWidget* body, QWidget* parent)
    : QWidget(parent), m_body(body), m_tracker(Metrics::kDragSlop)
{
    setObjectName(QStringLiteral("HorizontalEdgeDrawerScaffold"));
    if (m_body) {
        // As a child the body is deleted together with the scaffold.
        m_body->setParent(this);
        m_body->setGeometry(rect());
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(easeOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });
    // The last value arrives while the animation still counts as running, and setProgress() stays
    // silent then; the change to stopped is what reports the end.
    connect(m_animation, &QVariantAnimation::stateChanged, this, [this] { reportOpenState(); });
    // Wheels and touchpads give no reliable end of a scroll: a pause stands in for it.
    m_overscrollEnd.setSingleShot(true);
    m_overscrollEnd.setInterval(kOverscrollEndMs);
    connect(&m_overscrollEnd, &QTimer::timeout, this, [this] { endOverscroll(); });
    announceController();
}

HorizontalEdgeDrawerScaffold::~HorizontalEdgeDrawerScaffold()
{
    // Stopping the animation calls reportOpenState(); the flag keeps that from moving the focus
    // during destruction.
    m_resetting = true;
    qApp->removeEventFilter(this);
    m_animation->stop();
    // The layer is a child of the portal and would outlive this widget. Deleting it takes the
    // panel and the drawer along.
    delete m_layer.data();
}

// Takes ownership of the drawer, which becomes a child of the layer's panel, and deletes the one
// before; passing the same widget again does nothing. Swapping one drawer for another keeps the
// progress and the generation. Only going from none to one, or back to none, raises the generation
// and announces a new handle.
void HorizontalEdgeDrawerScaffold::setRightDrawer(QWidget* drawer)
{
    const bool had = m_rightDrawer != nullptr;
    if (m_rightDrawer == drawer)
        return;
    if (had) {
        if (!drawer)
            forceReset();
        delete m_rightDrawer.data();
    }
    m_rightDrawer = drawer;
    if (drawer) {
        ensureLayer();
        drawer->setParent(m_layer->panel());
        drawer->setGeometry(m_layer->panel()->rect());
        drawer->show();
        // Installing a filter that is already there does not double it, so swapping drawers is
        // harmless here.
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        if (m_layer)
            m_layer->hide();
    }
    if (had != (drawer != nullptr)) {
        ++m_generation;
        announceController();
    }
}

HorizontalEdgeDrawerController HorizontalEdgeDrawerScaffold::controller() const
{
    return HorizontalEdgeDrawerController(const_cast<HorizontalEdgeDrawerScaffold*>(this),
                                          m_generation);
}

bool HorizontalEdgeDrawerScaffold::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void HorizontalEdgeDrawerScaffold::announceController()
{
    const int generation = m_generation;
    // The deferred signal leaves an owner time to connect after construction. If a drawer is set
    // before the call runs, the number captured here is outdated, and only the handle with the
    // newer one is announced.
    platform::defer(this, [this, generation] {
        if (generation == m_generation)
            emit controllerCreated(controller());
    });
}

// The area the layer covers: the scope found from the parent, else the whole window. It is looked
// up on each call because reparenting can change it, and the panel and drag widths follow its
// width rather than this widget's.
QWidget* HorizontalEdgeDrawerScaffold::portal() const
{
    if (QWidget* scope = OverlayPortalScope::of(parentWidget()))
        return scope;
    return const_cast<QWidget*>(static_cast<const QWidget*>(window()));
}

double HorizontalEdgeDrawerScaffold::panelWidth() const
{
    // A portal 360 wide gives a panel of 288; at 400 the factor would give 320, so the limit of
    // 304 applies.
    return Metrics::panelWidth(portal()->width());
}

double HorizontalEdgeDrawerScaffold::dragReferenceWidth() const
{
    // At a portal width of 360 this is 270 against a panel of 288, so the panel moves slightly
    // faster than the pointer.
    return Metrics::dragReferenceWidth(portal()->width());
}

void HorizontalEdgeDrawerScaffold::ensureLayer()
{
    QWidget* scope = portal();
    if (!m_layer) {
        m_layer = new HorizontalEdgeDrawerLayer(scope);
    } else if (m_layer->parentWidget() != scope && scope != this) {
        // Changing the parent hides the layer; syncLayer() shows it again if the panel is out.
        m_layer->setParent(scope);
    }
    // Resizes of the portal change the panel's width and position, and eventFilter() learns of
    // them here.
    scope->installEventFilter(this);
}

void HorizontalEdgeDrawerScaffold::syncLayer()
{
    if (!m_rightDrawer)
        return;
    ensureLayer();
    QWidget* scope = m_layer->parentWidget();
    if (m_layer->geometry() != scope->rect())
        m_layer->setGeometry(scope->rect());
    const AppTheme theme = AppThemeNotifier::of(this);
    QColor scrim(0, 0, 0);
    scrim.setAlphaF(float(Metrics::kScrimOpacity));
    m_layer->setColors(scrim, theme.scheme.surfaceContainerLow, theme.scheme.shadow);
    m_layer->setProgress(m_progress, panelWidth());
    // Follows setProgress(), which gives the panel the size that the drawer copies.
    m_rightDrawer->setGeometry(m_layer->panel()->rect());
    const bool visible = m_progress > 0;
    if (visible && !m_layer->isVisible()) {
        m_layer->show();
        // Raised each time it appears, so it covers siblings added to the portal in the meantime.
        m_layer->raise();
    } else if (!visible && m_layer->isVisible()) {
        m_layer->hide();
    }
}

void HorizontalEdgeDrawerScaffold::setProgress(double progress)
{
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress)
        return;
    m_progress = progress;
    // During a reset or destruction the layer is left as it is.
    if (!m_resetting)
        syncLayer();
    // A drag moves the progress with the animation at rest, so it reports here; an animated move
    // reports when the animation stops.
    if (m_animation->state() != QAbstractAnimation::Running)
        reportOpenState();
}

void HorizontalEdgeDrawerScaffold::reportOpenState()
{
    // The second return of the focus, once the panel is closed and at rest; clearing the pointer
    // makes it happen once per close.
    if (m_progress == 0 && !isAnimating() && m_focusToRestore) {
        restoreFocus();
        m_focusToRestore = nullptr;
    }
    const bool fullyOpen = m_progress == 1.0;
    // Only a change of the fully open state is announced: dragging from 1.0 to 0.9 emits false at
    // once, and going on from 0.9 to 0.2 emits nothing.
    if (fullyOpen == m_lastReportedFullyOpen)
        return;
    m_lastReportedFullyOpen = fullyOpen;
    emit rightDrawerOpenChanged(fullyOpen);
}

void HorizontalEdgeDrawerScaffold::animateTo(double target)
{
    if (!m_rightDrawer)
        return;
    m_animation->stop();
    const double travel = std::abs(target - m_progress);
    // No animation starts when the panel is already at the target, so the state is reported
    // directly.
    if (travel == 0) {
        reportOpenState();
        return;
    }
    // The time shrinks with the way left: from 0.4 to 1.0 it is 0.6 of 250, so 150 ms. The minimum
    // of 1 keeps a tiny remainder from giving a zero duration.
    m_animation->setDuration(std::max(1, int(std::lround(Metrics::kAnimationMs * travel))));
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

void HorizontalEdgeDrawerScaffold::prepareOpen()
{
    // The page's keyboard focus goes back there when the panel closes.
    m_focusToRestore = nullptr;
    // A repeated call on an open panel keeps the widget saved first. An edge drag arrives with the
    // progress already above 0 and nothing saved, hence the second condition.
    if (m_progress == 0 || !m_focusBeforeOpen) {
        // The window's own focus widget: it is kept while another window is active.
        QWidget* focused = window()->focusWidget();
        // A focus already inside the panel is not saved, or closing would hand the keys back to
        // the panel.
        m_focusBeforeOpen = m_layer && isWithin(m_layer->panel(), focused) ? nullptr : focused;
    }
    hideKeyboard();
}

void HorizontalEdgeDrawerScaffold::prepareClose()
{
    QWidget* focused = window()->focusWidget();
    if (m_layer && isWithin(m_layer->panel(), focused))
        focused->clearFocus();
    // The saved widget moves on to m_focusToRestore, where reportOpenState() finds it when the
    // panel has finished closing.
    m_focusToRestore = std::exchange(m_focusBeforeOpen, nullptr);
    restoreFocus();
    hideKeyboard();
}

void HorizontalEdgeDrawerScaffold::restoreFocus()
{
    // While the scrim covered the page only the panel and what it drove (a web page scrolled
    // to a heading) could take the focus: the keys go back to where they went before, now and
    // once more when the panel is gone.
    QWidget* before = m_focusToRestore.data();
    // Not while the page is torn down or hidden: its widgets may be going.
    if (m_resetting || !isVisible() || window()->testAttribute(Qt::WA_WState_Hidden))
        return;
    // A saved widget that has since been hidden, disabled or moved to another window is passed
    // over.
    if (before && before != window()->focusWidget() && before->isVisible() &&
        before->isEnabled() && before->window() == window())
        before->setFocus(Qt::OtherFocusReason);
}

void HorizontalEdgeDrawerScaffold::openRight()
{
    if (!m_rightDrawer)
        return;
    prepareOpen();
    animateTo(1.0);
}

void HorizontalEdgeDrawerScaffold::closeRight()
{
    if (!m_rightDrawer)
        return;
    prepareClose();
    animateTo(0.0);
}

// Ends a drag by choosing a side. At progress 0.7 a velocity of 0 opens and 400 closes; at 0.2 a
// velocity of -400 opens. Exactly 0.5 without a fling closes.
void HorizontalEdgeDrawerScaffold::settle(double velocity)
{
    if (Metrics::settlesOpen(m_progress, velocity)) {
        prepareOpen();
        animateTo(1.0);
    } else {
        prepareClose();
        animateTo(0.0);
    }
}

// Closes at once, without animation, and forgets any drag, overscroll and saved focus. The
// progress is set directly instead of through setProgress(), and listeners still hear of the close
// if the panel had been reported open.
void HorizontalEdgeDrawerScaffold::forceReset()
{
    const bool wasResetting = m_resetting;
    m_resetting = true;
    m_focusBeforeOpen = nullptr;
    m_focusToRestore = nullptr;
    m_panelDragActive = false;
    m_overscrollDragActive = false;
    m_overscrollEnd.stop();
    m_edgeDragCaptured = false;
    m_dragSource = DragSource::none;
    m_tracker.cancel();
    // With both saved pointers already null, what is left of this call is taking the focus out of
    // the panel and hiding the keyboard.
    if (m_progress > 0)
        prepareClose();
    m_animation->stop();
    m_progress = 0;
    if (m_layer)
        m_layer->hide();
    reportOpenState();
    // Put back rather than cleared, so a reset inside an outer one does not end the outer one
    // early.
    m_resetting = wasResetting;
}

bool HorizontalEdgeDrawerScaffold::inEdgeStrip(QPointF globalPos) const
{
    if (m_rightEdgeWidth <= 0)
        return false;
    const QPointF local = mapFromGlobal(globalPos);
    // In a scaffold 400 wide with a strip of 24, presses from x 376 to the right edge count. A
    // strip width of zero or less switches the edge drag off.
    return rect().contains(local.toPoint()) && local.x() >= width() - m_rightEdgeWidth;
}

bool HorizontalEdgeDrawerScaffold::pressStarts(QWidget* target, QPointF globalPos,
                                               DragSource& source) const
{
    // A visible layer is asked first, since it lies over the page. A press on the panel starts a
    // drag unless a control there needs horizontal drags itself; elsewhere on the layer it is a
    // press on the scrim.
    if (m_layer && m_layer->isVisible() && isWithin(m_layer, target)) {
        QWidget* panel = m_layer->panel();
        if (isWithin(panel, target)) {
            if (ownsHorizontalDrags(target, panel))
                return false;
            source = DragSource::panel;
        } else {
            source = DragSource::scrim;
        }
        return true;
    }
    // The edge strip works only while the panel is fully closed, and only for presses on this
    // scaffold or its descendants.
    if (m_progress == 0 && isWithin(this, target) && inEdgeStrip(globalPos)) {
        source = DragSource::edge;
        return true;
    }
    return false;
}

void HorizontalEdgeDrawerScaffold::cancelForPage(QWidget* target, QEvent* event)
{
    if (!target)
        return;
    // The page saw the press; it must not act on a pointer the drawer has taken. Touch has a
    // cancel of its own; a mouse press is ended by a release far outside every widget, which
    // buttons and views treat as "released elsewhere".
    if (event->type() == QEvent::TouchUpdate) {
        auto* te = static_cast<QTouchEvent*>(event);
        QTouchEvent cancel(QEvent::TouchCancel, te->pointingDevice(), te->modifiers());
        // The sent event passes through this same filter. Without the flag it would count as a
        // cancel and drop the drag that has just been captured.
        const QScopedValueRollback guard(m_sendingCancel, true);
        QCoreApplication::sendEvent(target, &cancel);
        return;
    }
    const QPointF far(-1e6, -1e6);
    QMouseEvent release(QEvent::MouseButtonRelease, far, far, far, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Here the flag keeps handlePointer() from taking the release for the end of the drag.
    const QScopedValueRollback guard(m_sendingCancel, true);
    QCoreApplication::sendEvent(target, &release);
}

bool HorizontalEdgeDrawerScaffold::eventFilter(QObject* watched, QEvent* event)
{
    if (m_layer && watched == m_layer->parentWidget() && event->type() == QEvent::Resize) {
        // A hidden layer needs no update now, because syncLayer() sizes it before showing it.
        if (m_layer->isVisible())
            syncLayer();
        return false;
    }
    // Events sent by cancelForPage() go straight to their target.
    if (!m_rightDrawer || !watched->isWidgetType() || m_sendingCancel)
        return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        return handleEscape(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::Wheel)
        return handleOverscroll(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
    return handlePointer(static_cast<QWidget*>(watched), event);
}

bool HorizontalEdgeDrawerScaffold::handleEscape(QWidget* target, QKeyEvent* event)
{
    // Escape closes the panel as a tap on the dimmed page does; it goes no further while the
    // panel is out, so no shortcut of the page under the scrim reacts to it.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier ||
        m_progress <= 0 || !isVisible() || target->window() != window())
        return false;
    // An accepted ShortcutOverride makes Qt deliver Escape as a key press instead of a shortcut.
    // The close waits for that key press, so one stroke closes once.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        closeRight();
    return true;
}

bool HorizontalEdgeDrawerScaffold::handleOverscroll(QWidget* target, QWheelEvent* event)
{
    // A horizontal scroll that no content of the panel took (it is at its end) travels up to
    // the panel itself: a rightward one moves the panel towards closing.
    if (!m_layer || target != m_layer->panel())
        return false;
    // Devices that do report the end of a scroll settle the panel at once, without waiting for the
    // timer.
    if (event->phase() == Qt::ScrollEnd && m_overscrollDragActive) {
        endOverscroll();
        return true;
    }
    if (m_progress <= 0)
        return false;
    // Without pixel deltas the angle is used, which Qt gives in eighths of a degree: 120 becomes
    // 15, applied as pixels.
    const double dx =
        !event->pixelDelta().isNull() ? event->pixelDelta().x() : event->angleDelta().x() / 8.0;
    // Mostly vertical and leftward steps are left alone, even in the middle of an overscroll.
    if (std::abs(dx) <= std::abs(event->pixelDelta().isNull() ? event->angleDelta().y() / 8.0
                                                              : event->pixelDelta().y()) ||
        dx <= 0) {
        return false;
    }
    m_animation->stop();
    m_panelDragActive = true;
    m_overscrollDragActive = true;
    // With a portal 360 wide the reference is 270, so a step of 27 lowers the progress by 0.1.
    setProgress(Metrics::progressAfterMove(m_progress, dx, portal()->width()));
    m_overscrollEnd.start();
    return true;
}

void HorizontalEdgeDrawerScaffold::endOverscroll()
{
    m_overscrollEnd.stop();
    // Both the timer and the scroll's own end lead here; the second of them finds nothing to do.
    if (!m_overscrollDragActive)
        return;
    m_overscrollDragActive = false;
    m_panelDragActive = false;
    // A velocity of zero leaves the choice to the position: above 0.5 the panel opens again.
    settle(0.0);
}

// Carries one gesture from press to release and answers true when the event must not reach its
// widget. Presses on the panel or the edge strip go through, so that clicks work there, until a
// horizontal drag is captured. A gesture that began on the scrim is consumed throughout.
bool HorizontalEdgeDrawerScaffold::handlePointer(QWidget* target, QEvent* event)
{
    const PointerSample s = sampleOf(event);
    if (s.phase == PointerSample::Phase::other)
        return false;

    // A press the page ignored travels up to its parents; each delivery passes here again.
    if (s.phase != PointerSample::Phase::cancel) {
        const EventKey key{int(event->type()), s.timeMs, s.global};
        // The first delivery goes to the innermost widget and decides. Handling the same press
        // again for a parent would restart the tracker and put the parent in m_pressTarget.
        if (key == m_lastEvent)
            return false;
        m_lastEvent = key;
    }

    switch (s.phase) {
    case PointerSample::Phase::press: {
        DragSource source = DragSource::none;
        // Clears what a gesture without a release may have left, even when this press starts
        // nothing.
        m_dragSource = DragSource::none;
        m_edgeDragCaptured = false;
        m_tracker.cancel();
        if (!pressStarts(target, s.global, source))
            return false;
        m_dragSource = source;
        m_pressTarget = target;
        m_tracker.press(s.global, s.timeMs);
        // Any press while the panel shows may drag it; on the page only the edge strip can.
        m_panelDragActive = true;
        return source == DragSource::scrim;
    }
    case PointerSample::Phase::move: {
        if (m_dragSource == DragSource::none)
            return false;
        // Read before the move, so that the steps below run once, on the move that captures the
        // drag.
        const bool wasCaptured = m_tracker.isCaptured();
        const double dx = m_tracker.move(s.global, s.timeMs);
        if (m_tracker.state() == HorizontalDragTracker::State::rejected) {
            const bool scrim = m_dragSource == DragSource::scrim;
            m_panelDragActive = false;
            // A vertical gesture on the scrim is neither a tap nor a drag; on the page it is
            // the page's own.
            if (!scrim)
                m_dragSource = DragSource::none;
            return scrim;
        }
        if (!m_tracker.isCaptured())
            return m_dragSource == DragSource::scrim;
        if (!wasCaptured) {
            if (m_dragSource == DragSource::edge)
                m_edgeDragCaptured = true;
            // A press on the scrim was consumed, so no widget is waiting for its end.
            if (m_dragSource != DragSource::scrim)
                cancelForPage(m_pressTarget, event);
            // A running animation would go on setting the progress against the pointer.
            m_animation->stop();
        }
        if (m_panelDragActive)
            setProgress(Metrics::progressAfterMove(m_progress, dx, portal()->width()));
        return true;
    }
    case PointerSample::Phase::release: {
        if (m_dragSource == DragSource::none)
            return false;
        // Copied and cleared before settle() or closeRight(), which can emit signals, so a
        // listener finds the gesture already over.
        const DragSource source = m_dragSource;
        // Read before release(), which sets the tracker back to idle.
        const bool pending = m_tracker.state() == HorizontalDragTracker::State::pending;
        const std::optional<double> velocity = m_tracker.release(s.global, s.timeMs);
        const bool dragActive = m_panelDragActive;
        m_dragSource = DragSource::none;
        m_edgeDragCaptured = false;
        m_panelDragActive = false;
        m_pressTarget = nullptr;
        if (velocity) {
            // A drag from the edge settles by where it ended; drags of the shown panel by how
            // fast they ended too.
            if (dragActive)
                settle(source == DragSource::edge ? 0.0 : *velocity);
            return true;
        }
        if (source == DragSource::scrim) {
            // Still pending means the pointer never left the slop, so this was a tap on the dimmed
            // page. A rejected vertical gesture ends here without closing.
            if (pending)
                closeRight();
            return true;
        }
        // The release of an uncaptured press goes on to the widget, which completes its click.
        return false;
    }
    case PointerSample::Phase::cancel:
        m_tracker.cancel();
        m_dragSource = DragSource::none;
        m_edgeDragCaptured = false;
        m_panelDragActive = false;
        return false;
    case PointerSample::Phase::other:
        break;
    }
    return false;
}

void HorizontalEdgeDrawerScaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the body follows this widget's size; the layer follows the portal through
    // eventFilter().
    if (m_body)
        m_body->setGeometry(rect());
}

void HorizontalEdgeDrawerScaffold::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_layer && m_progress > 0)
        syncLayer();
}

// The layer belongs to the portal, so hiding this widget alone would leave the panel on screen.
void HorizontalEdgeDrawerScaffold::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the view (not a minimised window) drops the panel and any drag in progress.
    if (!event->spontaneous() &&
        (m_progress > 0 || m_dragSource != DragSource::none || m_overscrollDragActive))
        forceReset();
}

} // namespace mirt::ui_kit
