/*
 * Builds a settings row and turns mouse and key input into one tap action. The constructor nests
 * the icon, texts and trailing part in an inner row with the optional divider below it. Mouse
 * release and the activation keys meet in activate, which starts the highlight fade and runs the
 * action. The fade writes m_splash, which paintEvent turns into a tint. Setters that affect
 * colours go through applyLook, as do palette and style changes.
 */
#include "ui_kit/settings/settings_list_tile.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_list_divider.h"
#include "ui_kit/settings/settings_list_tile_leading_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace mirt::ui_kit {

namespace {

int roundTilePx(double value)
{
    return int(std::lround(value));
}

QColor withTileOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void paintLabel(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

} // namespace

SettingsListTile::SettingsListTile(SettingsListTileOptions options, QWidget* parent)
    : QWidget(parent), m_leading(options.leadingIcon), m_onTap(std::move(options.onTap)),
      m_enabled(options.enabled)
{
    setObjectName(QStringLiteral("SettingsListTile"));
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    const AppTheme theme = AppThemeNotifier::of(parent);
    const DesktopUiTokens& tokens = theme.tokens();
    const QMarginsF insets = options.contentInsets.value_or(tokens.settingsTilePadding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_row = new QWidget(this);
    m_row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(roundTilePx(insets.left()), roundTilePx(insets.top()),
                                    roundTilePx(insets.right()), roundTilePx(insets.bottom()));
    m_rowLayout->setSpacing(0);
    // The gap is added only together with the icon, so a row without one starts its title right at
    // the left inset.
    if (m_leading != nullptr) {
        m_leading->setParent(m_row);
        m_rowLayout->addWidget(m_leading, 0, Qt::AlignVCenter);
        m_rowLayout->addSpacing(roundTilePx(tokens.settingsTileLeadingGap));
    }

    auto* texts = new QWidget(m_row);
    texts->setObjectName(QStringLiteral("SettingsListTileTexts"));
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(kSubtitleGap);
    m_title = new QLabel(options.title, texts);
    m_title->setObjectName(QStringLiteral("SettingsListTileTitle"));
    m_title->setWordWrap(true);
    QFont titleFont = theme.font(AppTextRole::bodyLarge);
    titleFont.setWeight(QFont::Normal);
    m_title->setFont(titleFont);
    textColumn->addWidget(m_title);
    // The subtitle label is created even when there is no subtitle, so that setSubtitle and
    // applyLook can use it without a null check.
    m_subtitle = new QLabel(options.subtitle.value_or(QString()), texts);
    m_subtitle->setObjectName(QStringLiteral("SettingsListTileSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(theme.font(AppTextRole::bodySmall));
    m_subtitle->setVisible(options.subtitle.has_value());
    textColumn->addWidget(m_subtitle);
    // Only the texts have a stretch factor; they take the spare width and push the trailing part
    // to the right edge.
    m_rowLayout->addWidget(texts, 1, Qt::AlignVCenter);
    // This gap is there even without a trailing part, so one added later by setTrailing lands
    // after it.
    m_rowLayout->addSpacing(roundTilePx(tokens.settingsTileTrailingGap));
    if (options.trailing != nullptr) {
        m_trailing = options.trailing;
        m_trailing->setParent(m_row);
        m_rowLayout->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    column->addWidget(m_row);

    if (options.divider) {
        m_divider = new SettingsListDivider(this);
        column->addWidget(m_divider);
    }

    m_splashAnimation = new QVariantAnimation(this);
    m_splashAnimation->setDuration(kSplashMs);
    m_splashAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_splashAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_splash = v.toDouble();
        update();
    });
    setAccessibleName(options.title);
    // Needs both labels in place, so it comes after the layout is built.
    applyLook();
}

void SettingsListTile::setTitle(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

// No value hides the label, while an empty string keeps it visible and the gap above it in the
// layout.
void SettingsListTile::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

// The colour is kept while the row is disabled and shows again once it is enabled.
void SettingsListTile::setSubtitleColor(std::optional<QColor> color)
{
    m_subtitleColor = std::move(color);
    applyLook();
}

// Changes the row's own flag and not QWidget's enabled state, which would also disable the child
// widgets, the trailing part among them.
void SettingsListTile::setTileEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    applyLook();
}

// Takes over `trailing`, or leaves the place empty for null. It must not be the widget already in
// place, since that one is queued for deletion here.
void SettingsListTile::setTrailing(QWidget* trailing)
{
    if (m_trailing != nullptr) {
        m_rowLayout->removeWidget(m_trailing);
        m_trailing->hide();
        // Deletion waits for the event loop because the call may come from one of the old part's
        // own signals; hiding it first takes it off the screen at once.
        m_trailing->deleteLater();
    }
    m_trailing = trailing;
    if (trailing != nullptr) {
        trailing->setParent(m_row);
        m_rowLayout->addWidget(trailing, 0, Qt::AlignVCenter);
        // Changing the parent hides a widget, so it has to be shown again.
        trailing->show();
    }
}

QColor SettingsListTile::titleColor() const
{
    return m_title->palette().color(QPalette::WindowText);
}

QColor SettingsListTile::subtitleColor() const
{
    return m_subtitle->palette().color(QPalette::WindowText);
}

void SettingsListTile::applyLook()
{
    // A nested call, for instance through changeEvent while colours are being set, returns here
    // instead of recursing.
    if (m_applying)
        return;
    m_applying = true;
    const AppColorScheme scheme = AppThemeNotifier::of(this).scheme;
    if (m_enabled) {
        const QColor variant =
            scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
        paintLabel(m_title, scheme.onSurface);
        paintLabel(m_subtitle, m_subtitleColor.value_or(variant));
    } else {
        // The disabled look overrides m_subtitleColor too.
        const QColor dimmed = withTileOpacity(scheme.onSurface, kDisabledOpacity);
        paintLabel(m_title, dimmed);
        paintLabel(m_subtitle, dimmed);
    }
    setCursor(m_enabled && m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_applying = false;
}

// Fades the highlight from full strength to nothing over kSplashMs, starting again from the top if
// a fade is still running.
void SettingsListTile::startSplash()
{
    m_splashAnimation->stop();
    m_splashAnimation->setStartValue(1.0);
    m_splashAnimation->setEndValue(0.0);
    m_splashAnimation->start();
}

void SettingsListTile::activate()
{
    if (!m_enabled)
        return;
    startSplash();
    if (m_onTap) {
        // The action may remove this row.
        auto onTap = m_onTap;
        // The local copy keeps the callable alive even if the action replaces m_onTap or deletes
        // the row. No member may be touched after this call.
        onTap();
    }
}

void SettingsListTile::paintEvent(QPaintEvent*)
{
    if (m_splash <= 0 && !(hasFocus() && m_enabled))
        return;
    QPainter painter(this);
    QColor ink = AppThemeNotifier::of(this).scheme.onSurface;
    // The stronger of the two tints wins; they are not added up. A full press gives 0.12, and
    // halfway through the fade it would give 0.06, so a focused row shows 0.08 there.
    const double level = std::max(m_splash * 0.12, hasFocus() ? 0.08 : 0.0);
    ink.setAlphaF(float(level));
    // Only the inner row is tinted, which leaves the divider out. Children paint after their
    // parent, so the tint lies beneath texts and icon.
    painter.fillRect(m_row->geometry(), ink);
}

void SettingsListTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_enabled) {
        event->ignore();
        return;
    }
    m_pressed = true;
    // A fade still running from the last tap would overwrite the level set next, so it is stopped;
    // the highlight then holds while the button is down.
    m_splashAnimation->stop();
    m_splash = 1.0;
    update();
    event->accept();
}

void SettingsListTile::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (event->button() != Qt::LeftButton || !wasPressed) {
        event->ignore();
        return;
    }
    // Accepted before activate, because the action may delete the row.
    event->accept();
    // Letting go outside the row cancels the tap: the highlight fades but the action does not run.
    if (!rect().contains(event->position().toPoint())) {
        startSplash();
        return;
    }
    activate();
}

void SettingsListTile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        activate();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsListTile::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyLook();
}

} // namespace mirt::ui_kit
