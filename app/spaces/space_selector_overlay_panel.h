#pragma once

#include "platform/provider_container.h"
#include "ui_kit/desktop_overlay.h"

#include <QWidget>

namespace mirt::spaces {

class SpaceSelectorContent;

// The selector's card on wide windows: a rounded, raised surface around the content (Close
// button in the filter bar, desktop profile). While it exists an Escape key-down anywhere in
// the application closes it, also when the keyboard focus lies outside the selector.
class SpaceSelectorOverlayPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 16;
    static constexpr double kElevation = 6;
    static constexpr double kShadowOpacity = 0.35;

    SpaceSelectorOverlayPanel(platform::ProviderContainer& container,
                              ui_kit::DesktopOverlayRoute route, QWidget* parent = nullptr);
    ~SpaceSelectorOverlayPanel() override;

    [[nodiscard]] SpaceSelectorContent* content() const { return m_content; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dismiss(ui_kit::DesktopOverlayFocusRestoreReason reason);

    ui_kit::DesktopOverlayRoute m_route;
    SpaceSelectorContent* m_content = nullptr;
    bool m_dismissed = false;
};

} // namespace mirt::spaces
