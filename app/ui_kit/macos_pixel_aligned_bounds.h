#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

namespace mirt::ui_kit {

// Keeps an embedded web view on whole device pixels: a size that does not fall on device
// pixels is snapped, and the child gets the snapped size when that is smaller, at the top-left
// corner; otherwise it fills the space.
class MacosPixelAlignedBounds final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `child`.
    explicit MacosPixelAlignedBounds(QWidget* child, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* child() const { return m_child; }

    // round(value × ratio) / ratio, halves away from zero.
    [[nodiscard]] static double snapToDevicePixels(double value, double devicePixelRatio);
    // The child's size in `offered` space at `devicePixelRatio`.
    [[nodiscard]] static QSizeF alignedSize(QSizeF offered, double devicePixelRatio);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_child;
};

} // namespace mirt::ui_kit
