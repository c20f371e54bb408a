#pragma once

#include <QColor>
#include <QGradientStops>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace mirt::ui_kit {

// How a horizontal strip marks the edges beyond which more content lies.
enum class HorizontalScrollFadeMode {
    content,    // the content itself fades out at the edge
    background, // a strip fading from the background colour to transparent covers the edge
    edgeShadow, // a soft shadow covers the edge
};

// A horizontally scrollable strip (a long tag in a chip, the formatting toolbar) that shows
// where more content lies beyond its left or right edge.
class HorizontalScrollFade final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `child`, laid out at its natural width.
    HorizontalScrollFade(QWidget* child, HorizontalScrollFadeMode mode, double fadeWidth,
                         QColor backgroundColor = {}, QWidget* parent = nullptr);

    [[nodiscard]] QScrollArea* scrollArea() const { return m_scrollArea; }
    [[nodiscard]] bool showLeadingEdge() const { return m_showLeading; }
    [[nodiscard]] bool showTrailingEdge() const { return m_showTrailing; }

    // The content mask across a strip `width` wide: transparent where the content fades out.
    [[nodiscard]] static QGradientStops contentMaskStops(double width, double fadeWidth,
                                                         bool leftEdge, bool rightEdge);
    // The shadow strip from the outer edge inwards: the peak, 35 % of it at 0.22, and fully
    // transparent at three strip widths, cut where the strip ends.
    [[nodiscard]] static QGradientStops edgeShadowStops(const QColor& peak);
    // Black at 15 % in a light theme, 28 % in a dark one.
    [[nodiscard]] static QColor edgeShadowPeak(bool dark);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateEdges();
    void applyMask();
    void placeEdgeStrips();

    HorizontalScrollFadeMode m_mode;
    double m_fadeWidth;
    QColor m_backgroundColor;
    QScrollArea* m_scrollArea;
    QPointer<QWidget> m_child;
    QWidget* m_leftStrip = nullptr;
    QWidget* m_rightStrip = nullptr;
    bool m_showLeading = false;
    bool m_showTrailing = false;
};

} // namespace mirt::ui_kit
