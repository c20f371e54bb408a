#pragma once

#include "publish/preview/publish_preview_web_view.h"

#include <QWebEngineView>

class QWebEngineProfile;

namespace mirt::publish {

class PublishPreviewFrameController;

// The preview frame's web view: an off-the-record profile of its own (no "vesko" scheme, no
// cookies or cache kept across frames), pages that open new windows open here, and every
// load and history event handed to the frame's controller.
class PublishPreviewEngineView final : public QWebEngineView, public PublishPreviewWebView {
    Q_OBJECT
public:
    PublishPreviewEngineView(PublishPreviewFrameController& controller, QWidget* parent = nullptr);
    ~PublishPreviewEngineView() override;

    void load(const QString& url) override;
    void reload() override;
    [[nodiscard]] bool canGoBack() const override;
    [[nodiscard]] bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    [[nodiscard]] QString title() const override;

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

private:
    QWebEngineProfile* m_profile;
};

} // namespace mirt::publish
