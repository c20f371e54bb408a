/*
 * Tracks whether the keyboard or a pointer was used last and keeps one overlay widget over the
 * focused control or the current list row. An application-wide event filter only updates that flag
 * and asks for a placement; placeSoon() folds the requests of one turn into a single place(),
 * which reads focus and geometry afresh. The overlay is a child of the widget it marks and can be
 * destroyed with it; its guarded pointer then turns null and the next placement that shows a ring
 * creates another.
 */
#include "ui_kit/keyboard_focus_ring.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/theme_binding.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace mirt::ui_kit {

namespace {

// The guarded pointer turns null when the application object deletes its child, so install() never
// tests a dangling pointer.
QPointer<KeyboardFocusRing>& installedRing()
{
    static QPointer<KeyboardFocusRing> ring;
    return ring;
}

// The ring itself: a child on top of the control it marks, transparent to the pointer.
class FocusRingPainter final : public QWidget {
public:
    FocusRingPainter()
    {
        setObjectName(QStringLiteral("KeyboardFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The colour is read from the theme in paintEvent(), so a repaint is all a theme change
        // needs.
        ThemeBinding::bind(this, [this](const AppTheme&) { update(); });
    }

    void setRound(bool round)
    {
        if (round == m_round)
            return;
        m_round = round;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppThemeNotifier::of(this).scheme.primary, kWidth));
        painter.setBrush(Qt::NoBrush);
        // Moves the path in by half the pen width, or the widget's edge would clip the outer half
        // of the line. A round 40 x 40 control gets a 38 x 38 path with radius 19.
        const QRectF ring =
            QRectF(rect()).adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2);
        const double radius =
            m_round ? std::min(ring.width(), ring.height()) / 2 : std::min(6.0, ring.height() / 2);
        painter.drawRoundedRect(ring, radius, radius);
    }

private:
    static constexpr double kWidth = 2;
    bool m_round = false;
};

// Text inputs show focus by their caret and outline; a window has nothing to ring.
bool takesRing(const QWidget* widget)
{
    return widget != nullptr && !widget->isWindow() &&
           !widget->testAttribute(Qt::WA_InputMethodEnabled) &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

bool isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

} // namespace

KeyboardFocusRing::KeyboardFocusRing(QObject* parent) : QObject(parent)
{
    // A filter on the application object sees events before the widgets they are meant for, which
    // is how one instance can watch them all.
    qApp->installEventFilter(this);
}

void KeyboardFocusRing::install()
{
    if (installedRing() == nullptr && qApp != nullptr)
        installedRing() = new KeyboardFocusRing(qApp);
}

QWidget* KeyboardFocusRing::shownRing()
{
    const KeyboardFocusRing* ring = installedRing();
    return ring != nullptr && ring->m_ring != nullptr && ring->m_ring->isVisible() ? ring->m_ring
                                                                                   : nullptr;
}

void KeyboardFocusRing::setKeyboardUsed(bool used)
{
    if (m_keyboardUsed == used)
        return;
    m_keyboardUsed = used;
    placeSoon();
}

void KeyboardFocusRing::placeSoon()
{
    if (m_placePending)
        return;
    m_placePending = true;
    // The zero timer runs after the current event has been handled, when focus and geometry have
    // settled. The flag is cleared before place(), so that events raised by the placement can
    // request another one.
    QTimer::singleShot(0, this, [this] {
        m_placePending = false;
        place();
    });
}

void KeyboardFocusRing::place()
{
    m_target = QApplication::focusWidget();
    QWidget* host = m_target;
    QRect rect = host != nullptr ? host->rect() : QRect();
    // Nearly square controls up to 48 wide count as round: 40 x 41 does, 100 x 100 and 80 x 32 do
    // not.
    bool round = false;
    if (auto* view = qobject_cast<QAbstractItemView*>(host)) {
        // A list marks its current row; scrolled out of sight, none.
        host = view->viewport();
        // visualRect() is in viewport coordinates, hence the viewport as host. A row partly
        // scrolled out is ringed only over its visible part.
        rect = view->currentIndex().isValid()
                   ? view->visualRect(view->currentIndex()).intersected(host->rect())
                   : QRect();
    } else if (host != nullptr) {
        // Icon buttons are circles.
        round = qAbs(rect.width() - rect.height()) <= 2 && rect.width() <= 48;
    }
    // takesRing() is asked about the focused widget, not the viewport, and rejects null, so it
    // must come before host is dereferenced.
    const bool show = m_keyboardUsed && takesRing(m_target) && host->isVisible() && !rect.isEmpty();
    if (!show) {
        if (m_ring != nullptr)
            m_ring->hide();
        return;
    }
    if (m_ring == nullptr)
        m_ring = new FocusRingPainter;
    // Changing the parent hides a widget in Qt, so the show() at the end is also needed after a
    // move between controls.
    if (m_ring->parentWidget() != host)
        m_ring->setParent(host);
    static_cast<FocusRingPainter*>(m_ring.data())->setRound(round);
    if (m_ring->geometry() != rect)
        m_ring->setGeometry(rect);
    // Placing again runs on every repaint of the host: only what changed is touched, or the
    // ring would keep asking for repaints.
    if (host->children().constLast() != m_ring)
        m_ring->raise();
    if (!m_ring->isVisible())
        m_ring->show();
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setKeyboardUsed(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setKeyboardUsed(false);
        break;
    // The flag is written directly because setKeyboardUsed() skips placement when it is unchanged,
    // while a focus change always needs one. Other reasons, such as window activation, leave the
    // flag as it was.
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (isKeyboardReason(reason))
            m_keyboardUsed = true;
        else if (reason == Qt::MouseFocusReason)
            m_keyboardUsed = false;
        placeSoon();
        break;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        // The target is remembered even when it gets no ring, so this matches whichever widget was
        // focused at the last placement.
        if (watched == m_target)
            placeSoon();
        break;
    // For a list, scrolling repaints the viewport, which is the ring's parent and not the target,
    // so both are matched.
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Paint:
        // The control moved or resized, or a list scrolled or changed its current row.
        if (m_target != nullptr && m_ring != nullptr &&
            (watched == m_target || watched == m_ring->parentWidget()) && watched != m_ring)
            placeSoon();
        break;
    default:
        break;
    }
    // Events are only observed; returning true would keep them from their widgets.
    return false;
}

} // namespace mirt::ui_kit
