/*
 * Lays out a child at its natural width in a scroll area without visible scroll bars and marks the
 * left or right edge when content lies beyond it. Changes of the scroll value or range lead to
 * updateEdges, which derives two flags and, when one flips, refreshes the marks. Content mode puts
 * an opacity mask on the scroll area; the other two modes lay a gradient strip over each edge. A
 * resize refits the child and refreshes the marks directly, because their geometry depends on the
 * width even when the flags stay the same.
 */
#include "ui_kit/horizontal_scroll_fade.h"

#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace mirt::ui_kit {

namespace {

constexpr double kMinFraction = 0.05;
// Must stay below one half: with both edges fading, the left fade then ends at 0.45 at most and
// the right one starts at 0.55 at least, so the stops stay in ascending order.
constexpr double kMaxFraction = 0.45;
// Scroll values are whole numbers, so the test turns true one unit from the end: with a minimum of
// 0, value 0 shows no edge and value 1 does.
constexpr double kEdgeHysteresis = 0.5;
constexpr double kDefaultShadowWidth = 10;
// The shadow's last stop lies at three strip widths, beyond the strip's inner edge.
constexpr double kShadowMidStop = 0.22;
// A share of the peak's alpha, not an alpha of its own.
constexpr double kShadowMidOpacity = 0.35;
constexpr double kShadowEndStop = 3.0;

// Changes the alpha alone, so a fade towards the result keeps the hue of the given colour.
QColor transparentOf(QColor color)
{
    color.setAlphaF(0);
    return color;
}

// One edge's strip: a horizontal gradient from the outer edge inwards; lets the pointer through.
class EdgeStrip final : public QWidget {
public:
    EdgeStrip(QWidget* parent, bool leftEdge) : QWidget(parent), m_leftEdge(leftEdge)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // An explicit hide keeps the strip hidden when its parent is shown, until placeEdgeStrips
        // makes it visible.
        hide();
    }
    void setStops(QGradientStops stops)
    {
        m_stops = std::move(stops);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Start and end swap for the right strip, so stop 0 lies on the outer edge of both and one
        // list of stops serves both. At width 10 the left runs from 0 to 10, the right from 10 to
        // 0.
        QLinearGradient gradient(m_leftEdge ? 0 : width(), 0, m_leftEdge ? width() : 0, 0);
        gradient.setStops(m_stops);
        painter.fillRect(rect(), gradient);
    }

private:
    bool m_leftEdge;
    QGradientStops m_stops;
};

} // namespace

HorizontalScrollFade::HorizontalScrollFade(QWidget* child, HorizontalScrollFadeMode mode,
                                           double fadeWidth, QColor backgroundColor,
                                           QWidget* parent)
    : QWidget(parent), m_mode(mode), m_fadeWidth(fadeWidth),
      m_backgroundColor(std::move(backgroundColor)), m_scrollArea(new QScrollArea(this)),
      m_child(child)
{
    setObjectName(QStringLiteral("HorizontalScrollFade"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // A press on the strip's content (a formatting button that takes no focus) would give the
    // keyboard to the nearest ancestor taking click focus: the scroll area, not the editor.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child's size is set by this class; a resizable area would fit the child to the viewport
    // instead.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setContentsMargins(0, 0, 0, 0);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scrollArea->viewport()->setAutoFillBackground(false);
    if (child) {
        child->adjustSize();
        m_scrollArea->setWidget(child);
        // The scroll area makes its content opaque; the strip shows what lies beneath it, and
        // the content mask needs the content's own transparency.
        child->setAutoFillBackground(false);
        // The scroll area does not follow a changed size hint here, so eventFilter watches for the
        // child's layout requests.
        child->installEventFilter(this);
    }
    QScrollBar* bar = m_scrollArea->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &HorizontalScrollFade::updateEdges);
    connect(bar, &QScrollBar::rangeChanged, this, &HorizontalScrollFade::updateEdges);

    // In content mode both strip pointers stay null, which is what placeEdgeStrips tests.
    if (mode != HorizontalScrollFadeMode::content) {
        m_leftStrip = new EdgeStrip(this, true);
        m_rightStrip = new EdgeStrip(this, false);
        QGradientStops stops;
        if (mode == HorizontalScrollFadeMode::background) {
            stops = {{0.0, m_backgroundColor}, {1.0, transparentOf(m_backgroundColor)}};
        } else {
            stops = edgeShadowStops(edgeShadowPeak(AppThemeNotifier::of(this).isDark()));
        }
        static_cast<EdgeStrip*>(m_leftStrip)->setStops(stops);
        static_cast<EdgeStrip*>(m_rightStrip)->setStops(stops);
    }
    // setWidget ran before the signals were connected, so the first state is read by hand.
    updateEdges();
}

QGradientStops HorizontalScrollFade::contentMaskStops(double width, double fadeWidth, bool leftEdge,
                                                      bool rightEdge)
{
    const QColor opaque = Qt::black;
    const QColor clear = Qt::transparent;
    if ((!leftEdge && !rightEdge) || width <= 0)
        return {{0.0, opaque}, {1.0, opaque}};
    // The fade as a share of the width: 20 of 200 gives 0.1, 20 of 1000 is raised from 0.02 to
    // 0.05, and 20 of 40 is lowered from 0.5 to 0.45.
    const double f = std::clamp(fadeWidth / width, kMinFraction, kMaxFraction);
    QGradientStops stops;
    if (leftEdge)
        stops << QGradientStop(0.0, clear) << QGradientStop(f, opaque);
    else
        stops << QGradientStop(0.0, opaque);
    if (rightEdge)
        stops << QGradientStop(1.0 - f, opaque) << QGradientStop(1.0, clear);
    else
        stops << QGradientStop(1.0, opaque);
    return stops;
}

QGradientStops HorizontalScrollFade::edgeShadowStops(const QColor& peak)
{
    QColor mid = peak;
    mid.setAlphaF(float(peak.alphaF() * kShadowMidOpacity));
    // A gradient's stops end at 1.0; the colour the line reaches there stands in for the stop
    // beyond it.
    const double t = (1.0 - kShadowMidStop) / (kShadowEndStop - kShadowMidStop);
    // t is 0.78 / 2.78, about 0.28. For a peak alpha of 0.15 the middle is 0.0525 and the end
    // about 0.038, so the shadow stops short of fully transparent.
    QColor end = peak;
    end.setAlphaF(float(mid.alphaF() * (1.0 - t)));
    return {{0.0, peak}, {kShadowMidStop, mid}, {1.0, end}};
}

QColor HorizontalScrollFade::edgeShadowPeak(bool dark)
{
    QColor peak(0, 0, 0);
    peak.setAlphaF(dark ? 0.28f : 0.15f);
    return peak;
}

QSize HorizontalScrollFade::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

QSize HorizontalScrollFade::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout make the strip narrower than its content, which then
    // scrolls; the height still has to fit the child.
    return QSize(0, m_child ? m_child->sizeHint().height() : 0);
}

void HorizontalScrollFade::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scrollArea->setGeometry(rect());
    if (m_child)
        m_child->resize(m_child->sizeHint().width(), height());
    placeEdgeStrips();
    updateEdges();
    // updateEdges returns early when neither flag flips, but the mask's stops depend on the new
    // width, so it is rebuilt here.
    applyMask();
}

bool HorizontalScrollFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_child && event->type() == QEvent::LayoutRequest) {
        // A new natural width can bring or remove hidden content, so the edges are checked after
        // the resize. The event is still passed on.
        m_child->resize(m_child->sizeHint().width(), height());
        updateEdges();
    }
    return QWidget::eventFilter(watched, event);
}

void HorizontalScrollFade::updateEdges()
{
    const QScrollBar* bar = m_scrollArea->horizontalScrollBar();
    const double p = bar->value();
    // In a right-to-left layout a value above the minimum means content hidden on the right, hence
    // the swap below.
    bool leading = p > bar->minimum() + kEdgeHysteresis;
    bool trailing = p < bar->maximum() - kEdgeHysteresis;
    // The leading edge is always the left one.
    if (layoutDirection() == Qt::RightToLeft)
        std::swap(leading, trailing);
    if (leading == m_showLeading && trailing == m_showTrailing)
        return;
    m_showLeading = leading;
    m_showTrailing = trailing;
    // Each of these two calls does nothing in the modes it does not serve.
    applyMask();
    placeEdgeStrips();
}

void HorizontalScrollFade::applyMask()
{
    if (m_mode != HorizontalScrollFadeMode::content)
        return;
    if (!m_showLeading && !m_showTrailing) {
        // Setting null deletes the installed effect, so the next fade has to create a new one.
        m_scrollArea->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_scrollArea->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_scrollArea);
        m_scrollArea->setGraphicsEffect(effect);
    }
    QLinearGradient mask(0, 0, width(), 0);
    mask.setStops(contentMaskStops(width(), m_fadeWidth, m_showLeading, m_showTrailing));
    effect->setOpacityMask(mask);
}

void HorizontalScrollFade::placeEdgeStrips()
{
    if (!m_leftStrip)
        return;
    double edge = m_fadeWidth;
    if (m_mode == HorizontalScrollFadeMode::edgeShadow && edge <= 0)
        edge = kDefaultShadowWidth;
    const int w = int(std::lround(edge));
    m_leftStrip->setGeometry(0, 0, w, height());
    // The strip ends flush with the right edge: at width 300 and strip width 10 it starts at 290.
    m_rightStrip->setGeometry(width() - w, 0, w, height());
    m_leftStrip->setVisible(m_showLeading);
    m_rightStrip->setVisible(m_showTrailing);
    // The strips are siblings of the scroll area and have to be stacked above it to cover the
    // content.
    m_leftStrip->raise();
    m_rightStrip->raise();
}

} // namespace mirt::ui_kit
