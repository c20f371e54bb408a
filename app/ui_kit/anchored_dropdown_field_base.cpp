/*
 * Draws a form field that shows one line of text beside an arrow or spinner, and turns clicks and
 * keys into requests to open or close its list. Setters and event handlers change small pieces of
 * state and ask for a repaint; paintEvent then works out colours and rectangles from that state
 * and the current theme. Three animations feed it progress values for the text colour, the arrow
 * and the spinner. The input handlers do not touch m_menuOpen themselves: it changes through
 * setMenuOpen, which also turns the arrow. paintEvent stores the text colour it drew, and the next
 * colour fade starts from there.
 */
#include "ui_kit/anchored_dropdown_field_base.h"

#include "platform/logging.h"
#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/inline_form_dropdown_content.h"
#include "ui_kit/inline_form_dropdown_trailing.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace mirt::ui_kit {

namespace {

// A screen reader reads the field as a combo box: its name, else its hint, and the value shown.
class DropdownFieldAccessible final : public QAccessibleWidget {
public:
    explicit DropdownFieldAccessible(AnchoredDropdownFieldBase* field)
        : QAccessibleWidget(field, QAccessible::ComboBox)
    {
    }

    // A name or value set on the widget itself wins; the fallbacks apply when it is empty. A
    // placeholder is not reported as a value, so a reader does not announce the prompt as a choice
    // already made.
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        const auto* field = static_cast<const AnchoredDropdownFieldBase*>(widget());
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return field->decoration().hintText.isEmpty() ? field->displayText()
                                                          : field->decoration().hintText;
        if (kind == QAccessible::Value && own.isEmpty() && !field->isPlaceholder())
            return field->displayText();
        return own;
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const bool open = static_cast<const AnchoredDropdownFieldBase*>(widget())->isMenuOpen();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        return state;
    }
};

// Qt calls this with the object's class name and then with those of its base classes, so
// subclasses of the field match once the walk reaches this base. Returning null leaves the object
// to other factories; Qt takes ownership of a returned interface.
QAccessibleInterface* dropdownFieldAccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(AnchoredDropdownFieldBase::staticMetaObject.className()))
        return nullptr;
    auto* field = qobject_cast<AnchoredDropdownFieldBase*>(object);
    return field != nullptr ? new DropdownFieldAccessible(field) : nullptr;
}

} // namespace

namespace {

MIRT_LOGGING_CATEGORY(lcDropdownField, "mirt.ui_kit.AppAnchoredDropdownField")

constexpr double kTrailingGap = 4;
constexpr int kSpinPeriodMs = 900;

// Blends each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b, and alpha
// 0.4 towards 1.0 at t = 0.5 gives 0.7.
QColor mixColors(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

AnchoredDropdownFieldBase::AnchoredDropdownFieldBase(QWidget* parent)
    : QWidget(parent), m_colorAnimation(new QVariantAnimation(this)),
      m_arrowAnimation(new QVariantAnimation(this)), m_spinAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The static initialiser runs once per process, during construction of the first field, so
    // later fields find the factory already installed.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&dropdownFieldAccessibleFactory);
        return true;
    }();
    (void)accessibleInstalled;

    // This animates a progress from 0 to 1 rather than the colour itself, so the target can still
    // change while a fade runs.
    m_colorAnimation->setDuration(InlineFormDropdownContent::kColorAnimationMs);
    m_colorAnimation->setStartValue(0.0);
    m_colorAnimation->setEndValue(1.0);
    connect(m_colorAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        m_colorProgress = t.toDouble();
        update();
    });

    // No start or end value here: setMenuOpen sets both before each run.
    m_arrowAnimation->setDuration(InlineFormDropdownTrailing::kArrowTurnMs);
    connect(m_arrowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_arrowTurn = v.toDouble();
        update();
    });

    m_spinAnimation->setDuration(kSpinPeriodMs);
    m_spinAnimation->setStartValue(0.0);
    m_spinAnimation->setEndValue(360.0);
    // A loop count of -1 repeats until setLoading(false) stops it; one turn takes 900 ms, so the
    // angle is 90 after 225 ms.
    m_spinAnimation->setLoopCount(-1);
    connect(m_spinAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_spinAngle = v.toDouble();
        update();
    });
}

void AnchoredDropdownFieldBase::setDecoration(InlineFormDropdownDecoration decoration)
{
    m_decoration = std::move(decoration);
    // The padding comes from the decoration and is part of sizeHint, so the layout has to measure
    // again.
    updateGeometry();
    update();
}

void AnchoredDropdownFieldBase::setContent(const QString& text, bool placeholder)
{
    if (text == m_text && placeholder == m_placeholder)
        return;
    m_text = text;
    // Must be compared before m_placeholder is overwritten; a change of text alone does not fade
    // the colour.
    const bool kindChanged = placeholder != m_placeholder;
    m_placeholder = placeholder;
    if (kindChanged)
        animateTextColor();
    update();
}

void AnchoredDropdownFieldBase::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    m_arrowAnimation->stop();
    // Starts from the arrow's present position, so reversing midway does not jump: closing at 0.3
    // runs from 0.3 back to 0.
    m_arrowAnimation->setStartValue(m_arrowTurn);
    m_arrowAnimation->setEndValue(open ? 0.5 : 0.0);
    m_arrowAnimation->start();
    update();
}

void AnchoredDropdownFieldBase::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading)
        m_spinAnimation->start();
    else
        m_spinAnimation->stop();
    refreshFocusPolicy();
    animateTextColor();
    update();
}

void AnchoredDropdownFieldBase::claimFocus()
{
    // The old holder loses focus even when this field cannot take it, so a text field elsewhere
    // does not keep its cursor.
    QWidget* current = QApplication::focusWidget();
    if (current != nullptr && current != this)
        current->clearFocus();
    // setFocus ignores the focus policy, so the check is what keeps a non-interactive field from
    // taking focus.
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
}

void AnchoredDropdownFieldBase::refreshFocusPolicy()
{
    // Has to run again whenever isInteractive() may change. Switching to NoFocus does not remove
    // focus already held, which is why the key handler checks isInteractive() itself.
    setFocusPolicy(isInteractive() ? Qt::StrongFocus : Qt::NoFocus);
}

void AnchoredDropdownFieldBase::logFailure(const char* what, const std::exception_ptr& failure)
{
    qCCritical(lcDropdownField).noquote() << what << platform::Logging::describe(failure);
}

QColor AnchoredDropdownFieldBase::targetTextColor() const
{
    return InlineFormDropdownContent::textColor(AppThemeNotifier::of(this).scheme, isEnabled(),
                                                m_placeholder, m_loading);
}

void AnchoredDropdownFieldBase::animateTextColor()
{
    // Nothing drawn yet: the first paint uses the right colour at once.
    if (!m_textColor.isValid() || !isVisible())
        return;
    // Taking the last painted colour lets a fade that interrupts another continue from the blended
    // shade on screen.
    m_colorFrom = m_textColor;
    m_colorProgress = 0;
    // start() does nothing on a running animation, so without the stop a second change would not
    // restart the fade.
    m_colorAnimation->stop();
    m_colorAnimation->start();
}

QSize AnchoredDropdownFieldBase::sizeHint() const
{
    const AppTheme theme = AppThemeNotifier::of(this);
    const auto look = InlineFormDropdownDecoration::resolve(theme, m_decoration, m_menuOpen);
    const QFontMetrics metrics(InlineFormDropdownContent::textStyle(theme));
    const double icon = InlineFormDropdownTrailing::iconSize(theme);
    // The taller of text and icon sets the height: text 20, icon 24 and padding 12 above and below
    // give 24 + 24 + 2 = 50.
    const double height = std::max<double>(metrics.height(), icon) + look.contentPadding.top() +
                          look.contentPadding.bottom() + 2;
    const double width = look.contentPadding.left() + metrics.horizontalAdvance(m_text) +
                         kTrailingGap + icon + look.contentPadding.right() + 2;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize AnchoredDropdownFieldBase::minimumSizeHint() const
{
    // The width may shrink to nothing because paintEvent elides the text; the height may not.
    return QSize(0, sizeHint().height());
}

void AnchoredDropdownFieldBase::paintEvent(QPaintEvent*)
{
    const AppTheme theme = AppThemeNotifier::of(this);
    const auto look = InlineFormDropdownDecoration::resolve(theme, m_decoration, m_menuOpen,
                                                            m_loading);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // An open list counts as focus, so the field keeps its focused border even if the list takes
    // the keyboard.
    const bool focused = hasFocus() || m_menuOpen;
    const double borderWidth = focused ? look.focusedBorderWidth : look.borderWidth;
    QColor border = focused ? look.focusedBorder : look.border;
    if (!focused && m_hovered && isEnabled())
        border = theme.scheme.onSurface;
    if (!isEnabled()) {
        border = theme.scheme.onSurface;
        border.setAlphaF(0.12f);
    }
    // Qt centres a stroke on its path, so the box moves in by half the border. A border of 2 moves
    // it in by 1 and covers pixels 0 to 2 instead of being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2,
                                               -borderWidth / 2, -borderWidth / 2);
    if (look.fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.fill);
        painter.drawRoundedRect(box, look.radius, look.radius);
    }
    if (m_pressed && isInteractive()) {
        QColor ink = theme.scheme.onSurface;
        ink.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(box, look.radius, look.radius);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(border, borderWidth));
    if (look.outlined)
        painter.drawRoundedRect(box, look.radius, look.radius);
    else
        painter.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()));

    const QRectF inner = QRectF(rect()).marginsRemoved(look.contentPadding);
    const double icon = InlineFormDropdownTrailing::iconSize(theme);
    // QRect::center() rounds down to a whole pixel, hence the added half: at height 51 the centre
    // is 25, and a 24-pixel icon starts at 13.5, with its middle at 25.5.
    const QRectF trailing(inner.right() - icon, rect().center().y() - icon / 2 + 0.5, icon, icon);
    if (m_loading)
        InlineFormDropdownTrailing::paintLoading(painter, trailing, theme, m_spinAngle);
    else
        InlineFormDropdownTrailing::paintArrow(
            painter, trailing, InlineFormDropdownTrailing::arrowColor(theme.scheme, isEnabled()),
            m_arrowTurn);

    // The target is recomputed on every paint, so a theme or state change during a fade still ends
    // on the right colour.
    const QColor textColor = m_colorAnimation->state() == QAbstractAnimation::Running
                                 ? mixColors(m_colorFrom, targetTextColor(), m_colorProgress)
                                 : targetTextColor();
    const QFont font = InlineFormDropdownContent::textStyle(theme);
    painter.setFont(font);
    painter.setPen(textColor);
    // Text gets what the icon and gap leave, never less than zero. At width 200 with side padding
    // 12 and icon 24, the icon starts at 164 and the text runs from 12 to 160, 148 wide.
    const QRectF textRect(inner.left(), rect().top(),
                          std::max(0.0, trailing.left() - kTrailingGap - inner.left()), height());
    const QString shown =
        QFontMetrics(font).elidedText(m_text, Qt::ElideRight, int(std::floor(textRect.width())));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    // animateTextColor starts from this colour, and its being valid also tells that the field has
    // been painted once.
    m_textColor = textColor;
}

void AnchoredDropdownFieldBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isInteractive()) {
        // A press only arms the field; the list opens or closes on release, so moving off the
        // field first cancels the click.
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AnchoredDropdownFieldBase::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    // Cleared before any early return, so no release leaves the pressed tint behind.
    m_pressed = false;
    update();
    // isInteractive() is asked again because the field may have been disabled or begun loading
    // since the press.
    if (!wasPressed || event->button() != Qt::LeftButton ||
        !rect().contains(event->position().toPoint()) || !isInteractive()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (m_menuOpen)
        AppAnchoredDropdownOverlay::dismissAnyOpen();
    else
        openMenu(false);
}

void AnchoredDropdownFieldBase::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is let through because the keypad's Enter carries it; Ctrl+Enter and
    // auto-repeated keys go on to the base class.
    if (!isInteractive() || event->isAutoRepeat() ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (m_menuOpen && key == Qt::Key_Escape) {
        // Accepting keeps this Escape from reaching parent widgets, where an enclosing
        // AdaptiveModalSurface would run its own dismiss chain on it. With the list closed, Escape
        // does pass on to them.
        event->accept();
        AppAnchoredDropdownOverlay::dismissAnyOpen();
        return;
    }
    if (!m_menuOpen && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        openMenu(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void AnchoredDropdownFieldBase::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void AnchoredDropdownFieldBase::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void AnchoredDropdownFieldBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Also arrives when a parent is enabled or disabled, so the focus policy and colour follow
    // that too.
    if (event->type() == QEvent::EnabledChange) {
        refreshFocusPolicy();
        animateTextColor();
        update();
    } else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
    }
}

void AnchoredDropdownFieldBase::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void AnchoredDropdownFieldBase::leaveEvent(QEvent* event)
{
    m_hovered = false;
    // Drops an armed press, so a release arriving after the pointer has left does not act on the
    // list.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace mirt::ui_kit
