#pragma once

#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace mirt::ui_kit {
class ModalOverlay;
}

namespace mirt::spaces {

class SpaceSelectorContent;

// The space and tag selector on narrow windows: a bottom sheet with a drag handle that can be
// dragged between 30 % and 95 % of the window's height (pulled below the smallest height it
// closes), lifted above an on-screen keyboard. Its content uses the touch profile and has no
// Close button.
class SpaceSelectorSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinExtent = 0.30;
    static constexpr double kMaxExtent = 0.95;
    static constexpr double kInitialExtent = 0.5;
    static constexpr double kRadius = 16;
    static constexpr int kKeyboardLiftMs = 150;
    static constexpr double kScrimOpacity = 0.54;

    SpaceSelectorSheet(platform::ProviderContainer& container, ui_kit::ModalOverlay* overlay);

    // Opens the sheet as the surface `spaceSelectorSheet` and completes when it has gone.
    static QCoro::Task<> open(QWidget* context, platform::ProviderContainer& container);

    [[nodiscard]] SpaceSelectorContent* content() const { return m_content; }
    [[nodiscard]] double extent() const { return m_extent; }
    // Where the sheet goes inside the layer's rectangle.
    [[nodiscard]] QRect placement(const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void closeSheet();

    QPointer<ui_kit::ModalOverlay> m_overlay;
    SpaceSelectorContent* m_content = nullptr;
    double m_extent = kInitialExtent;
    bool m_dragging = false;
    bool m_belowMinimum = false;
    double m_dragStartY = 0;
    double m_dragStartExtent = 0;
};

} // namespace mirt::spaces
