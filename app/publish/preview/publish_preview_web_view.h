#pragma once

#include <QString>

namespace mirt::publish {

// What the preview frame asks of its web view. The real one wraps a QWebEngineView; tests give
// a fake and feed the frame's controller the view's events themselves.
class PublishPreviewWebView {
public:
    virtual ~PublishPreviewWebView() = default;

    virtual void load(const QString& url) = 0;
    virtual void reload() = 0;
    [[nodiscard]] virtual bool canGoBack() const = 0;
    [[nodiscard]] virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // The loaded page's title; empty when it has none. May raise.
    [[nodiscard]] virtual QString title() const = 0;
};

} // namespace mirt::publish
