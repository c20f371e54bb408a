/*
 * Moves an overlay's bottom inset along with the on-screen keyboard. A keyboard change leads to
 * refresh(), which reads the height from the installed source or the platform and animates from
 * the present inset to the new one. The first target and each changed one also pass through
 * build(), which counts and reports them. Source and sink are process-wide, so replacing one
 * affects every instance.
 */
#include "ui_kit/modal_keyboard_avoidance.h"

#include "platform/logging.h"
#include "ui_kit/modal_overlay.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace mirt::ui_kit {

namespace {

MIRT_LOGGING_CATEGORY(lcKeyboardAvoidance, "mirt.ui_kit.ModalKeyboardAvoidance")

ModalKeyboardAvoidance::InsetSource& insetSource()
{
    static ModalKeyboardAvoidance::InsetSource source;
    return source;
}

ModalKeyboardAvoidance::DiagnosticSink& diagnosticSink()
{
    static ModalKeyboardAvoidance::DiagnosticSink sink;
    return sink;
}

double platformKeyboardInset(const QWidget* window)
{
    if (window == nullptr)
        return 0;
    const QRectF keyboard = QGuiApplication::inputMethod()->keyboardRectangle();
    if (keyboard.isEmpty())
        return 0;
    // The rectangle is in global coordinates; only the part over the window counts.
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    // A keyboard from y 700 to 1000 over a window from y 200 to 900 gives 200, not its full 300.
    const QRectF over = keyboard.intersected(QRectF(area));
    return over.isEmpty() ? 0 : over.height();
}

} // namespace

QEasingCurve ModalKeyboardAvoidance::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

ModalKeyboardAvoidance::ModalKeyboardAvoidance(ModalOverlay* overlay, QString id, int durationMs,
                                               QEasingCurve curve)
    : QObject(overlay), m_overlay(overlay), m_id(std::move(id)),
      m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_overlay)
            m_overlay->setBottomInset(value.toDouble());
    });
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
            &ModalKeyboardAvoidance::refresh);
    // The first inset is set without animation, so a layer opened while the keyboard is up starts
    // in its final place. The overlay must not be null here.
    m_target = keyboardInset(overlay);
    overlay->setBottomInset(m_target);
    build();
}

void ModalKeyboardAvoidance::refresh()
{
    if (!m_overlay)
        return;
    const double next = keyboardInset(m_overlay);
    // The signal can arrive with the height unchanged; restarting then would begin the easing
    // again and count a needless build.
    if (next == m_target)
        return;
    m_target = next;
    m_animation->stop();
    // Starts from the inset in effect, not the old target: interrupted at 120 on the way to 300, a
    // change to 0 runs from 120 without a jump.
    m_animation->setStartValue(m_overlay->bottomInset());
    m_animation->setEndValue(next);
    m_animation->start();
    build();
}

void ModalKeyboardAvoidance::build()
{
    // The count is raised after it is read, so the first report carries 0 while buildCount()
    // already returns 1.
    const int count = m_builds++;
    if (const DiagnosticSink& sink = diagnosticSink()) {
        sink(m_id, m_overlay, count);
        return;
    }
    qCDebug(lcKeyboardAvoidance).noquote()
        << QStringLiteral("[%1] build #%2 keyboard=%3").arg(m_id).arg(count).arg(m_target);
}

void ModalKeyboardAvoidance::setInsetSource(InsetSource source)
{
    insetSource() = std::move(source);
}

void ModalKeyboardAvoidance::setDiagnosticSink(DiagnosticSink sink)
{
    diagnosticSink() = std::move(sink);
}

double ModalKeyboardAvoidance::keyboardInset(const QWidget* window)
{
    const QWidget* top = window != nullptr ? window->window() : nullptr;
    // An installed source receives the top-level window, or null when there is none, and a
    // negative height from it counts as 0.
    return std::max(0.0, insetSource() ? insetSource()(top) : platformKeyboardInset(top));
}

} // namespace mirt::ui_kit
