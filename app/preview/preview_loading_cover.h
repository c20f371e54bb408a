#pragma once

#include "ui_kit/app_theme.h"

#include <QWidget>

namespace mirt::ui_kit {
class AppProgressRing;
}

namespace mirt::preview {

// The cover over the preview while its page loads: a centred circular progress indicator on
// black in the dark brightness, else on the page's paper colour.
class PreviewLoadingCover final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kLightBackground = 0xFFF5F2EB;

    explicit PreviewLoadingCover(ui_kit::AppBrightness brightness, QWidget* parent = nullptr);

    void setBrightness(ui_kit::AppBrightness brightness);
    [[nodiscard]] QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui_kit::AppBrightness m_brightness;
    ui_kit::AppProgressRing* m_ring = nullptr;
};

} // namespace mirt::preview
