#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <optional>

class QLabel;

namespace mirt::settings {

// How a run of the notes exchange ended, in this order.
enum class ExchangeResultTone { success, error, info };

// One figure of a result ("Added" 3).
struct ExchangeResultMetric {
    QString label;
    QString value;

    bool operator==(const ExchangeResultMetric&) const = default;
};

// The outcome of an export or import under the form: an icon and title coloured by tone, the
// message when there is one, and the figures as a wrapping row of value-over-label chips.
class ExchangeResultCard final : public QFrame {
    Q_OBJECT
public:
    ExchangeResultCard(ExchangeResultTone tone, const QString& title,
                       const std::optional<QString>& message,
                       const QList<ExchangeResultMetric>& metrics, QWidget* parent = nullptr);

    [[nodiscard]] ExchangeResultTone tone() const { return m_tone; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    // Null when the card has no message.
    [[nodiscard]] QLabel* messageLabel() const { return m_message; }
    [[nodiscard]] const QList<ExchangeResultMetric>& metrics() const { return m_metrics; }
    [[nodiscard]] QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExchangeResultTone m_tone;
    QList<ExchangeResultMetric> m_metrics;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QColor m_background;
};

} // namespace mirt::settings
