#pragma once

#include "ui_kit/app_icons.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace mirt::settings {

// A line icon that turns while spinning (one turn per `turnMs`) and rests upright otherwise.
class SettingsSpinningIcon final : public QWidget {
    Q_OBJECT
public:
    SettingsSpinningIcon(ui_kit::AppIcon icon, int size, int turnMs, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setSpinning(bool spinning);
    [[nodiscard]] bool isSpinning() const;
    [[nodiscard]] int turnMs() const { return m_turnMs; }

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui_kit::AppIcon m_icon;
    int m_size;
    int m_turnMs;
    QColor m_color;
    double m_angle = 0;
    QVariantAnimation* m_spin;
};

} // namespace mirt::settings
