/*
 * Adds a pull-to-refresh gesture and its spinner to a child widget. An event filter on the watched
 * viewports turns wheel, touch and mouse movement into one pull distance; a pull can start only at
 * the top of the list. Letting go beyond the trigger distance runs the refresh action as a
 * coroutine, and until it ends further gestures are ignored. Scroll areas have to be handed to
 * watch first, or their events never arrive here.
 */
#include "notes/note_list_pull_refresh.h"

#include "ui_kit/app_theme_notifier.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

namespace mirt::notes {

namespace {

constexpr int kSpinnerBox = 36;
constexpr int kSpinnerTop = 12;

} // namespace

// The round badge with the turning arc.
class NoteListPullRefresh::Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("note-list-pull-refresh-spinner"));
        // The badge lies over the list, so clicks and drags on it must reach what is below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(kSpinnerBox, kSpinnerBox);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor badge = theme.scheme.surfaceContainerHighest.isValid()
                                 ? theme.scheme.surfaceContainerHighest
                                 : theme.scheme.surface;
        painter.setPen(Qt::NoPen);
        painter.setBrush(badge);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(QPen(theme.scheme.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring = QRectF(rect()).adjusted(9, 9, -9, -9);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // therefore starts at the top (90) and grows clockwise by its negative span; half the
        // distance gives 270 * 16 * 0.5 = 2160, or 135 degrees.
        if (m_progress < 1.0) {
            // Still pulling: the arc grows towards the trigger distance.
            painter.drawArc(ring, 90 * 16, -static_cast<int>(270 * 16 * m_progress));
            return;
        }
        // The angle comes from the clock, one degree every 3 ms and a full turn in 1080 ms, so a
        // late timer tick makes the arc jump but not slow down.
        const int start = static_cast<int>((QDateTime::currentMSecsSinceEpoch() / 3) % 360);
        painter.drawArc(ring, -start * 16, 270 * 16);
    }

public:
    // Below 1: the share of the trigger distance pulled so far; 1: refreshing.
    double m_progress = 1.0;
};

NoteListPullRefresh::NoteListPullRefresh(RefreshAction action, QWidget* child, QWidget* parent)
    : QWidget(parent), m_action(std::move(action)), m_child(child), m_spinner(new Spinner(this)),
      m_wheelIdle(new QTimer(this)), m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("NoteListPullRefresh"));
    // The child joins after the spinner and so lies above it, which is why the spinner is raised
    // whenever it is shown.
    m_child->setParent(this);
    m_spinner->hide();
    m_wheelIdle->setSingleShot(true);
    // A wheel sends no release, so 250 ms without a further pulling step count as letting go.
    m_wheelIdle->setInterval(250);
    connect(m_wheelIdle, &QTimer::timeout, this, &NoteListPullRefresh::release);
    m_spin->setInterval(16);
    connect(m_spin, &QTimer::timeout, m_spinner, qOverload<>(&QWidget::update));
}

void NoteListPullRefresh::watch(QAbstractScrollArea* area)
{
    area->viewport()->installEventFilter(this);
    area->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
}

void NoteListPullRefresh::setEnabledPull(bool enabled)
{
    // Disabling drops a pull in progress but leaves a running refresh and its spinner alone.
    m_enabled = enabled;
    if (!enabled) {
        m_pull = 0;
        m_dragging = false;
        showPullProgress();
    }
}

bool NoteListPullRefresh::atTop(QObject* watched) const
{
    auto* viewport = qobject_cast<QWidget*>(watched);
    auto* area = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    return !area || area->verticalScrollBar()->value() <= area->verticalScrollBar()->minimum();
}

bool NoteListPullRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_enabled || m_refreshing) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Wheel: {
        // Without a pixel delta the angle is scaled down: a usual wheel notch of 120 gives a pull
        // of 30.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Content moving down: a scroll towards the top.
        const double down = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 4.0
                                                         : wheel->pixelDelta().y();
        if (down > 0 && atTop(watched)) {
            pullBy(down);
            m_wheelIdle->start();
            return true;
        }
        // Scrolling back gives the pull up. The idle timer may still fire, but release then finds
        // a distance of 0 and starts nothing.
        if (down < 0 && m_pull > 0) {
            m_pull = 0;
            showPullProgress();
        }
        return false;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty()) {
            return false;
        }
        const double y = touch->points().first().position().y();
        if (event->type() == QEvent::TouchBegin) {
            m_dragging = atTop(watched);
            m_dragStartY = y;
        } else if (event->type() == QEvent::TouchUpdate && m_dragging) {
            // The distance is measured from the start of the drag, not added up: from y 40 to 100
            // it is 60, and back at 70 it is 30.
            m_pull = 0;
            pullBy(std::max(0.0, y - m_dragStartY));
        } else if (m_dragging) {
            m_dragging = false;
            release();
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        // A mouse drag pulls only on the panels: on rows it would fight row taps.
        auto* viewport = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool panel = viewport && viewport->parentWidget() &&
                           viewport->parentWidget()->property("pullByMouse").toBool();
        if (panel && mouse->button() == Qt::LeftButton && atTop(watched)) {
            m_dragging = true;
            m_dragStartY = mouse->position().y();
        }
        return false;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            m_pull = 0;
            pullBy(std::max(0.0, static_cast<QMouseEvent*>(event)->position().y() - m_dragStartY));
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            release();
        }
        return false;
    default:
        return false;
    }
}

void NoteListPullRefresh::pullBy(double distance)
{
    if (!m_enabled || m_refreshing) {
        return;
    }
    m_pull = std::max(0.0, m_pull + distance);
    showPullProgress();
}

void NoteListPullRefresh::release()
{
    // Decided before the distance is reset. A pull of exactly the trigger distance does not
    // refresh.
    const bool trigger = m_enabled && !m_refreshing && m_pull > kTriggerDistance;
    m_pull = 0;
    showPullProgress();
    if (trigger) {
        startRefresh();
    }
}

void NoteListPullRefresh::startRefresh()
{
    // The flag and the spinner must be set before run: the coroutine starts at once, and an action
    // that ends without waiting calls finishRefresh before run returns, so a spinner shown
    // afterwards would stay.
    m_refreshing = true;
    m_spinner->move((width() - kSpinnerBox) / 2, kSpinnerTop);
    static_cast<Spinner*>(m_spinner)->m_progress = 1.0;
    m_spinner->raise();
    m_spinner->show();
    m_spin->start();
    (void)run(QPointer<NoteListPullRefresh>(this), m_action);
}

// Holds its own copy of the action and a guarded pointer, because the widget can be destroyed
// while the action is awaited.
QCoro::Task<void> NoteListPullRefresh::run(QPointer<NoteListPullRefresh> self,
                                           RefreshAction action)
{
    try {
        co_await action();
    } catch (...) {
        // The action reports its own failures; the spinner goes either way.
    }
    if (self) {
        self->finishRefresh();
    }
}

void NoteListPullRefresh::finishRefresh()
{
    m_refreshing = false;
    m_spin->stop();
    m_spinner->hide();
}

void NoteListPullRefresh::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_child->setGeometry(rect());
    m_spinner->move((width() - kSpinnerBox) / 2, kSpinnerTop);
}

void NoteListPullRefresh::showPullProgress()
{
    auto* spinner = static_cast<Spinner*>(m_spinner);
    if (m_refreshing) {
        spinner->m_progress = 1.0;
        return;
    }
    if (m_pull <= 0) {
        spinner->hide();
        return;
    }
    // Capped below 1, because paintEvent takes 1.0 as refreshing and would draw the turning arc
    // while the user still pulls.
    spinner->m_progress = std::min(0.999, m_pull / kTriggerDistance);
    spinner->raise();
    spinner->show();
    spinner->QWidget::update();
}

} // namespace mirt::notes
