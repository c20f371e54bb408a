#pragma once

#include "preview/vesko_scheme_environment.h"
#include "preview/vesko_scheme_response.h"

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::preview {

// Answers "vesko://" requests of the preview pages: the page's own assets and built pages
// (host "web-static"), the note's pictures (host "assets", through the core's resolveImagePath,
// never outside "uploads/"), and font files (hosts "user-fonts" and "web-font-faces"). A request
// without an answer fails as not found; every failure is logged, never shown as an error page.
class VeskoSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static constexpr const char* kScheme = "vesko";

    explicit VeskoSchemeHandler(VeskoSchemeEnvironment environment, QObject* parent = nullptr);

    void setEnvironment(VeskoSchemeEnvironment environment);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The response for one request, or none.
    [[nodiscard]] QCoro::Task<std::optional<VeskoSchemeResponse>>
    handleVeskoCustomScheme(QUrl url);

    // The picture width for the application's first window: 1200 without one.
    [[nodiscard]] int selectWidthByScreenSize() const;

private:
    [[nodiscard]] std::optional<VeskoSchemeResponse> handleWebStatic(const QUrl& url) const;
    [[nodiscard]] QCoro::Task<std::optional<VeskoSchemeResponse>> handleAssets(QUrl url);
    [[nodiscard]] std::optional<VeskoSchemeResponse> handleFont(const QUrl& url,
                                                                bool userFonts) const;
    [[nodiscard]] QString documentsRoot() const;

    VeskoSchemeEnvironment m_environment;
};

} // namespace mirt::preview
