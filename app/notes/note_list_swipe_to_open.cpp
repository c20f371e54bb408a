/*
 * Lets a leftward drag pull the list aside, uncovering a panel on the right, and calls a callback
 * when the release comes far enough out. Mouse and touch events from watched widgets arrive in
 * eventFilter, which turns them into pointerDown, pointerMove, pointerUp and pointerCancel. These
 * keep the press point and the drag and opening flags, and shift the body through setReveal, as
 * the return animation does. After an opening the body stays shifted until something brings it
 * back, such as resetAfterNavigation, a new show or entering selection.
 */
#include "notes/note_list_swipe_to_open.h"

#include "notes/note_list_action_icons.h"
#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/theme_binding.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace mirt::notes {

using platform::localized;

NoteListSwipeToOpen::NoteListSwipeToOpen(QWidget* body, QWidget* parent)
    : QWidget(parent), m_body(body), m_panel(new QWidget(this)), m_panelIcon(new QLabel),
      m_panelLabel(new QLabel), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("note-list-swipe-to-open"));
    m_panel->setObjectName(QStringLiteral("note-list-swipe-panel"));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(6);
    column->addStretch(1);
    m_panelIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_panelIcon);
    m_panelLabel->setAlignment(Qt::AlignCenter);
    m_panelLabel->setObjectName(QStringLiteral("note-list-swipe-label"));
    column->addWidget(m_panelLabel);
    column->addStretch(1);
    m_body->setParent(this);
    // The body lies above the panel, so the panel comes into view only as the body slides off it.
    m_body->raise();

    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setReveal(value.toDouble()); });
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, &NoteListSwipeToOpen::updatePanel);
    updatePanel();
}

double NoteListSwipeToOpen::revealFor(double distance)
{
    // Up to the panel's width the body follows the pointer exactly; beyond it, 10 more pixels add
    // 10 * kOverdragFactor. Both branches give kPanelWidth at the boundary, so the body does not
    // jump there.
    return distance <= kPanelWidth ? distance
                                   : kPanelWidth + (distance - kPanelWidth) * kOverdragFactor;
}

void NoteListSwipeToOpen::watch(QWidget* view)
{
    view->installEventFilter(this);
}

void NoteListSwipeToOpen::setSwipeEnabled(bool enabled, bool selectionMode)
{
    const bool enteredSelection = selectionMode && !m_selectionMode;
    m_selectionMode = selectionMode;
    m_enabled = enabled;
    // Only the step into selection resets, not a repeated call during it. The reset cannot wait
    // for the release, because pointerUp returns early while swiping is disabled.
    if (enteredSelection) {
        m_animation->stop();
        setReveal(0);
        m_down.reset();
        m_dragging = false;
        m_opening = false;
    }
}

void NoteListSwipeToOpen::setContinueEditing(bool continueEditing)
{
    if (continueEditing != m_continueEditing) {
        m_continueEditing = continueEditing;
        updatePanel();
    }
}

QString NoteListSwipeToOpen::panelText() const
{
    return m_panelLabel->text();
}

bool NoteListSwipeToOpen::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void NoteListSwipeToOpen::updatePanel()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    constexpr int kIconSize = 26;
    const QIcon icon =
        m_continueEditing
            ? NoteListActionIcons::icon(NoteListActionIcon::edit, theme.scheme.primary, kIconSize)
            : ui_kit::AppIcons::icon(ui_kit::AppIcon::add, theme.scheme.primary, kIconSize);
    ui_kit::ThemeBinding::setLabelIcon(m_panelIcon, icon, kIconSize);
    const QString text = m_continueEditing ? localized("Continue editing", "继续编辑")
                                           : localized("New Note", "新建笔记");
    m_panelLabel->setFont(theme.fontOfSize(13, 500));
    QPalette palette = m_panelLabel->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.primary);
    m_panelLabel->setPalette(palette);
    // The 16 pixels are the panel layout's left and right margins of 8. The font has to be set
    // before this, since the text is measured with it.
    const int room = static_cast<int>(kPanelWidth) - 16;
    m_panelLabel->setText(
        QFontMetrics(m_panelLabel->font()).elidedText(text, Qt::ElideRight, room));
}

void NoteListSwipeToOpen::pointerDown(const QPointF& global)
{
    if (!m_enabled) {
        return;
    }
    m_dragging = false;
    m_opening = false;
    m_down = global;
    // Stopping the animation leaves the body where it is; the next leftward drag sets the shift
    // from this press point, not from what was left over.
    m_animation->stop();
}

void NoteListSwipeToOpen::pointerMove(const QPointF& global)
{
    if (!m_enabled || m_opening || !m_down) {
        return;
    }
    const double dx = global.x() - m_down->x();
    const double dy = std::abs(global.y() - m_down->y());
    // With dx = -60 and dy = 20 this counts as a swipe if kHorizontalDominance is 3 or less. A
    // move that ends up right of the press or too steep closes the panel, but m_down stays, so the
    // same press can take the drag up again.
    if (dx < 0 && std::abs(dx) >= kHorizontalDominance * dy) {
        m_dragging = true;
        setReveal(revealFor(std::abs(dx)));
        return;
    }
    if (m_dragging && m_reveal != 0) {
        setReveal(0);
    }
    m_dragging = false;
}

void NoteListSwipeToOpen::pointerUp()
{
    if (!m_enabled || m_opening) {
        return;
    }
    const bool fromKnownPosition = m_down.has_value();
    const bool dragged = m_dragging;
    const double reveal = m_reveal;
    // The state is copied and cleared before the callback runs, so a handler that calls back in
    // finds the drag already over.
    m_down.reset();
    m_dragging = false;
    if (fromKnownPosition && dragged && reveal >= kOpenReveal) {
        // The flag makes later moves and releases do nothing until the next press, a cancel or
        // entering selection clears it.
        m_opening = true;
        if (m_onOpen) {
            m_onOpen();
        }
        return;
    }
    animateBack();
}

void NoteListSwipeToOpen::pointerCancel()
{
    if (!m_enabled) {
        return;
    }
    m_down.reset();
    m_dragging = false;
    m_opening = false;
    animateBack();
}

void NoteListSwipeToOpen::animateBack()
{
    if (m_reveal == 0) {
        return;
    }
    // The slide starts at the current reveal, so a release halfway out returns from there without
    // a jump.
    m_animation->stop();
    m_animation->setStartValue(m_reveal);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

void NoteListSwipeToOpen::resetReveal()
{
    m_animation->stop();
    setReveal(0);
}

void NoteListSwipeToOpen::resetAfterNavigation()
{
    // The zero timer first returns to the event loop, and the delay counts from then. Destroying
    // the widget cancels either timer, as it is their context object; a drag under way when the
    // delay ends is left alone.
    QPointer<NoteListSwipeToOpen> self(this);
    QTimer::singleShot(0, this, [self] {
        QTimer::singleShot(kResetAfterNavigationMs, self, [self] {
            if (self && !self->m_dragging) {
                self->resetReveal();
            }
        });
    });
}

void NoteListSwipeToOpen::setReveal(double reveal)
{
    if (reveal == m_reveal) {
        return;
    }
    m_reveal = reveal;
    layoutChildren();
    update();
}

void NoteListSwipeToOpen::layoutChildren()
{
    // A reveal of 40.6 rounds to 41 and puts the body at x = -41. The panel does not move, so a
    // pull past its width shows bare tint between the two.
    m_body->setGeometry(rect().translated(-static_cast<int>(std::lround(m_reveal)), 0));
    m_panel->setGeometry(width() - static_cast<int>(kPanelWidth), 0,
                         static_cast<int>(kPanelWidth), height());
    m_panel->setVisible(m_reveal > 0);
}

void NoteListSwipeToOpen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void NoteListSwipeToOpen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back from the note page shows the list unshifted.
    if (!m_dragging && m_reveal != 0) {
        resetReveal();
    }
}

void NoteListSwipeToOpen::paintEvent(QPaintEvent*)
{
    if (m_reveal <= 0) {
        return;
    }
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QColor tint = theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer
                                                          : theme.scheme.primary;
    tint.setAlphaF(0.25f);
    QPainter painter(this);
    painter.fillRect(rect(), tint);
    // The body draws no background of its own: it slides over the tint as a solid page.
    painter.fillRect(m_body->geometry(), theme.scheme.surface);
}

bool NoteListSwipeToOpen::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt may also send mouse events made from touches; while a touch is active they are
        // skipped, so one gesture is not counted twice.
        if (mouse->button() == Qt::LeftButton && !m_touchActive) {
            pointerDown(mouse->globalPosition());
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A move counts only between a press and its release, which pointerMove checks.
        if (!m_touchActive) {
            pointerMove(mouse->globalPosition());
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !m_touchActive) {
            pointerUp();
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty()) {
            break;
        }
        // Only the first touch point steers the swipe, in global coordinates, which do not shift
        // along with the body.
        const QPointF global = touch->points().constFirst().globalPosition();
        if (event->type() == QEvent::TouchBegin) {
            m_touchActive = true;
            pointerDown(global);
        } else if (event->type() == QEvent::TouchUpdate) {
            pointerMove(global);
        } else {
            m_touchActive = false;
            pointerUp();
        }
        break;
    }
    case QEvent::TouchCancel:
        m_touchActive = false;
        pointerCancel();
        break;
    default:
        break;
    }
    // Watching only: the list, its rows and pull to refresh still get every event.
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::notes
