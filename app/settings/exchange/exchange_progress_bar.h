#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace mirt::settings {

// A thin indeterminate progress line: a primary-coloured segment sweeping over a faint track.
// Animates only while shown.
class ExchangeProgressBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 2;

    explicit ExchangeProgressBar(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {100, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_sweep = nullptr;
    double m_phase = 0;
};

} // namespace mirt::settings
