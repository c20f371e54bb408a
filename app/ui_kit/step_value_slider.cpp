/*
 * Edits one integer while keeping two numbers apart: m_value, the owner's, changed only by
 * setValue, and m_localValue, the one on screen. Slider movement passes through onSliderMoved,
 * which shows the number and lets a single-shot timer delay the hand-over, while button clicks and
 * the end of a drag commit directly. These paths meet in commit, which emits changed but leaves
 * m_value alone, so the owner has to answer with setValue to complete the round trip.
 */
#include "ui_kit/step_value_slider.h"

#include "ui_kit/app_icons.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirt::ui_kit {

namespace {

constexpr int kIconSize = 20;
constexpr int kButtonSize = 32;
constexpr int kValueGap = 12;
constexpr double kDisabledOpacity = 0.38;

// Divides by ten until one digit is left: 120 goes to 12 and 1 and gives 3, while 0 gives 1. The
// sign is not counted.
int decimalDigits(int value)
{
    int digits = 1;
    for (int v = std::abs(value); v >= 10; v /= 10)
        ++digits;
    return digits;
}

// Registers its own disabled pixmaps, the same colour at 0.38 of its opacity, because QIcon
// otherwise derives a disabled look through the style. Each state gets a 20 and a 40 pixel request
// for normal and doubled screens.
QIcon stepIcon(AppIcon icon, const QColor& color)
{
    QIcon result;
    QColor disabled = color;
    disabled.setAlphaF(float(color.alphaF() * kDisabledOpacity));
    for (const int scale : {1, 2}) {
        result.addPixmap(AppIcons::icon(icon, color, kIconSize).pixmap(kIconSize * scale),
                         QIcon::Normal);
        result.addPixmap(AppIcons::icon(icon, disabled, kIconSize).pixmap(kIconSize * scale),
                         QIcon::Disabled);
    }
    return result;
}

} // namespace

// An out-of-range value is clamped only for display. With 15 in a range of 1 to 10 the slider
// shows 10 and m_value stays 15, so a click on minus then commits 9.
StepValueSlider::StepValueSlider(int value, int min, int max, const QString& unitLabel,
                                 int commitDelayMs, QWidget* parent)
    : QWidget(parent), m_value(value), m_min(min), m_max(max),
      m_localValue(std::clamp(value, min, max)), m_slider(new QSlider(Qt::Horizontal, this)),
      m_minus(new QToolButton(this)), m_plus(new QToolButton(this)), m_valueLabel(new QLabel(this)),
      m_unitLabel(new QLabel(unitLabel, this))
{
    setObjectName(QStringLiteral("StepValueSlider"));
    m_commitTimer.setSingleShot(true);
    // A negative delay becomes 0, which onSliderMoved treats as handing over each change directly.
    m_commitTimer.setInterval(std::max(0, commitDelayMs));
    connect(&m_commitTimer, &QTimer::timeout, this, [this] { commit(m_pendingValue); });

    m_slider->setRange(min, max);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // Set before valueChanged is connected, so building the widget starts no commit.
    m_slider->setValue(m_localValue);
    connect(m_slider, &QSlider::valueChanged, this, &StepValueSlider::onSliderMoved);
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_slider, &QSlider::sliderReleased, this, &StepValueSlider::onDragEnded);

    for (QToolButton* button : {m_minus, m_plus}) {
        button->setAutoRaise(true);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setMinimumSize(kButtonSize, kButtonSize);
    }
    m_minus->setObjectName(QStringLiteral("StepValueSliderMinus"));
    m_plus->setObjectName(QStringLiteral("StepValueSliderPlus"));
    connect(m_minus, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_plus, &QToolButton::clicked, this, [this] { step(+1); });

    auto* valueBox = new QWidget(this);
    valueBox->setFixedWidth(valueBoxWidth(max));
    auto* valueColumn = new QVBoxLayout(valueBox);
    valueColumn->setContentsMargins(0, 0, 0, 0);
    valueColumn->setSpacing(0);
    m_valueLabel->setAlignment(Qt::AlignCenter);
    m_unitLabel->setAlignment(Qt::AlignCenter);
    m_valueLabel->setWordWrap(false);
    m_unitLabel->setWordWrap(false);
    valueColumn->addWidget(m_valueLabel);
    valueColumn->addWidget(m_unitLabel);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_minus);
    row->addWidget(m_slider, 1);
    row->addWidget(m_plus);
    row->addSpacing(kValueGap);
    row->addWidget(valueBox);

    applyLook();
    showLocal(m_localValue);
}

// Twelve pixels a digit plus 28: a maximum of 100 gives 64, a maximum of 8 gives 40.
int StepValueSlider::valueBoxWidth(int max)
{
    return 12 * decimalDigits(max) + 28;
}

void StepValueSlider::setValue(int value)
{
    // Stored even when the display is left alone below, because commit compares against the
    // owner's latest value.
    m_value = value;
    if (m_dragging || m_commitTimer.isActive())
        return;
    showLocal(std::clamp(value, m_min, m_max));
}

void StepValueSlider::step(int delta)
{
    // Counts from the shown value, not the owner's, so quick clicks add up before the owner has
    // answered. A step beyond either end is dropped.
    const int next = m_localValue + delta;
    if (next < m_min || next > m_max)
        return;
    showLocal(next);
    commit(next);
}

void StepValueSlider::onSliderMoved(int value)
{
    showLocal(value);
    // Each move restarts the wait: with a delay of 300 ms, moves at 0, 100 and 200 ms lead to one
    // commit at 500 ms.
    m_commitTimer.stop();
    if (m_commitTimer.interval() == 0) {
        commit(value);
        return;
    }
    m_pendingValue = value;
    m_commitTimer.start();
}

void StepValueSlider::onDragEnded()
{
    // Cleared before the commit, so that a setValue the owner calls in answer to changed is shown
    // instead of being held back by the drag.
    m_dragging = false;
    commit(m_localValue);
}

void StepValueSlider::commit(int value)
{
    // Stopped before the signal for two reasons: an older pending value must not follow this one,
    // and setValue ignores the display while the timer runs.
    m_commitTimer.stop();
    if (value != m_value)
        emit changed(value);
}

// Brings slider, buttons and label in line with one value, which callers must already have limited
// to the range.
void StepValueSlider::showLocal(int value)
{
    const bool changedValue = value != m_localValue;
    m_localValue = value;
    if (m_slider->value() != value) {
        // Without the block, moving the slider from code would enter onSliderMoved and start
        // another commit.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(value);
    }
    m_minus->setEnabled(value > m_min);
    m_plus->setEnabled(value < m_max);
    // The empty-label test serves the constructor's call, where m_localValue already equals the
    // value and the text would otherwise stay blank.
    if (changedValue || m_valueLabel->text().isEmpty())
        m_valueLabel->setText(QString::number(value));
}

void StepValueSlider::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        applyLook();
}

// The handle's negative margins centre it on the 4-pixel groove: (16 - 4) / 2 = 6 at rest, and (24
// - 4) / 2 = 10 while held, when the border adds 4 pixels a side.
void StepValueSlider::applyLook()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    const AppColorScheme& s = theme.scheme;
    m_minus->setIcon(stepIcon(AppIcon::remove, s.onSurface));
    m_plus->setIcon(stepIcon(AppIcon::add, s.onSurface));

    QFont valueFont = theme.font(AppTextRole::titleLarge);
    valueFont.setWeight(QFont::DemiBold);
    m_valueLabel->setFont(valueFont);
    m_unitLabel->setFont(theme.font(AppTextRole::labelSmall));
    m_unitLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppStyle::cssColor(s.onSurfaceVariant)));

    // A 4-pixel track, primary where active; a round primary thumb with a faint halo while held.
    m_slider->setStyleSheet(
        QStringLiteral("QSlider { min-height: 32px; background: transparent; }"
                       "QSlider::groove:horizontal { height: 4px; border-radius: 2px;"
                       " background: %2; margin: 0 8px; }"
                       "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px;"
                       " background: %1; margin-left: 8px; }"
                       "QSlider::add-page:horizontal { height: 4px; border-radius: 2px;"
                       " background: %2; margin-right: 8px; }"
                       "QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px -8px;"
                       " border-radius: 8px; background: %1; }"
                       "QSlider::handle:horizontal:pressed { border: 4px solid %3;"
                       " width: 16px; height: 16px; margin: -10px -12px; border-radius: 12px; }")
            .arg(AppStyle::cssColor(s.primary), AppStyle::cssColor(s.surfaceContainerHighest),
                 AppStyle::cssColor(s.primary, 0.12)));
}

} // namespace mirt::ui_kit
