#pragma once

#include <QWidget>
#include <functional>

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

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // After the next frame, eases the nearest scrolling ancestor to its end.
    void scrollToEnd();

    // A field's help text: small, muted, wrapping; hidden until its info button shows it.
    [[nodiscard]] static QLabel* helpLabel(const QString& text, QWidget* parent);
    // The centred validation message in the error colour.
    [[nodiscard]] static QLabel* validationLabel(QWidget* parent);
    // "Reset" (outlined, refresh icon) and the run button (filled, with its icon), centred.
    [[nodiscard]] static QWidget* buttonRow(QPushButton* reset, QPushButton* run,
                                            QWidget* parent);
    [[nodiscard]] static QPushButton* resetButton(QWidget* parent);
    // A label over its control, the help text 6 pixels under the control.
    [[nodiscard]] static QWidget* fieldBlock(QWidget* label, QWidget* control, QLabel* help,
                                             QWidget* parent);

private:
    QWidget* m_form = nullptr;
    QVBoxLayout* m_column = nullptr;
    ExchangeProgressBar* m_busyBar = nullptr;
    bool m_busy = false;
};

} // namespace mirt::settings
