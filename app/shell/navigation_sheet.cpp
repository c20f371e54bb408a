/*
 * Slides a content widget in and out as the surface of a modal overlay, driven by one route value,
 * m_t, that runs from 0 to 1 on entry and back to 0 on exit. Each animation step passes through
 * setRouteValue, which updates the fade and the scrim and has the overlay lay the sheet out again
 * from m_t, m_closing and m_dragOffset. Barrier presses, Escape and drags all end in requestClose,
 * and the end of the exit slide closes the overlay, which completes present(). m_closing is never
 * reset, so one sheet serves one presentation.
 */
#include "shell/navigation_sheet.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_overlay.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace mirt::shell {

namespace {

// Qt's spline starts at (0, 0) by itself and has to end at (1, 1), so the two control points are
// all that varies.
QEasingCurve cubic(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// The share of begin..end that t has passed, held at 0 before it and 1 after it: 0.7 over 0.4 to
// 1.0 gives 0.5. The two ends must differ, as their distance is the divisor.
double interval(double t, double begin, double end)
{
    return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

} // namespace

NavigationSheet::NavigationSheet(QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("NavigationSheet"));
    // paintEvent leaves the area outside the rounded corners unpainted, and this lets what is
    // behind show through there.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, kCornerRadius / 2, 0);
    if (content != nullptr)
        column->addWidget(content);
    applyTheme();
}

// A 360 px window gives 328, a 1000 px one gives 968 cut to 380, and 32 px or less gives 0.
int NavigationSheet::sheetWidth(int windowWidth)
{
    return std::clamp(windowWidth - kWindowGap, 0, kMaxWidth);
}

// On entry the sheet is opaque after a third of the run, about 100 of the 300 ms. On exit it fades
// while t falls from 1.0 to 0.4 and covers the rest of the way unseen.
double NavigationSheet::opacityAt(double t, bool closing)
{
    return closing ? interval(t, 0.4, 1.0) : interval(t, 0.0, 1.0 / 3.0);
}

double NavigationSheet::offsetAt(double t, bool closing)
{
    // Closing runs the animation backwards (t from 1 to 0) through a curve of its own.
    const QEasingCurve curve = closing ? cubic(0.5, 0.0, 0.7, 0.2) : cubic(0.2, 0.6, 0.4, 1.0);
    return 1.0 - curve.valueForProgress(t);
}

QCoro::Task<void> NavigationSheet::present(QWidget* context)
{
    auto* overlay = new ui_kit::ModalOverlay(context);
    overlay->setObjectName(QStringLiteral("NavigationSheetOverlay"));
    m_overlay = overlay;
    m_completion = new ui_kit::ModalCompletion(overlay);
    QPointer<ui_kit::ModalCompletion> completion(m_completion);
    // A total offset of 0.25 on a 380 px sheet puts it 95 px to the left. The sum is clamped
    // because a drag during the entry slide adds to the offset the slide still has.
    overlay->setSurface(this, [this](const QRect& area, const QWidget&) {
        const int width = sheetWidth(area.width());
        const double offset = std::clamp(offsetAt(m_t, m_closing) + m_dragOffset, 0.0, 1.0);
        return QRect(area.x() - int(std::lround(offset * width)), area.y(), width, area.height());
    });
    connect(overlay, &ui_kit::ModalOverlay::barrierPressed, this, &NavigationSheet::requestClose);
    connect(overlay, &ui_kit::ModalOverlay::escapePressed, this, &NavigationSheet::requestClose);
    connect(overlay, &ui_kit::ModalOverlay::closed, m_completion,
            [completion] {
                if (completion)
                    completion->finish();
            });
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    installEventFilter(this);

    // The easing stays Qt's linear default: opacityAt and offsetAt shape t themselves, and a curve
    // here would be applied on top of theirs.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kEnterMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setRouteValue(value.toDouble()); });
    // The entry slide ends with this signal too, so m_closing decides whether the overlay goes.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_closing && m_overlay)
            m_overlay->close();
    });
    // Places the sheet a whole width to the left, fully transparent, before the overlay opens, so
    // that it can't appear in its final place first.
    setRouteValue(0);
    overlay->open();
    m_animation->start();
    // The completion belongs to the overlay, which is deleted later than it is closed; wait on
    // a shared copy of its result.
    auto done = std::make_shared<ui_kit::ModalCompletion>();
    connect(m_completion, &ui_kit::ModalCompletion::finished, done.get(),
            [done](const QVariant& result) { done->finish(result); });
    // Nothing after this line touches a member, so the sheet itself need not outlive the wait.
    co_await done->wait();
}

void NavigationSheet::requestClose()
{
    // Without an animation the sheet has not been presented, and there is nothing to slide out.
    if (m_closing || !m_animation)
        return;
    m_closing = true;
    m_animation->stop();
    const double from = m_t;
    m_animation->setStartValue(from);
    m_animation->setEndValue(0.0);
    // The exit time shrinks with the distance left: from 0.5 it takes 125 ms. The minimum of 1 ms
    // covers a close requested at 0.
    m_animation->setDuration(std::max(1, int(std::lround(kExitMs * from))));
    m_animation->start();
}

void NavigationSheet::finishAnimation()
{
    // Setting the time to the full duration delivers the last value and then the finished signal,
    // so a closing sheet closes its overlay from within this call.
    if (m_animation && m_animation->state() == QAbstractAnimation::Running)
        m_animation->setCurrentTime(m_animation->duration());
}

void NavigationSheet::setRouteValue(double t)
{
    m_t = std::clamp(t, 0.0, 1.0);
    if (m_opacity)
        m_opacity->setOpacity(opacityAt(m_t, m_closing));
    if (m_overlay) {
        QColor scrim = m_scrim;
        scrim.setAlphaF(float(kBarrierOpacity * m_t));
        m_overlay->setBarrierColor(scrim);
        m_overlay->relayout();
    }
}

void NavigationSheet::applyTheme()
{
    const auto scheme = ui_kit::AppThemeNotifier::of(parentWidget() ? parentWidget() : this).scheme;
    m_background = scheme.surfaceContainerLow;
    m_scrim = scheme.scrim.isValid() ? scheme.scrim : QColor(Qt::black);
    update();
}

void NavigationSheet::paintEvent(QPaintEvent*)
{
    // Square at the window edge, rounded on the two corners away from it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double radius = kCornerRadius;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - radius, r.top());
    // The corner itself is the control point of the curve: on a 380 px wide sheet it runs from
    // (364, 0) to (380, 16).
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    path.lineTo(r.right(), r.bottom() - radius);
    path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    painter.fillPath(path, m_background);
}

bool NavigationSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A drag towards the left edge moves the sheet with the pointer; a fling or a drag past
    // half its width closes it, anything less puts it back.
    if (watched != this || m_closing)
        return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates, because the sheet moves under the pointer and a local position would
    // shift with it.
    const QPointF pos = mouse->globalPosition();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const double width = std::max(1, this->width());
    if (type == QEvent::MouseButtonPress) {
        m_tracker.press(pos, now);
        m_pressX = pos.x();
        return false;
    }
    if (type == QEvent::MouseMove) {
        if (!m_tracker.isTracking())
            return false;
        (void)m_tracker.move(pos, now);
        if (!m_tracker.isCaptured())
            return false;
        // Pressing at 300 and moving to 205 on a 380 px sheet gives 0.25. A drag to the right
        // clamps to 0, so the sheet never leaves the edge.
        m_dragOffset = std::clamp((m_pressX - pos.x()) / width, 0.0, 1.0);
        if (m_overlay)
            m_overlay->relayout();
        return true;
    }
    const bool captured = m_tracker.isCaptured();
    const std::optional<double> velocity = m_tracker.release(pos, now);
    if (!captured)
        return false;
    // Leftward speed is negative; a release without a velocity counts as 0 and leaves the decision
    // to the distance dragged.
    const bool fling = velocity.value_or(0) <= -kFlingVelocity;
    if (fling || m_dragOffset >= kCloseThreshold) {
        // Close from where the finger left it.
        m_t = std::max(0.0, m_t - m_dragOffset);
        m_dragOffset = 0;
        requestClose();
    } else {
        m_dragOffset = 0;
        if (m_overlay)
            m_overlay->relayout();
    }
    return true;
}

} // namespace mirt::shell
