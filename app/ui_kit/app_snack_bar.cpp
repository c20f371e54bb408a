/*
 * Floats a short message over a host widget as a direct child of it, painted by the bar itself as
 * a rounded rectangle. show() retires the host's current bar, builds a new one, starts its timer
 * and then places it. Timer, click and replacement end in dismiss(), which hides the bar at once
 * and leaves its deletion to the event loop. Meanwhile an event filter on the host keeps the bar
 * at the bottom and on top. Colours come from AppThemeNotifier, read at each paint for the fill
 * and on palette changes for the label.
 */
#include "ui_kit/app_snack_bar.h"

#include "platform/readable_error.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>

namespace mirt::ui_kit {

namespace {

constexpr int kSnackPaddingH = 16;
constexpr int kSnackPaddingV = 14;
constexpr double kSnackRadius = 8;

} // namespace

AppSnackBar::AppSnackBar(QWidget* host, const QString& text, Tint tint)
    : QWidget(host), m_host(host), m_tint(tint)
{
    setObjectName(QStringLiteral("AppSnackBar"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSnackPaddingH, kSnackPaddingV, kSnackPaddingH, kSnackPaddingV);
    // A failure reads as its message alone, whatever the caller passed.
    m_label = new QLabel(platform::readableError(text), this);
    m_label->setObjectName(QStringLiteral("AppSnackBarText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    row->addWidget(m_label);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 50));
    setGraphicsEffect(shadow);
    applyColors();
    host->installEventFilter(this);
}

AppSnackBar* AppSnackBar::show(QWidget* host, const QString& text, Tint tint,
                               std::chrono::milliseconds duration)
{
    if (host == nullptr)
        return nullptr;
    if (AppSnackBar* previous = current(host))
        previous->dismiss();
    auto* bar = new AppSnackBar(host, text, tint);
    QPointer<AppSnackBar> guard(bar);
    // The bar is the timer's context object, so a bar destroyed early takes the pending call with
    // it.
    QTimer::singleShot(duration, bar, [guard] {
        if (guard)
            guard->dismiss();
    });
    bar->place();
    // The static show() hides the inherited one, so the base class must be named here.
    bar->QWidget::show();
    bar->raise();
    return bar;
}

AppSnackBar* AppSnackBar::current(const QWidget* host)
{
    if (host == nullptr)
        return nullptr;
    for (AppSnackBar* bar :
         host->findChildren<AppSnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A dismissed bar stays a child until its deferred deletion runs, so this flag tells it
        // from a live one.
        if (!bar->m_dismissed)
            return bar;
    }
    return nullptr;
}

QString AppSnackBar::text() const
{
    return m_label->text();
}

void AppSnackBar::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    hide();
    // Deletion is deferred because mousePressEvent() calls this while the bar is still handling
    // the click.
    deleteLater();
}

bool AppSnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    // Children added to the host later (a page switch) must not cover the bar.
    if (watched == m_host && event->type() == QEvent::ChildAdded && !m_dismissed)
        QTimer::singleShot(0, this, [this] { raise(); });
    return QWidget::eventFilter(watched, event);
}

void AppSnackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme theme = AppThemeNotifier::of(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kSnackRadius, kSnackRadius);
    painter.fillPath(path,
                     m_tint == Tint::error ? theme.scheme.error : theme.scheme.inverseSurface);
}

void AppSnackBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    dismiss();
}

void AppSnackBar::changeEvent(QEvent* event)
{
    // applyColors() sets the label's palette, not the bar's, so this does not trigger itself.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void AppSnackBar::place()
{
    if (!m_host)
        return;
    // A host 800 wide gives width min(560, 768) = 560 at x = 120; one 400 wide gives 368 at x =
    // 16.
    const int available = std::max(0, m_host->width() - 2 * kMargin);
    const int width = std::min(kMaxWidth, available);
    const int height = std::max(heightForWidth(width), sizeHint().height());
    setGeometry((m_host->width() - width) / 2,
                m_host->height() - bottomClearance() - kMargin - height, width, height);
}

int AppSnackBar::bottomClearance() const
{
    int clearance = 0;
    for (const QWidget* bar : m_host->findChildren<QWidget*>()) {
        if (!bar->property(kKeepClearProperty).toBool() || !bar->isVisible() || bar->height() <= 0)
            continue;
        // Measured in host coordinates, since the search also finds nested widgets. In a host 600
        // high, a top at 540 reserves 60 pixels.
        const int top = bar->mapTo(m_host, QPoint(0, 0)).y();
        clearance = std::max(clearance, m_host->height() - top);
    }
    return clearance;
}

void AppSnackBar::applyColors()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    m_label->setFont(theme.font(AppTextRole::bodyMedium));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, m_tint == Tint::error
                                               ? theme.scheme.onError
                                               : theme.scheme.surfaceContainerLow);
    m_label->setPalette(palette);
}

} // namespace mirt::ui_kit
