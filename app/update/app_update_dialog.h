#pragma once

#include "ui_kit/modal_overlay.h"
#include "update/app_update_session_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace mirt::update {

class AppUpdateController;

// The update offer inside the window: title, release notes or status text, the download's
// progress and the Skip / Later / primary buttons. It shows whatever state the controller is
// in, so "Update now" turns the same dialog into the download and then the ready package, and
// it closes itself once the state leaves the dialog phases. A mandatory offer cannot be closed
// by Escape or a press outside and shows neither Skip nor Later. When nothing on the computer
// opens the ready package, it stays open, says so with the package's place and offers to show
// it in the file manager.
class AppUpdateDialog final : public QWidget {
    Q_OBJECT
public:
    // Shows a file in the desktop's file manager; reports a failure through `onError`.
    using Reveal =
        std::function<void(const QString& path, std::function<void(const QString&)> onError)>;

    static constexpr int kMaxWidth = 440;
    static constexpr int kMinWidth = 300;
    static constexpr int kWindowMargin = 24;
    static constexpr double kBodyMaxHeightFraction = 0.45;

    explicit AppUpdateDialog(AppUpdateController& controller, QWidget* parent = nullptr);

    // Shows the dialog over the window of `context`; the dialog's layer owns it from then on.
    void open(QWidget* context);
    // Replaces the file manager's reveal (tests record it instead).
    void setReveal(Reveal reveal) { m_reveal = std::move(reveal); }
    void close();
    [[nodiscard]] bool isOpen() const { return m_overlay != nullptr; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString body() const;
    [[nodiscard]] QProgressBar* progressBar() const { return m_progress; }
    [[nodiscard]] QPushButton* skipButton() const { return m_skip; }
    [[nodiscard]] QPushButton* laterButton() const { return m_later; }
    [[nodiscard]] QPushButton* primaryButton() const { return m_primary; }

signals:
    // After the dialog closed, however it closed.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void applyTheme();
    void limitBodyHeight();
    void pressPrimary();
    void dismissByUser();

    AppUpdateController& m_controller;
    QLabel* m_title = nullptr;
    QScrollArea* m_bodyScroll = nullptr;
    QLabel* m_body = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_primary = nullptr;
    void revealPackage();

    Reveal m_reveal;
    QPointer<ui_kit::ModalOverlay> m_overlay;
    bool m_finished = false;
};

} // namespace mirt::update
