#pragma once

#include "preview/screenshot_surface.h"

#include <QPointer>

namespace mirt::preview {

class PreviewWebView;

// The screenshot's own preview web view (the preview profile and scheme, scrolling switched off
// both ways): a window that is never shown on screen but renders, so grab() sees the page as a
// visible view would. It never takes focus and does not keep the application alive.
class WebViewScreenshotSurface final : public ScreenshotSurface {
public:
    WebViewScreenshotSurface(QWidget* context, const QString& html, int width, int viewportHeight);
    ~WebViewScreenshotSurface() override;

    [[nodiscard]] static std::shared_ptr<ScreenshotSurface> make(QWidget* context, const QString& html,
                                                                 int width, int viewportHeight);

    [[nodiscard]] PreviewWebView* view() const;

    [[nodiscard]] bool hasController() const override;
    void setReadyHandler(ReadyHandler handler) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    waitUntilLoaded(platform::Clock& clock, std::optional<QString> fontId) override;
    [[nodiscard]] QCoro::Task<QVariant> evaluate(QString script) override;
    void setViewportHeight(int height) override;
    [[nodiscard]] QCoro::Task<void> nextFrame() override;
    [[nodiscard]] QByteArray grabPng() override;
    void remove() override;

private:
    QPointer<PreviewWebView> m_view;
    int m_width;
    // The note's page (not the blank one before it) has finished loading.
    std::shared_ptr<bool> m_pageLoaded = std::make_shared<bool>(false);
};

} // namespace mirt::preview
