#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::commands {

class CommandShortcutRecordingPopup;

// Lies over the whole command palette while the user records a new chord for one command:
// a half-dark scrim (a press on it ends the recording) with the recording popup in the middle.
// A confirmed chord is saved as the command's user chord; a chord that another command holds
// is refused with a warning toast and the popup stays for another try.
class CommandShortcutRecordingOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kScrimOpacity = 0.5;

    // `onClose` ends the recording; it is called at most once per request and may delete the
    // overlay.
    CommandShortcutRecordingOverlay(platform::ProviderContainer& container, QString commandId,
                                    std::function<void()> onClose, QWidget* parent = nullptr);

    [[nodiscard]] const QString& commandId() const { return m_commandId; }
    // The scrim keeps to the rounded corners of the card it lies over.
    void setCornerRadius(double radius);
    [[nodiscard]] CommandShortcutRecordingPopup* popup() const { return m_popup; }

    // The command's default chord exists in bindings that have loaded.
    [[nodiscard]] static bool canRestoreDefault(platform::ProviderContainer& container,
                                                const QString& commandId);
    // The warning shown when `otherCommandId` already holds the chord.
    [[nodiscard]] static QString conflictMessage(const QString& otherCommandId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onConfirm(const QString& chord);
    void onRestoreDefault();
    void finish();
    void centrePopup();

    QPointer<platform::ProviderContainer> m_container;
    QString m_commandId;
    std::function<void()> m_onClose;
    CommandShortcutRecordingPopup* m_popup = nullptr;
    double m_cornerRadius = 0;
};

} // namespace mirt::commands
