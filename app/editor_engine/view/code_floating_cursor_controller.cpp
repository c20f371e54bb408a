/*
 * Keeps one state value for the floating caret and tells listeners when it changes. Gestures and
 * glide ticks both go through setFloatingCursorPositions, which also switches the real caret's
 * blinking, and setState drops values equal to the current one. A glide needs a floating and a
 * final offset stored beforehand; its last tick clears the state, which hides the floating caret.
 * The blink controller is held as a plain pointer and must stay alive until dispose has run.
 */
#include "editor_engine/view/code_floating_cursor_controller.h"

#include "editor_engine/view/code_cursor_blink_controller.h"

#include <QEasingCurve>

namespace mirt::engine {

CodeFloatingCursorController::~CodeFloatingCursorController()
{
    dispose();
}

void CodeFloatingCursorController::setBlinkController(CodeCursorBlinkController* blink)
{
    Q_ASSERT_X(!m_blink, "CodeFloatingCursorController", "blink controller handed over twice");
    if (!m_blink)
        m_blink = blink;
}

void CodeFloatingCursorController::setAnimation(QVariantAnimation* animation)
{
    Q_ASSERT_X(!m_animation, "CodeFloatingCursorController", "animation handed over twice");
    if (m_animation || !animation)
        return;
    m_animation = animation;
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kGlideMs);
    // 1 - (1 - t)^2.
    m_animation->setEasingCurve(QEasingCurve::OutQuad);
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, m_animation,
                     [this](const QVariant& value) { onGlideTick(value.toDouble()); });
}

bool CodeFloatingCursorController::isGliding() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// Blinking is switched only when the caret appears or disappears, so moves and glide ticks in
// between leave it alone. Called without arguments, this hides the caret and clears the final
// offset and selection too.
void CodeFloatingCursorController::setFloatingCursorPositions(
    std::optional<QPointF> floating, std::optional<QPointF> preview,
    std::optional<QPointF> finalOffset, std::optional<CodeLineSelection> finalSelection)
{
    const bool wasShown = isShown();
    if (m_blink && !wasShown && floating)
        m_blink->stopBlink();
    else if (m_blink && wasShown && !floating)
        m_blink->startBlink();
    setState({floating, preview, finalOffset, finalSelection});
}

void CodeFloatingCursorController::updatePreviewCursorOffset(std::optional<QPointF> preview)
{
    CodeFloatingCursorState state = m_state;
    state.previewCursorOffset = preview;
    setState(state);
}

void CodeFloatingCursorController::animateDisableFloatingCursor()
{
    if (!m_animation)
        return;
    m_animation->stop();
    m_animation->setCurrentTime(0);
    m_animation->start();
}

void CodeFloatingCursorController::stopGlide()
{
    // The state keeps what the last tick stored, so the caret stays shown until new positions are
    // set.
    if (m_animation)
        m_animation->stop();
}

void CodeFloatingCursorController::onGlideTick(double t)
{
    if (m_disposed || !m_animation)
        return;
    // Tested before the offsets, so the end of a glide clears the state even when there was
    // nothing to move.
    if (m_animation->currentTime() >= m_animation->duration()) {
        setFloatingCursorPositions();
        return;
    }
    // Nothing to glide from or to: a state cleared by a new gesture or never set.
    if (!m_state.floatingCursorOffset || !m_state.finalCursorOffset)
        return;
    // Each tick overwrites this start, so t is a share of the distance left: from 0 to 100, 0.5
    // gives 50 and a following 0.75 gives 87.5.
    const QPointF from = *m_state.floatingCursorOffset;
    const QPointF to = *m_state.finalCursorOffset;
    setFloatingCursorPositions(from + (to - from) * t, m_state.previewCursorOffset,
                               m_state.finalCursorOffset, m_state.finalCursorSelection);
}

void CodeFloatingCursorController::setState(const CodeFloatingCursorState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_notifier.notifyListeners();
}

void CodeFloatingCursorController::dispose()
{
    if (m_disposed)
        return;
    if (m_animation)
        m_animation->stop();
    // Must come before the notifier and the blink pointer are let go, so that listeners still see
    // the caret vanish and blinking resumes.
    setFloatingCursorPositions();
    m_disposed = true;
    m_notifier.dispose();
    m_blink = nullptr;
}

} // namespace mirt::engine
