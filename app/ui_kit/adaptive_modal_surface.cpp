#include "ui_kit/adaptive_modal_surface.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_escape_state.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_overlay.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace mirt::ui_kit {

namespace {

constexpr int kHandleWidth = 40;
constexpr int kHandleHeight = 4;
constexpr int kHandleTop = 8;
constexpr int kHandleBottom = 4;

bool isEditableText(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    // Custom text fields (the code editor's) take input method text.
    return w->testAttribute(Qt::WA_InputMethodEnabled);
}

QPainterPath surfacePath(const QRectF& rect, bool topCornersOnly)
{
    const double r = ModalLayout::kCornerRadius;
    QPainterPath path;
    if (!topCornersOnly) {
        path.addRoundedRect(rect, r, r);
        return path;
    }
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + r);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(rect.right() - r, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

AdaptiveModalSurface::AdaptiveModalSurface(bool isSheet, const AdaptiveModalOptions& options,
                                           const AppTheme& theme, ModalRouteFactory routes,
                                           ModalCompletion* completion, ModalOverlay* overlay)
    : m_isSheet(isSheet), m_options(options), m_theme(theme), m_completion(completion),
      m_overlay(overlay)
{
    setObjectName(isSheet ? QStringLiteral("AdaptiveModalSheet")
                          : QStringLiteral("AdaptiveModalDialog"));
    // Clicking empty space in the modal takes focus out of a field; Tab never stops here.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Pages stand on the surface colour; sliding pages fill with it.
    QPalette surfacePalette = palette();
    surfacePalette.setColor(QPalette::Window, theme.scheme.surface);
    setPalette(surfacePalette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, handleAreaHeight(), 0, 0);
    column->setSpacing(0);
    m_navigator = new ModalNavigator(std::move(routes), this);
    column->addWidget(m_navigator);
    m_navigator->installEventFilter(this);
    connect(m_navigator, &ModalNavigator::pagesChanged, this, [this] {
        if (m_overlay)
            m_overlay->relayout();
    });

    if (m_isSheet) {
        m_reveal = 0;
        m_revealAnimation = new QVariantAnimation(this);
        m_revealAnimation->setDuration(kSheetRevealMs);
        m_revealAnimation->setStartValue(0.0);
        m_revealAnimation->setEndValue(1.0);
        m_revealAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_revealAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) {
                    m_reveal = value.toDouble();
                    if (m_overlay)
                        m_overlay->relayout();
                });
        m_revealAnimation->start();
    }
}

void AdaptiveModalSurface::close(const QVariant& result)
{
    if (m_completion)
        m_completion->finish(result);
    if (m_overlay)
        m_overlay->close();
}

void AdaptiveModalSurface::runDismissChain(const QVariant& result)
{
    // The same key press was already handled by a control inside the modal.
    if (ModalEscapeState::pendingEscapeDeferrals() > 0)
        return;
    if (ModalEscapeState::hasAnyDropdownOpen()) {
        ModalEscapeState::dismissAnyDropdown();
        return;
    }
    if (ModalEscapeState::pendingDropdownEscapeSuppressions() > 0)
        return;
    if (focusIsInEditableText()) {
        setFocus(Qt::OtherFocusReason);
        ModalEscapeState::markAdaptiveModalEscapeDeferral();
        return;
    }
    leaveTopPage(result);
}

void AdaptiveModalSurface::leaveTopPage(const QVariant& result)
{
    if (m_options.confirmLeave) {
        (void)leaveAfterCheck(true, result);
        return;
    }
    if (m_navigator->canPop())
        m_navigator->pop();
    else
        close(result);
}

QCoro::Task<void> AdaptiveModalSurface::leaveAfterCheck(bool mayGoBack, QVariant result)
{
    // A second Escape while the check asks is not a second request to leave.
    if (m_leaveCheckRunning)
        co_return;
    m_leaveCheckRunning = true;
    QPointer<AdaptiveModalSurface> self(this);
    const bool allowed = co_await m_options.confirmLeave();
    if (!self)
        co_return;
    m_leaveCheckRunning = false;
    if (!allowed)
        co_return;
    if (mayGoBack && m_navigator->canPop())
        m_navigator->pop();
    else
        close(result);
}

bool AdaptiveModalSurface::focusIsInEditableText() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !isAncestorOf(focus))
        return false;
    for (const QWidget* w = focus; w != nullptr && w != this; w = w->parentWidget()) {
        if (isEditableText(w))
            return true;
    }
    return false;
}

int AdaptiveModalSurface::handleAreaHeight() const
{
    const bool hasHandle =
        m_isSheet && m_options.narrowPresentation == AdaptiveModalNarrowPresentation::sheet;
    return hasHandle ? kHandleTop + kHandleHeight + kHandleBottom : 0;
}

double AdaptiveModalSurface::sheetMinExtent() const
{
    return m_options.narrowPresentation == AdaptiveModalNarrowPresentation::fullScreen
               ? kSheetInitialExtent
               : kSheetMinExtent;
}

int AdaptiveModalSurface::heightForWidth(int width) const
{
    return handleAreaHeight() + m_navigator->heightForWidth(width);
}

QRect AdaptiveModalSurface::placement(const QRect& area) const
{
    if (m_isSheet) {
        // `area` already leaves out an on-screen keyboard (ModalKeyboardAvoidance).
        const int available = std::max(0, area.height());
        const int height = int(std::lround(available * m_extent));
        const int hidden = int(std::lround(height * (1.0 - m_reveal)));
        return QRect(area.left(), area.top() + available - height + hidden, area.width(), height);
    }
    const QSizeF max = ModalLayout::dialogMaxSize(m_options.size, QSizeF(area.size()));
    const int width = int(std::floor(max.width()));
    const int maxHeight = int(std::floor(max.height()));
    // Short pages make a smaller dialog; long ones scroll inside the largest box.
    const int height = std::min(maxHeight, std::max(1, heightForWidth(width)));
    // The dialog opens centred; once it has been seen and its pages grow or shrink, its top
    // stays where it is and only the bottom edge moves, so that nothing jumps under the
    // pointer. It moves up only when the largest box, centred, would not hold it any more, and
    // centres again in a window of another size.
    const int centredTop = area.top() + (area.height() - height) / 2;
    if (!m_painted || !m_dialogTop || m_dialogArea != area)
        m_dialogTop = centredTop;
    const int lowestBottom = area.top() + (area.height() + maxHeight) / 2;
    m_dialogTop = std::min(*m_dialogTop, lowestBottom - height);
    m_dialogArea = area;
    return QRect(area.left() + (area.width() - width) / 2, *m_dialogTop, width, height);
}

void AdaptiveModalSurface::paintEvent(QPaintEvent*)
{
    // From the first picture on the dialog's top stays put (placement()).
    m_painted = true;
    // The theme may have switched while the modal is open.
    m_theme = AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, m_isSheet ? 0.5 : -0.5);
    const QPainterPath path = surfacePath(box, m_isSheet);
    painter.fillPath(path, m_theme.scheme.surface);
    QColor border = m_theme.scheme.outlineVariant;
    border.setAlphaF(0.6f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);

    if (handleAreaHeight() > 0) {
        QColor handle = m_theme.scheme.onSurfaceVariant;
        handle.setAlphaF(0.4f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(handle);
        painter.drawRoundedRect(
            QRectF((width() - kHandleWidth) / 2.0, kHandleTop, kHandleWidth, kHandleHeight), 2, 2);
    }
}

void AdaptiveModalSurface::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        runDismissChain();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AdaptiveModalSurface::mousePressEvent(QMouseEvent* event)
{
    if (m_isSheet && event->button() == Qt::LeftButton &&
        event->position().y() <= std::max(handleAreaHeight(), kHandleTop * 2)) {
        m_dragging = true;
        m_dragStartY = event->globalPosition().y();
        m_dragStartExtent = m_extent;
        event->accept();
        return;
    }
    // A press a control inside the card left unhandled ends here: the overlay judges by
    // position, and a control of a page still sliding in may lie beyond the card's edge.
    event->accept();
}

void AdaptiveModalSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_overlay) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double areaHeight = std::max(1, m_overlay->placementArea().height());
    const double delta = (event->globalPosition().y() - m_dragStartY) / areaHeight;
    m_extent = std::clamp(m_dragStartExtent - delta, sheetMinExtent(), kSheetMaxExtent);
    m_overlay->relayout();
    event->accept();
}

void AdaptiveModalSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
    // Only the draggable presentation closes when pulled down to its smallest height.
    const bool atMinimum = m_extent <= sheetMinExtent() + 0.001;
    if (!atMinimum || m_options.narrowPresentation != AdaptiveModalNarrowPresentation::sheet)
        return;
    if (m_options.confirmLeave) {
        // Kept open while the check asks; a refusal brings the sheet back up.
        m_extent = kSheetInitialExtent;
        if (m_overlay)
            m_overlay->relayout();
        (void)leaveAfterCheck(false, {});
        return;
    }
    close();
}

bool AdaptiveModalSurface::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_navigator && event->type() == QEvent::Resize)
        updateNavigatorMask();
    return QWidget::eventFilter(watched, event);
}

void AdaptiveModalSurface::updateNavigatorMask()
{
    // Pages sliding over each other keep to the rounded corners; under a drag handle the
    // corners lie outside the navigator anyway.
    if (handleAreaHeight() > 0) {
        m_navigator->clearMask();
        for (QWidget* guard : std::as_const(m_cornerGuards))
            guard->hide();
        return;
    }
    const QRectF box(QPointF(0, 0), QSizeF(m_navigator->size()));
    m_navigator->setMask(QRegion(surfacePath(box, m_isSheet).toFillPolygon().toPolygon()));
    // Qt scrolls by copying pixels within a rectangle and knows nothing of the mask: a page
    // scrolled under a rounded corner would copy the scrim from outside the corner into the
    // page. A transparent widget over each rounded corner makes every scroll that reaches a
    // corner repaint instead of copy.
    const int r = int(std::ceil(ModalLayout::kCornerRadius));
    const QRect navigator = m_navigator->geometry();
    QList<QRect> corners{QRect(navigator.topLeft(), QSize(r, r)),
                         QRect(navigator.right() - r + 1, navigator.top(), r, r)};
    if (!m_isSheet) {
        corners << QRect(navigator.left(), navigator.bottom() - r + 1, r, r)
                << QRect(navigator.right() - r + 1, navigator.bottom() - r + 1, r, r);
    }
    while (m_cornerGuards.size() < corners.size()) {
        auto* guard = new QWidget(this);
        guard->setObjectName(QStringLiteral("AdaptiveModalCornerGuard"));
        guard->setAttribute(Qt::WA_TransparentForMouseEvents);
        guard->setAttribute(Qt::WA_NoSystemBackground);
        guard->setFocusPolicy(Qt::NoFocus);
        m_cornerGuards << guard;
    }
    for (int i = 0; i < m_cornerGuards.size(); ++i) {
        QWidget* guard = m_cornerGuards[i];
        guard->setVisible(i < corners.size());
        if (i < corners.size()) {
            guard->setGeometry(corners[i]);
            guard->raise();
        }
    }
}

} // namespace mirt::ui_kit
