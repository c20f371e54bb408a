#pragma once

#include "core_bridge/core_lib_api.h"
#include "core_bridge/export_event.h"
#include "ui_kit/modal_overlay.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// Turns one site into a static copy through the core and saves its zip: it makes sure the
// site's preview runs, follows the export's events (pages downloaded, pending and discovered),
// offers the export log, asks before cancelling, and after success saves the zip where the
// user chooses. An in-window dialog that a press beside it does not close; Escape while the
// export runs asks to cancel instead. Closing it stops listening, it does not cancel the export.
class PublishSiteExportDialog final : public QWidget {
    Q_OBJECT
public:
    enum class Phase { running, done, failed };

    static constexpr const char* kFailEvent = "publish_export_fail";

    // Empty members take the real ones.
    struct Services {
        std::function<core_bridge::CoreLibApi&()> api;
        std::function<QDateTime()> now;
    };

    PublishSiteExportDialog(platform::ProviderContainer& container, int32_t siteId,
                            Services services = {}, QWidget* parent = nullptr);
    ~PublishSiteExportDialog() override;

    // Shows the dialog over the window of `context` and completes when it closed.
    static QCoro::Task<void> show(QWidget* context, int32_t siteId, Services services = {});
    // Shows it and returns at once; the dialog's layer owns it from here on.
    static PublishSiteExportDialog* open(QWidget* context, int32_t siteId, Services services = {});

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString contentText() const;
    [[nodiscard]] QPushButton* saveAsButton() const { return m_saveAs; }
    [[nodiscard]] QPushButton* viewLogButton() const { return m_viewLog; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] bool isOpen() const { return m_overlay != nullptr; }
    [[nodiscard]] QString suggestZipFileName() const;

    // The close button, Escape and back: ask to cancel while running, else close.
    QCoro::Task<void> handleClose();
    QCoro::Task<void> confirmCancel();
    QCoro::Task<void> saveAs();
    void closeDialog();

signals:
    void closed();

private:
    QCoro::Task<void> startExport();
    void onExportEvent(const core_bridge::ExportEvent& event);
    void markExportFailed(const QString& text, const std::exception_ptr& error);
    void openLogViewer();
    void refresh();
    [[nodiscard]] core_bridge::CoreLibApi& api() const;

    platform::ProviderContainer& m_container;
    int32_t m_siteId;
    Services m_services;
    QPointer<ui_kit::ModalOverlay> m_overlay;
    Phase m_phase = Phase::running;
    uint32_t m_downloaded = 0;
    uint32_t m_pending = 0;
    uint32_t m_discovered = 0;
    uint32_t m_failedCount = 0;
    std::optional<platform::EventStream<core_bridge::ExportEvent>> m_subscription;
    QString m_logPath;
    std::optional<QString> m_sessionTag;
    QString m_outputText;
    std::optional<QString> m_message;
    bool m_closeWhenSettled = false;
    bool m_cancelRequested = false;
    bool m_isSaving = false;
    bool m_confirmingCancel = false;
    bool m_closed = false;

    QLabel* m_title = nullptr;
    QStackedWidget* m_content = nullptr;
    QLabel* m_runningText = nullptr;
    QLabel* m_failedPagesText = nullptr;
    QLabel* m_doneText = nullptr;
    QLabel* m_failedText = nullptr;
    QPushButton* m_viewLog = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_saveAs = nullptr;
    QWidget* m_saveSpinner = nullptr;
};

} // namespace mirt::publish
