/*
 * Slides a panel in over a window from the right edge and completes a coroutine once it has gone.
 * One value, m_t, running from 0 (out of view) to 1 (fully in), drives it: each animation tick
 * goes through setValue, which recolours the barrier and asks the overlay for a new layout, and
 * the geometry callback turns m_t into a position. Closing reuses the same animation towards 0,
 * and its end closes the overlay, which lets present() complete.
 */
#include "editor/note_editor_side_sheet.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_overlay.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <memory>

namespace mirt::editor {

NoteEditorSideSheet::NoteEditorSideSheet(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_title(title), m_content(content)
{
    setObjectName(QStringLiteral("NoteEditorSideSheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* column = new QVBoxLayout(this);
    // Half the corner radius, 8 px, keeps the heading and content off the rounded left edge.
    column->setContentsMargins(kCornerRadius / 2, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("NoteEditorSideSheetTitle"));
    heading->setFont(theme.font(ui_kit::AppTextRole::titleMedium));
    heading->setContentsMargins(16, 14, 16, 10);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurface.name()));
    column->addWidget(heading);
    if (content != nullptr) {
        content->setParent(this);
        column->addWidget(content, 1);
    } else {
        column->addStretch(1);
    }
}

int NoteEditorSideSheet::sheetWidth(int windowWidth)
{
    // A window 400 wide gives 368, one 1000 wide gives 420, and one narrower than the gap gives 0,
    // never a negative width.
    return std::clamp(windowWidth - kWindowGap, 0, kMaxWidth);
}

// Serves a single showing, since m_closing is never set back to false.
QCoro::Task<void> NoteEditorSideSheet::present(QWidget* context)
{
    auto* overlay = new ui_kit::ModalOverlay(context);
    overlay->setObjectName(QStringLiteral("NoteEditorSideSheetOverlay"));
    m_overlay = overlay;
    auto* completion = new ui_kit::ModalCompletion(overlay);
    // The sheet keeps its full width and only its position changes. QRect::right() is the last
    // pixel inside, hence the + 1. In an area 1000 wide starting at x 0 the width is 420; at m_t
    // 0.5, 210 px are shown and the sheet starts at x 790.
    overlay->setSurface(this, [this](const QRect& area, const QWidget&) {
        const int width = sheetWidth(area.width());
        const int shown = int(std::lround(width * m_t));
        return QRect(area.right() + 1 - shown, area.y(), width, area.height());
    });
    connect(overlay, &ui_kit::ModalOverlay::barrierPressed, this, &NoteEditorSideSheet::requestClose);
    connect(overlay, &ui_kit::ModalOverlay::escapePressed, this, &NoteEditorSideSheet::requestClose);
    auto done = std::make_shared<ui_kit::ModalCompletion>();
    connect(overlay, &ui_kit::ModalOverlay::closed, completion, [completion] { completion->finish(); });
    connect(completion, &ui_kit::ModalCompletion::finished, done.get(),
            [done](const QVariant& result) { done->finish(result); });

    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kEnterMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setValue(value.toDouble()); });
    // The entrance ends here too, with m_closing still false, so only a finished slide out closes
    // the overlay.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_closing && m_overlay)
            m_overlay->close();
    });
    setValue(0);
    overlay->open();
    m_animation->start();
    co_await done->wait();
}

void NoteEditorSideSheet::requestClose()
{
    // Without an animation present() has not run, so there is nothing to slide out.
    if (m_closing || !m_animation)
        return;
    m_closing = true;
    m_animation->stop();
    // Starts from the position reached, not from 1, because the entrance may still be running.
    m_animation->setStartValue(m_t);
    m_animation->setEndValue(0.0);
    m_animation->setEasingCurve(QEasingCurve::InCubic);
    m_animation->setDuration(std::max(1, int(std::lround(kExitMs * m_t))));
    m_animation->start();
}

void NoteEditorSideSheet::finishAnimation()
{
    // Moving the time to the end also emits finished, so during a slide out this closes the
    // overlay.
    if (m_animation && m_animation->state() == QAbstractAnimation::Running)
        m_animation->setCurrentTime(m_animation->duration());
}

void NoteEditorSideSheet::setValue(double t)
{
    m_t = std::clamp(t, 0.0, 1.0);
    if (m_overlay) {
        QColor scrim(Qt::black);
        scrim.setAlphaF(float(kBarrierOpacity * m_t));
        m_overlay->setBarrierColor(scrim);
        m_overlay->relayout();
    }
}

// Rounds the two left corners only; the translucent background lets the barrier show through
// outside the path.
void NoteEditorSideSheet::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF r = rect();
    const double c = kCornerRadius;
    shape.moveTo(r.right() + 1, r.top());
    shape.lineTo(r.left() + c, r.top());
    shape.quadTo(r.left(), r.top(), r.left(), r.top() + c);
    shape.lineTo(r.left(), r.bottom() + 1 - c);
    shape.quadTo(r.left(), r.bottom() + 1, r.left() + c, r.bottom() + 1);
    shape.lineTo(r.right() + 1, r.bottom() + 1);
    shape.closeSubpath();
    painter.fillPath(shape, theme.scheme.surface);
}

} // namespace mirt::editor
