#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

namespace mirt::platform {
class AddressOpener;
}

namespace mirt::preview {

class PreviewWebPage;
class PreviewWebView;

// The one web view that the preview surfaces share: each surface takes a key when it is made
// and mounts the view under it, moving the view into itself; at most one surface shows it at a
// time. After 100 surfaces the key changes and the next surface gets a fresh view, so that a
// long session does not keep one engine page forever.
class WebViewPool final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxUses = 100;

    [[nodiscard]] static WebViewPool& instance();

    // The current key; a new one (and, after kMaxUses surfaces, no remembered controller) when
    // there is none or the count is reached. Resets the count when it makes a key.
    [[nodiscard]] int getWebViewKey();
    // A surface was created under the current key.
    void addUse() { ++m_useCount; }
    [[nodiscard]] int useCount() const { return m_useCount; }
    [[nodiscard]] std::optional<int> webViewKey() const { return m_webViewKey; }

    // The controller of the most recently created view; surfaces without one of their own
    // use it.
    [[nodiscard]] PreviewWebPage* controller() const { return m_controller; }
    void setController(PreviewWebPage* page) { m_controller = page; }

    // The shared view for `key`: the live one when it was made for that key, else a new one
    // (the view of an older key is deleted). `created` tells which.
    [[nodiscard]] PreviewWebView* viewForKey(int key, platform::AddressOpener* opener,
                                             bool* created = nullptr);
    // Takes a view back from a surface that goes away: it stays alive, hidden and parentless.
    void release(PreviewWebView* view);
    // Deletes the view (application exit, tests) and forgets keys and counts.
    void reset();

private:
    WebViewPool();

    std::optional<int> m_webViewKey;
    int m_nextKey = 1;
    int m_useCount = 0;
    QPointer<PreviewWebPage> m_controller;
    QPointer<PreviewWebView> m_view;
    int m_viewKey = 0;
};

} // namespace mirt::preview
