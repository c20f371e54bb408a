/*
 * Builds a card for the outcome of a run: an icon and title, an optional message and an optional
 * row of figures. The tone picks the background, foreground and icon once, in the constructor; the
 * foreground goes into the labels and the background is kept for paintEvent. The content is fixed
 * after construction, so a different result needs a new card.
 */
#include "settings/exchange/exchange_result_card.h"

#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/theme_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mirt::settings {

namespace {

constexpr int kCardRadius = 12;
constexpr int kCardPadding = 14;
constexpr int kIconSize = 20;
// Lines the message and the figures up with the title: the 20 pixel icon plus the 8 pixel gap of
// the head row.
constexpr int kIndent = 28;

struct ToneColors {
    QColor background;
    QColor foreground;
    ui_kit::AppIcon icon;
};

// Error and info use the container colours where the scheme has them and the plain ones otherwise.
// Background and foreground fall back separately, each by its own validity.
ToneColors toneColors(ExchangeResultTone tone, const ui_kit::AppColorScheme& s)
{
    const auto either = [](const QColor& preferred, const QColor& fallback) {
        return preferred.isValid() ? preferred : fallback;
    };
    switch (tone) {
    case ExchangeResultTone::success:
        return {s.tertiaryContainer, s.onTertiaryContainer, ui_kit::AppIcon::checkCircle};
    case ExchangeResultTone::error:
        return {either(s.errorContainer, s.error), either(s.onErrorContainer, s.onError),
                ui_kit::AppIcon::error};
    // Info leaves the switch and takes the return below it, which also gives a result for a value
    // outside the enum.
    case ExchangeResultTone::info:
        break;
    }
    return {either(s.secondaryContainer, s.secondary),
            either(s.onSecondaryContainer, s.onSecondary), ui_kit::AppIcon::info};
}

// Copies the label's palette and changes only the text colour, so the other roles stay as they
// were.
void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

ExchangeResultCard::ExchangeResultCard(ExchangeResultTone tone, const QString& title,
                                       const std::optional<QString>& message,
                                       const QList<ExchangeResultMetric>& metrics,
                                       QWidget* parent)
    : QFrame(parent), m_tone(tone), m_metrics(metrics)
{
    setObjectName(QStringLiteral("ExchangeResultCard"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    const ToneColors colors = toneColors(tone, theme.scheme);
    // Kept because the card paints its own background; the other two colours are used up while the
    // labels are made.
    m_background = colors.background;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ExchangeResultIcon"));
    icon->setFixedSize(kIconSize, kIconSize);
    ui_kit::ThemeBinding::setLabelIcon(
        icon, ui_kit::AppIcons::icon(colors.icon, colors.foreground, kIconSize), kIconSize);
    // Aligned to the top so that the icon stays beside the first line when a long title wraps.
    head->addWidget(icon, 0, Qt::AlignTop);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("ExchangeResultTitle"));
    m_title->setWordWrap(true);
    QFont titleFont = theme.font(ui_kit::AppTextRole::titleSmall);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    setLabelColor(m_title, colors.foreground);
    head->addWidget(m_title, 1);
    column->addLayout(head);

    // A message of spaces alone counts as none, and then neither the label nor its gap is added,
    // leaving m_message unset. Trimming is only for this test; the text is shown as given.
    if (message && !message->trimmed().isEmpty()) {
        column->addSpacing(8);
        m_message = new QLabel(*message, this);
        m_message->setObjectName(QStringLiteral("ExchangeResultMessage"));
        m_message->setWordWrap(true);
        // File names and error texts are shown as written, never as markup.
        m_message->setTextFormat(Qt::PlainText);
        // Lets the user select the text with the mouse, for instance to copy an error.
        m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_message->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
        m_message->setContentsMargins(kIndent, 0, 0, 0);
        setLabelColor(m_message, colors.foreground);
        column->addWidget(m_message);
    }

    if (!metrics.isEmpty()) {
        column->addSpacing(12);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(kIndent, 0, 0, 0);
        row->setSpacing(16);
        QColor labelColor = colors.foreground;
        // Slightly transparent, so that the caption under a figure stands back from the figure
        // itself.
        labelColor.setAlphaF(0.85f);
        QFont valueFont = theme.font(ui_kit::AppTextRole::titleMedium);
        valueFont.setWeight(QFont::Bold);
        // One chip for each metric, in list order, with the value above its label. The shared
        // fonts and colours are prepared before the loop.
        for (const ExchangeResultMetric& metric : metrics) {
            auto* chip = new QWidget(this);
            chip->setObjectName(QStringLiteral("ExchangeResultMetric"));
            auto* stack = new QVBoxLayout(chip);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(2);
            auto* value = new QLabel(metric.value, chip);
            value->setObjectName(QStringLiteral("ExchangeResultMetricValue"));
            value->setFont(valueFont);
            setLabelColor(value, colors.foreground);
            auto* label = new QLabel(metric.label, chip);
            label->setObjectName(QStringLiteral("ExchangeResultMetricLabel"));
            label->setFont(theme.font(ui_kit::AppTextRole::labelSmall));
            setLabelColor(label, labelColor);
            stack->addWidget(value);
            stack->addWidget(label);
            row->addWidget(chip);
        }
        // Takes the spare width, so the chips stay together on the left instead of spreading
        // across the card.
        row->addStretch(1);
        column->addLayout(row);
    }
}

// QFrame's own painting is not called, so no frame style is drawn. The corners outside the rounded
// path stay unpainted and show what lies behind the card.
void ExchangeResultCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    painter.fillPath(path, m_background);
}

} // namespace mirt::settings
