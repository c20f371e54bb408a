#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QWebEnginePage;

namespace mirt::platform {
class AddressOpener;
} // namespace mirt::platform

namespace mirt::preview {

class PreviewWebPage;
class PreviewWebView;

// The one web view that the preview surfaces share: each surface takes a key when it is made
// and mounts the view under it, moving the view into itself; at most one surface shows it at a
// time. After 100 surfaces the key changes and the next surface gets a fresh view, so that a
// long session does not keep one engine page forever.
//
// A view that nothing shows for kDiscardDelay has its page discarded, which ends its renderer
// process; it comes back Active when a surface mounts or shows it again, or when a PageUse
// asks for it. The surface that owns the view then loads it again (PreviewWebContent).
class WebViewPool final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxUses = 100;
    static constexpr std::chrono::milliseconds kDiscardDelay{30'000};

    // Keeps the pooled page Active while it lasts (a script or a measurement outside a showing
    // surface); for any other page it does nothing.
    class PageUse {
    public:
        PageUse() = default;
        PageUse(PageUse&& other) noexcept : m_pool(std::exchange(other.m_pool, nullptr)) {}
        PageUse& operator=(PageUse&& other) noexcept;
        PageUse(const PageUse&) = delete;
        PageUse& operator=(const PageUse&) = delete;
        ~PageUse();

    private:
        friend class WebViewPool;
        explicit PageUse(WebViewPool* pool) : m_pool(pool) {}
        WebViewPool* m_pool = nullptr;
    };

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
    // (the view of an older key is deleted). `created` tells which. The view's page is Active.
    [[nodiscard]] PreviewWebView* viewForKey(int key, platform::AddressOpener* opener,
                                             bool* created = nullptr);
    // Takes a view back from a surface that goes away: it stays alive, hidden and parentless.
    void release(PreviewWebView* view);
    // Deletes the view (application exit, tests) and forgets keys and counts.
    void reset();

    // Activates `page` first when it is the pooled one.
    [[nodiscard]] PageUse usePage(QWebEnginePage* page);
    // The clock of the discard delay; null: the system clock. For tests.
    void setClock(platform::Clock* clock);
    // A discard is waiting for its delay.
    [[nodiscard]] bool isDiscardPending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WebViewPool();

    void scheduleDiscard();
    void cancelDiscard();
    void discardIfUnused();
    void activate();
    void endPageUse();

    std::optional<int> m_webViewKey;
    int m_nextKey = 1;
    int m_useCount = 0;
    QPointer<PreviewWebPage> m_controller;
    QPointer<PreviewWebView> m_view;
    int m_viewKey = 0;
    int m_pageUses = 0;
    platform::Clock* m_clock = nullptr;
    std::unique_ptr<platform::SingleShotTimer> m_discardTimer;
};

} // namespace mirt::preview
