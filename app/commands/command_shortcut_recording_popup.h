#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace mirt::commands {

// The card in the middle of the recording overlay: a hint, the preview of the chord pressed
// so far, and the "Restore default" and "Cancel" buttons. It keeps the keyboard focus and
// consumes every key press: Escape cancels and Return confirms, with any modifiers, so neither
// can be recorded; automatic repeats do nothing.
class CommandShortcutRecordingPopup final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;

    explicit CommandShortcutRecordingPopup(bool canRestoreDefault, QWidget* parent = nullptr);

    [[nodiscard]] QString previewText() const { return m_preview; }
    [[nodiscard]] std::optional<QString> pendingChord() const { return m_pending; }
    [[nodiscard]] std::optional<QString> errorMessage() const { return m_error; }
    [[nodiscard]] QPushButton* restoreDefaultButton() const { return m_restore; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }

    // Present, not blank and a chord that parses.
    [[nodiscard]] static bool isChordSavable(const std::optional<QString>& chord);

signals:
    void confirmed(const QString& chord);
    void restoreDefaultRequested();
    void cancelled();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updatePreview(const QString& text);
    void confirmIfValid();
    void showInvalidChordError();
    void restyle();

    QLabel* m_hint = nullptr;
    QLabel* m_previewLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_preview;
    std::optional<QString> m_pending;
    // The last complete chord pressed: Return confirms it even after a modifier pressed alone
    // (the Control of Ctrl+Return) has turned the preview into a modifier-only one.
    std::optional<QString> m_recorded;
    std::optional<QString> m_error;
};

} // namespace mirt::commands
