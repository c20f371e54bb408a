/*
 * Reduces open and close calls and drags to one number, m_progress, from 0 (panel off the left
 * edge) to 1 (fully in). The animation and drags both write it through setProgress(), which moves
 * the panel and repaints the scrim. An application-wide event filter sees mouse events on the page
 * before its widgets do and turns a captured drag into progress. On release, speed or position
 * picks open() or close(), and animateTo() covers the remaining distance. m_open changes only on
 * arrival, together with the opened or closed signal.
 */
#include "shell/home_navigation_drawer.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/frame_repair.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace mirt::shell {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

HomeNavigationDrawer::HomeNavigationDrawer(QWidget* page)
    : QWidget(page), m_page(page), m_panel(new QWidget(this)),
      m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("HomeNavigationDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("HomeNavigationDrawerPanel"));
    m_panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    m_animation->setDuration(kSettleMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });
    // Runs when a slide reaches its end. Stopping the animation midway does not emit finished, so
    // a slide cut short by a drag leaves m_open as it was.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        const bool nowOpen = m_progress >= 1.0;
        if (nowOpen == m_open)
            return;
        m_open = nowOpen;
        if (m_open) {
            emit opened();
        } else {
            hide();
            emit closed();
        }
    });
    page->installEventFilter(this);
    // Presses mostly land on child widgets, not on the page itself, so the filter has to sit on
    // the application to see them.
    qApp->installEventFilter(this);
    applyTheme();
    hide();
}

HomeNavigationDrawer::~HomeNavigationDrawer()
{
    qApp->removeEventFilter(this);
}

void HomeNavigationDrawer::setContent(QWidget* content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content != nullptr)
        m_panel->layout()->addWidget(content);
}

// A 360 px page gives min(304, 304) = 304 and a 320 px page gives 264; a page narrower than the
// gap gives 0 instead of a negative width.
int HomeNavigationDrawer::panelWidth(int pageWidth)
{
    return std::max(0, std::min(kWidth, pageWidth - kMinRightGap));
}

void HomeNavigationDrawer::open()
{
    animateTo(1.0);
}

void HomeNavigationDrawer::close()
{
    animateTo(0.0);
}

// Jumping to the end time delivers the last value and ends the animation, so the finished handler
// runs before this returns.
void HomeNavigationDrawer::finishAnimation()
{
    if (m_animation->state() != QAbstractAnimation::Running)
        return;
    m_animation->setCurrentTime(m_animation->duration());
}

void HomeNavigationDrawer::animateTo(double target)
{
    m_animation->stop();
    // Already at the target, for instance after a drag to the very end: no slide will run, so a
    // change of state is reported here.
    if (m_progress == target) {
        const bool nowOpen = target >= 1.0;
        if (nowOpen != m_open) {
            m_open = nowOpen;
            if (m_open) {
                emit opened();
            } else {
                hide();
                emit closed();
            }
        }
        return;
    }
    if (target > 0) {
        applyTheme();
        place();
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    }
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    // The time shrinks with the distance left: from 0.5 to 1 it is 246 * 0.5 = 123 ms.
    m_animation->setDuration(std::max(1, int(std::lround(kSettleMs * std::abs(target - m_progress)))));
    m_animation->start();
}

void HomeNavigationDrawer::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    if (m_progress > 0 && !isVisible()) {
        applyTheme();
        show();
        raise();
    }
    place();
    update();
}

void HomeNavigationDrawer::place()
{
    if (!m_page)
        return;
    setGeometry(m_page->rect());
    const int width = panelWidth(m_page->width());
    // With a width of 304, progress 0.25 gives x = -228, and progress 0 puts the panel just past
    // the left edge.
    const int x = int(std::lround(-width * (1.0 - m_progress)));
    m_panel->setGeometry(x, 0, width, height());
}

void HomeNavigationDrawer::applyTheme()
{
    const auto scheme = ui_kit::AppThemeNotifier::of(this).scheme;
    m_scrim = scheme.scrim.isValid() ? scheme.scrim : QColor(Qt::black);
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, scheme.surfaceContainerLow);
    m_panel->setPalette(palette);
}

void HomeNavigationDrawer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor scrim = m_scrim;
    scrim.setAlphaF(float(kScrimOpacity * m_progress));
    painter.fillRect(rect(), scrim);
}

void HomeNavigationDrawer::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that the press does not travel on to the page, which is the drawer's parent.
    // Presses that the panel's content ignores arrive here too, hence the geometry check.
    event->accept();
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void HomeNavigationDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeNavigationDrawer::endPagePress(QObject* target)
{
    // The page saw the press; a release far outside every widget ends it without an action.
    if (!target || target == this || !target->isWidgetType())
        return;
    const QPointF far(-1e6, -1e6);
    QMouseEvent release(QEvent::MouseButtonRelease, far, far, far, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent() passes through this drawer's own application filter, which would otherwise take
    // the made-up release for the end of the drag.
    const QScopedValueRollback guard(m_sendingRelease, true);
    QCoreApplication::sendEvent(target, &release);
}

bool HomeNavigationDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page && event->type() == QEvent::Resize) {
        if (isVisible())
            place();
        return false;
    }
    if (m_sendingRelease || !m_page || !watched->isWidgetType())
        return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != m_page && !m_page->isAncestorOf(widget))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF pagePos = m_page->mapFromGlobal(mouse->globalPosition());
    // At least 1, because the drag divides by it and a page of 56 px or less has a panel width of
    // 0.
    const int width = std::max(1, panelWidth(m_page->width()));
    switch (type) {
    case QEvent::MouseButtonPress: {
        // An ignored press is delivered again to the parent widget; the tracking check keeps the
        // first, innermost receiver as the press target.
        if (mouse->button() != Qt::LeftButton || m_tracker.isTracking())
            return false;
        // On a 360 px page the closed drawer follows presses left of x = 120. The widget still
        // gets the press, as it may be a plain tap.
        const bool closedEdge = m_progress == 0 && m_edgeDragEnabled && m_page->isVisible() &&
                                pagePos.x() < m_page->width() / 3.0;
        const bool onOpenDrawer = m_progress > 0 && (widget == this || isAncestorOf(widget));
        if (!closedEdge && !onOpenDrawer)
            return false;
        m_tracker.press(pagePos, nowMs());
        m_pressTarget = watched;
        m_pressX = pagePos.x();
        m_dragStartProgress = m_progress;
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_tracker.isTracking())
            return false;
        const bool wasCaptured = m_tracker.isCaptured();
        (void)m_tracker.move(pagePos, nowMs());
        if (!m_tracker.isCaptured())
            return false;
        if (!wasCaptured) {
            m_animation->stop();
            endPagePress(m_pressTarget);
        }
        // Follows the pointer from where the gesture began.
        const double origin = m_dragStartProgress;
        const double dx = pagePos.x() - m_pressX;
        // With a width of 304, a drag of 76 px from closed gives 0.25; setProgress() clamps what
        // goes past either end.
        setProgress(origin + dx / width);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_tracker.isTracking())
            return false;
        const bool captured = m_tracker.isCaptured();
        const std::optional<double> velocity = m_tracker.release(pagePos, nowMs());
        if (!captured)
            return false;
        // Speed wins over position: at progress 0.2 a release at 400 opens, while one at 100
        // closes because 0.2 is below the half.
        const double v = velocity.value_or(0);
        if (v >= kFlingVelocity)
            open();
        else if (v <= -kFlingVelocity)
            close();
        else if (m_progress >= 0.5)
            open();
        else
            close();
        return true;
    }
    default:
        return false;
    }
}

} // namespace mirt::shell
