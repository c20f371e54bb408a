#include "ui_kit/modal_overlay.h"

#include "ui_kit/toast_layer.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace mirt::ui_kit {

namespace {

bool takesTabFocus(const QWidget* w)
{
    return w->isVisibleTo(w->window()) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

} // namespace

ModalOverlay::ModalOverlay(QWidget* anchor) : QWidget(anchor->window()), m_window(anchor->window())
{
    setObjectName(QStringLiteral("ModalOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(m_window->rect());
    m_window->installEventFilter(this);
    hide();
    // Taken now: a surface built before open() may already have pulled the keyboard into the
    // hidden layer (a page focusing its first field), and open() would then find none outside.
    m_focusBefore = QApplication::focusWidget();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) {
                if (now && m_surface && m_surface->isAncestorOf(now))
                    m_lastFocusInside = now;
                keepKeyboard(now);
            });
}

ModalOverlay::~ModalOverlay()
{
    if (!m_closing) {
        m_closing = true;
        emit closed();
    }
}

void ModalOverlay::setBarrierColor(const QColor& color)
{
    m_barrierColor = color;
    update();
}

void ModalOverlay::setSurface(QWidget* surface, Placement placement)
{
    m_surface = surface;
    m_placement = std::move(placement);
    surface->setParent(this);
    surface->installEventFilter(this);
    relayout();
}

void ModalOverlay::open()
{
    setGeometry(m_window->rect());
    relayout();
    show();
    raise();
    // Toasts stay above every modal layer.
    if (auto* toasts = m_window->findChild<ToastLayer*>(QString(), Qt::FindDirectChildrenOnly))
        toasts->raise();
    if (QWidget* focus = QApplication::focusWidget(); focus && !isAncestorOf(focus))
        m_focusBefore = focus;
    if (m_surface && !m_surface->isAncestorOf(QApplication::focusWidget()))
        m_surface->setFocus(Qt::PopupFocusReason);
}

void ModalOverlay::close()
{
    if (m_closing)
        return;
    m_closing = true;
    const bool heldFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (heldFocus) {
        // Hiding hands the keyboard to the window's next widget, often one under the layers.
        QWidget* back = m_focusBefore;
        if (!back || !back->isVisible()) {
            const QList<ModalOverlay*> below = openOverlays(m_window);
            back = below.isEmpty() ? nullptr : below.last()->surface();
        }
        if (back && back->isVisible())
            back->setFocus(Qt::OtherFocusReason);
    }
    emit closed();
    deleteLater();
}

bool ModalOverlay::isTopLayer() const
{
    const QList<ModalOverlay*> open = openOverlays(m_window);
    return !open.isEmpty() && open.last() == this;
}

void ModalOverlay::keepKeyboard(QWidget* now)
{
    if (now && m_holdsEveryKey && !m_closing && isVisible() && m_surface &&
        now->window() == m_window && !isAncestorOf(now) && isTopLayer()) {
        // Nothing below may hold the keyboard while this layer waits for its answer.
        QWidget* back = m_lastFocusInside && m_lastFocusInside->isVisible()
                            ? m_lastFocusInside.data()
                            : m_surface.data();
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Otherwise only a keyboard left with no one (its holder went) is taken back; a widget that
    // takes it on purpose keeps it.
    if (now || m_closing || !isVisible() || !m_surface || !m_window ||
        QApplication::activeWindow() != m_window)
        return;
    // Looked at once the change has settled: a page handing the keyboard on in steps, or a
    // layer opening above, ends inside the right layer.
    QTimer::singleShot(0, this, [self = QPointer<ModalOverlay>(this)] {
        if (!self || self->m_closing || !self->isVisible() || !self->m_surface ||
            QApplication::activeWindow() != self->m_window || !self->isTopLayer() ||
            QApplication::focusWidget() != nullptr)
            return;
        self->m_surface->setFocus(Qt::OtherFocusReason);
    });
}

void ModalOverlay::relayout()
{
    if (!m_surface || !m_placement)
        return;
    const QRect target = m_placement(placementArea(), *m_surface);
    if (m_surface->geometry() != target)
        m_surface->setGeometry(target);
}

void ModalOverlay::setBottomInset(double inset)
{
    inset = std::max(0.0, inset);
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    relayout();
}

QRect ModalOverlay::placementArea() const
{
    const int bottom = std::min(height(), int(std::lround(m_bottomInset)));
    return rect().adjusted(0, 0, 0, -bottom);
}

QList<ModalOverlay*> ModalOverlay::openOverlays(const QWidget* widget)
{
    QList<ModalOverlay*> result;
    if (widget == nullptr)
        return result;
    for (ModalOverlay* overlay :
         widget->window()->findChildren<ModalOverlay*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!overlay->isClosing())
            result << overlay;
    }
    return result;
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
    } else if (watched == m_window && event->type() == QEvent::KeyPress && m_holdsEveryKey &&
               !m_closing && isVisible() && isTopLayer()) {
        // A press with no focused widget goes to the window itself, where the chords listen.
        event->accept();
        return true;
    } else if (watched == m_surface && event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    if (m_barrierColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_barrierColor);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_surface || !m_surface->geometry().contains(event->position().toPoint()))
        emit barrierPressed();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit escapePressed();
        return;
    }
    if (m_holdsEveryKey) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    if (!m_surface)
        return true;
    // Tab moves between the surface's own controls and stops at its first and last one.
    QList<QWidget*> chain;
    for (QWidget* w = m_surface->nextInFocusChain(); w != m_surface; w = w->nextInFocusChain()) {
        if (m_surface->isAncestorOf(w) && takesTabFocus(w))
            chain << w;
    }
    if (chain.isEmpty())
        return true;
    QWidget* current = QApplication::focusWidget();
    qsizetype index = chain.indexOf(current);
    if (index < 0) {
        chain[next ? 0 : chain.size() - 1]->setFocus(next ? Qt::TabFocusReason
                                                          : Qt::BacktabFocusReason);
        return true;
    }
    index = std::clamp<qsizetype>(index + (next ? 1 : -1), 0, chain.size() - 1);
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace mirt::ui_kit
