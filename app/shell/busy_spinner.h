#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace mirt::shell {

// A small turning arc that says "working"; it turns only while visible.
class BusySpinner final : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    [[nodiscard]] bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_animation;
    QColor m_color;
    int m_angle = 0;
};

} // namespace mirt::shell
