/*
 * Shows short messages as a column of cards at the bottom of a window. showToast finds or installs
 * a ToastLayer, whose addToast creates a card, starts its timer and lays out the column; a click
 * or the timer fades the card, and its callback leads to remove. Messages raised while no layer
 * exists wait in a shared list that the next layer to be created empties.
 */
#include "ui_kit/toast_layer.h"

#include "platform/logging.h"
#include "platform/readable_error.h"
#include "ui_kit/app_icons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace mirt::ui_kit {

namespace {

MIRT_LOGGING_CATEGORY(lcToast, "mirt.ui_kit.ToastLayer")

constexpr int kCardMaxWidth = 420;
constexpr int kGap = 8;
constexpr int kFadeMs = 150;
// A toast raised while no window is up yet (during start-up) waits this long for one.
constexpr qint64 kHeldToastMs = 30000;

// The age runs from the moment the toast was raised and only decides whether it is still worth
// showing; the duration starts in full once it is shown.
struct HeldToast {
    QString message;
    ToastKind kind;
    std::chrono::milliseconds duration;
    QElapsedTimer age;
};

QList<HeldToast>& heldToasts()
{
    static QList<HeldToast> held;
    return held;
}

AppIcon iconOf(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success:
        return AppIcon::checkCircle;
    case ToastKind::info:
        return AppIcon::info;
    case ToastKind::warning:
        return AppIcon::warning;
    case ToastKind::error:
        return AppIcon::error;
    }
    return AppIcon::info;
}

// Kind colours readable on the toast's inverse background.
QColor accentOf(ToastKind kind, bool onDarkBackground)
{
    switch (kind) {
    case ToastKind::success:
        return onDarkBackground ? QColor(0x81, 0xC9, 0x95) : QColor(0x1E, 0x7E, 0x34);
    case ToastKind::info:
        return onDarkBackground ? QColor(0x8B, 0xD0, 0xEF) : QColor(0x12, 0x66, 0x82);
    case ToastKind::warning:
        return onDarkBackground ? QColor(0xFD, 0xD6, 0x63) : QColor(0x9A, 0x55, 0x00);
    case ToastKind::error:
        return onDarkBackground ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xBA, 0x1A, 0x1A);
    }
    return {};
}

// One toast: icon and message on a rounded card; a click closes it early.
class ToastCard final : public QWidget {
public:
    // onClose is called after the fade-out has finished and is what takes the card out of its
    // layer; the card does not delete itself.
    ToastCard(const QString& message, ToastKind kind, std::function<void(QWidget*)> onClose,
              QWidget* parent)
        : QWidget(parent), m_kind(kind), m_onClose(std::move(onClose))
    {
        setObjectName(QStringLiteral("ToastCard"));
        setAttribute(Qt::WA_StyledBackground, false);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 16, 10);
        row->setSpacing(10);
        m_icon = new QLabel(this);
        m_icon->setFixedSize(20, 20);
        m_text = new QLabel(this);
        // Plain text keeps markup characters in a message from being interpreted.
        m_text->setTextFormat(Qt::PlainText);
        m_text->setWordWrap(true);
        m_text->setText(message);
        m_text->setObjectName(QStringLiteral("ToastMessage"));
        row->addWidget(m_icon, 0, Qt::AlignTop);
        row->addWidget(m_text, 1);
        refreshColors();

        auto* effect = new QGraphicsOpacityEffect(this);
        // Starts invisible. The fade-in has no start value, so it runs from this opacity up to 1.
        effect->setOpacity(0);
        setGraphicsEffect(effect);
        auto* fadeIn = new QPropertyAnimation(effect, "opacity", this);
        fadeIn->setDuration(kFadeMs);
        fadeIn->setEndValue(1.0);
        fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    }

    [[nodiscard]] QString message() const { return m_text->text(); }

    // Starts the fade once, however often it is asked for: a click and the timer can both arrive.
    // With no start value set, a card closed while still fading in continues from the opacity it
    // has reached.
    void fadeOutAndClose()
    {
        if (m_closing)
            return;
        m_closing = true;
        // The cast relies on the constructor having installed this type of effect; giving the card
        // another one would break it.
        auto* effect = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        auto* fadeOut = new QPropertyAnimation(effect, "opacity", this);
        fadeOut->setDuration(kFadeMs);
        fadeOut->setEndValue(0.0);
        connect(fadeOut, &QPropertyAnimation::finished, this, [this] { m_onClose(this); });
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the antialiased edge inside the widget instead of being cut
        // off at its border.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(path, palette().color(QPalette::ToolTipBase));
        painter.setPen(QPen(accentOf(m_kind, isDarkBackground()), 1));
        painter.drawLine(QPointF(10, height() - 0.5), QPointF(width() - 10, height() - 0.5));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        fadeOutAndClose();
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            refreshColors();
        QWidget::changeEvent(event);
    }

private:
    [[nodiscard]] bool isDarkBackground() const
    {
        // The tooltip colours serve as the card's colours, and a background lightness below one
        // half selects the lighter accents.
        return palette().color(QPalette::ToolTipBase).lightnessF() < 0.5;
    }

    // The icon is a finished picture in the accent colour, so it has to be drawn again when the
    // palette changes. The text colour goes to the label's palette, not the card's, which keeps
    // changeEvent from triggering itself.
    void refreshColors()
    {
        const QColor accent = accentOf(m_kind, isDarkBackground());
        m_icon->setPixmap(AppIcons::icon(iconOf(m_kind), accent, 20).pixmap(20, 20));
        QPalette textPalette = m_text->palette();
        textPalette.setColor(QPalette::WindowText, palette().color(QPalette::ToolTipText));
        m_text->setPalette(textPalette);
    }

    ToastKind m_kind;
    std::function<void(QWidget*)> m_onClose;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    bool m_closing = false;
};

} // namespace

std::chrono::milliseconds defaultToastDuration(ToastKind kind)
{
    using namespace std::chrono_literals;
    return kind == ToastKind::success ? 3000ms : 5000ms;
}

void showToast(const QString& message, ToastKind kind,
               std::optional<std::chrono::milliseconds> duration)
{
    if (ToastLayer* layer = ToastLayer::forApplication()) {
        layer->addToast(message, kind, duration.value_or(defaultToastDuration(kind)));
        return;
    }
    qCInfo(lcToast).noquote() << "No window to show the toast in, showing it once one appears:"
                              << message;
    // Held with its duration already settled, so showing it later needs no knowledge of the
    // default.
    HeldToast held{message, kind, duration.value_or(defaultToastDuration(kind)), {}};
    held.age.start();
    heldToasts().append(std::move(held));
}

void showToast(QWidget* context, const QString& message, ToastKind kind,
               std::optional<std::chrono::milliseconds> duration)
{
    ToastLayer* layer = context ? ToastLayer::of(context) : nullptr;
    // A window without a layer gets one here, so only a null context falls through to the
    // application-wide search below.
    if (layer == nullptr && context != nullptr)
        layer = ToastLayer::install(context);
    if (layer == nullptr) {
        showToast(message, kind, duration);
        return;
    }
    layer->addToast(message, kind, duration.value_or(defaultToastDuration(kind)));
}

// Starts hidden and waits for the first card. Held toasts are added from a zero timer, so they
// appear once control is back in the event loop and construction is complete.
ToastLayer::ToastLayer(QWidget* window) : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("ToastLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // A child is not told when its parent is resized, so the layer watches the window to keep its
    // place.
    window->installEventFilter(this);
    QWidget::hide();
    // What start-up said before there was a window to say it in.
    QTimer::singleShot(0, this, [this] {
        // Taking the whole list at once means a layer created later for another window does not
        // repeat these toasts. Those held for 30 seconds or longer are dropped.
        for (const HeldToast& held : std::exchange(heldToasts(), {})) {
            if (held.age.elapsed() < kHeldToastMs) {
                addToast(held.message, held.kind, held.duration);
            }
        }
    });
}

// Works from the top-level window whatever widget is passed, and returns the layer already there,
// which keeps it to one per window.
ToastLayer* ToastLayer::install(QWidget* window)
{
    QWidget* top = window->window();
    if (ToastLayer* existing = of(top))
        return existing;
    return new ToastLayer(top);
}

ToastLayer* ToastLayer::of(const QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    // Searching direct children is enough, because install makes the layer a child of the
    // top-level window itself.
    return widget->window()->findChild<ToastLayer*>(QString(), Qt::FindDirectChildrenOnly);
}

// Prefers the active window; when that has no layer or none is active, the first top-level window
// found with one is used.
ToastLayer* ToastLayer::forApplication()
{
    if (ToastLayer* active = of(QApplication::activeWindow()))
        return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (ToastLayer* layer = of(top))
            return layer;
    }
    return nullptr;
}

void ToastLayer::addToast(const QString& message, ToastKind kind,
                          std::chrono::milliseconds duration)
{
    // Whatever a caller passed, a failure reads as its message alone.
    auto* card = new ToastCard(
        platform::readableError(message), kind, [this](QWidget* c) { remove(c); }, this);
    // Appended at the end, so the front of the list is the oldest card. Cards pushed out by the
    // limit disappear without a fade.
    m_cards.append(card);
    // The oldest toasts give way when too many pile up.
    while (m_cards.size() > kMaxVisible)
        remove(m_cards.front());
    QPointer<ToastCard> guard(card);
    // The time counts from here and includes the fade-in; the fade-out comes on top of it. With
    // the card as context, the timer is dropped if the card goes first.
    QTimer::singleShot(duration, card, [guard] {
        if (guard)
            guard->fadeOutAndClose();
    });
    card->show();
    QWidget::show();
    raise();
    relayout();
}

int ToastLayer::toastCount() const
{
    return int(m_cards.size());
}

QStringList ToastLayer::messages() const
{
    QStringList result;
    // The cast holds as long as addToast puts nothing but ToastCard objects into m_cards.
    for (QWidget* card : m_cards)
        result << static_cast<ToastCard*>(card)->message();
    return result;
}

bool ToastLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void ToastLayer::remove(QWidget* card)
{
    // A card pushed out during its fade may report its end before it is deleted; that second call
    // stops here.
    if (!m_cards.removeOne(card))
        return;
    card->hide();
    // Deferred because the call can come from the finished signal of an animation the card owns;
    // deleting the card at once would destroy the sender during its own signal.
    card->deleteLater();
    if (m_cards.isEmpty())
        QWidget::hide();
    else
        relayout();
}

// Stacks the cards from oldest at the top to newest at the bottom and sizes the layer to fit just
// that column, leaving the rest of the window open to clicks.
void ToastLayer::relayout()
{
    if (!m_window)
        return;
    // Leaves 16 pixels on each side, within 120 to 420: a window 1000 wide gives 420, one 300 wide
    // gives 268.
    const int width = std::min(kCardMaxWidth, std::max(120, m_window->width() - 32));
    int y = 0;
    QList<int> heights;
    for (QWidget* card : m_cards) {
        // Wrapped text grows taller as the card gets narrower, so the height is asked for at the
        // chosen width.
        const int h =
            card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
        heights << h;
    }
    int total = 0;
    for (int h : heights)
        total += h;
    // Gaps lie between cards only: heights of 40 and 60 make 108, with the second card at 48. The
    // lower bound covers an empty list.
    total += kGap * std::max<qsizetype>(0, heights.size() - 1);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setGeometry(0, y, width, heights[i]);
        y += heights[i] + kGap;
    }
    const int bottom =
        m_window->width() < kNarrowWidth ? kNarrowBottomClearance : kBottomMargin;
    // The bottom edge stays fixed, so the column grows upwards as cards are added.
    setGeometry((m_window->width() - width) / 2, m_window->height() - bottom - total, width, total);
}

} // namespace mirt::ui_kit
