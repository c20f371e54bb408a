#pragma once

#include <QTimer>
#include <QWidget>

// An indeterminate spinning progress indicator of the regular control size.
class LoadingSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit LoadingSpinner(QWidget* parent = nullptr);

    [[nodiscard]] bool isAnimating() const { return m_timer.isActive(); }
    void startAnimation();
    void stopAnimation();

    [[nodiscard]] QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};
