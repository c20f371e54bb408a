#pragma once

#include "core_bridge/pdf_records.h"
#include "preview/pdf_export_args.h"
#include "preview/pdf_export_settings.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace mirt::analytics {
class AnalyticsService;
}
namespace mirt::platform {
class FileDialogs;
}
namespace mirt::ui_kit {
class RoutePageAppBar;
}

namespace mirt::preview {

class PdfExportSettingsNotifier;
class PdfPreviewScreen;

// What the export route needs from the rest of the application, injected by the composition
// root (and by tests).
struct PdfExportRouteDependencies {
    // The core's compileTypstToPdfV2.
    std::function<QCoro::Task<core_bridge::PdfRenderResultBridge>(
        QString documentsPath, QString markdown, core_bridge::PdfRenderOptionsBridge options)>
        render;
    std::function<QString()> documentsPath;
    // The interface font id; none for the system font.
    std::function<std::optional<QString>()> previewFontId;
    // The active locale as "zh-CN" or "en".
    std::function<QString()> languageTag;
    // The options page; completes with the confirmed settings or none.
    std::function<QCoro::Task<std::optional<PdfExportSettings>>(QWidget* context,
                                                                PdfExportSettings settings)>
        openOptions;
    std::function<bool()> canGoBack;
    std::function<void()> goBack;
    PdfExportSettingsNotifier* settings = nullptr;
    analytics::AnalyticsService* analytics = nullptr;
    platform::FileDialogs* dialogs = nullptr;
};

// The routed page "/pdf-export": renders the note through the core after the first frame,
// shows the PDF page by page, and offers Options, Save and Print. Only the newest render may
// change the page; renders overtaken or finishing after the page closed have no effect.
class PdfExportRouteScreen final : public QWidget {
    Q_OBJECT
public:
    enum class Phase { working, preview, error };

    PdfExportRouteScreen(PdfExportArgs args, PdfExportRouteDependencies dependencies,
                         QWidget* parent = nullptr);
    ~PdfExportRouteScreen() override;

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] std::optional<QString> pdfPath() const { return m_pdfPath; }
    [[nodiscard]] std::optional<QString> errorMessage() const { return m_errorMessage; }
    [[nodiscard]] const PdfExportSettings& settings() const { return m_settings; }
    [[nodiscard]] int renderGeneration() const { return m_renderGeneration; }
    [[nodiscard]] PdfPreviewScreen* previewScreen() const;
    [[nodiscard]] ui_kit::RoutePageAppBar* appBar() const { return m_appBar; }
    [[nodiscard]] QToolButton* optionsButton() const { return m_optionsButton; }
    [[nodiscard]] QToolButton* saveButton() const { return m_saveButton; }
    [[nodiscard]] QToolButton* printButton() const { return m_printButton; }
    [[nodiscard]] QString defaultFileName() const;

    QCoro::Task<void> startRender();
    QCoro::Task<void> openOptionsModal();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> bootstrapAndRender();
    void setPhase(Phase phase);

    PdfExportArgs m_args;
    PdfExportRouteDependencies m_deps;
    Phase m_phase = Phase::working;
    std::optional<QString> m_pdfPath;
    std::optional<QString> m_errorMessage;
    PdfExportSettings m_settings;
    int m_renderGeneration = 0;
    bool m_bootstrapped = false;

    ui_kit::RoutePageAppBar* m_appBar = nullptr;
    QToolButton* m_optionsButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    QToolButton* m_printButton = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_workingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QPointer<PdfPreviewScreen> m_preview;
};

} // namespace mirt::preview
