#pragma once

#include "settings/exchange/exchange_result_card.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirt::settings {

class ExchangeProgressBar;

// The frame both exchange pages share: their form column, a thin progress line along its top
// edge while a run is busy (the form then ignores the pointer), and the page's outer form: bare
// inside the settings modal, which scrolls it, or a routed page with its app bar, insets and
// own scrolling.
class ExchangeFormFrame final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldGap = 24;
    static constexpr int kScrollMs = 220;

    ExchangeFormFrame(const QString& title, bool isInSettingsModal, std::function<void()> onBack,
                      QWidget* parent = nullptr);

    [[nodiscard]] QWidget* form() const { return m_form; }
    [[nodiscard]] QVBoxLayout* formColumn() const { return m_column; }
    [[nodiscard]] ExchangeProgressBar* busyBar() const { return m_busyBar; }

    // The centred "Reset" and run buttons, then the validation line, at the end of the form
    // column. Both buttons are disabled while the frame is busy.
    void addActionRow(QPushButton* run);
    [[nodiscard]] QPushButton* runButton() const { return m_run; }
    [[nodiscard]] QPushButton* resetButton() const { return m_reset; }

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

    [[nodiscard]] std::optional<QString> validationMessage() const;
    void setValidation(std::optional<QString> message);

    // One result card at a time, below everything else; showing one scrolls it into view.
    void showResult(ExchangeResultTone tone, const QString& title,
                    const std::optional<QString>& message,
                    const QList<ExchangeResultMetric>& metrics);
    void clearResult();
    // Null without a result.
    [[nodiscard]] ExchangeResultCard* resultCard() const { return m_resultCard; }

    // After the next frame, eases the nearest scrolling ancestor to its end.
    void scrollToEnd();

    // A field's help text: small, muted, wrapping; hidden until its info button shows it.
    [[nodiscard]] static QLabel* helpLabel(const QString& text, QWidget* parent);
    // A label over its control, the help text 6 pixels under the control.
    [[nodiscard]] static QWidget* fieldBlock(QWidget* label, QWidget* control, QLabel* help,
                                             QWidget* parent);

private:
    [[nodiscard]] QLabel* makeValidationLabel();
    [[nodiscard]] QPushButton* makeResetButton();

    QWidget* m_form = nullptr;
    QVBoxLayout* m_column = nullptr;
    ExchangeProgressBar* m_busyBar = nullptr;
    bool m_busy = false;
    QPushButton* m_reset = nullptr;
    QPushButton* m_run = nullptr;
    QLabel* m_validation = nullptr;
    QPointer<ExchangeResultCard> m_resultCard;
};

} // namespace mirt::settings
