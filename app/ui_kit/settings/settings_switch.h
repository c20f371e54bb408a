#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace mirt::ui_kit {

// An on/off switch: a checkable button drawn as a rounded track with a sliding thumb in the
// theme's colours.
class SettingsSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QVariantAnimation* m_slide = nullptr;
    double m_position = 0;
};

} // namespace mirt::ui_kit
