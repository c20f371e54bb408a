#pragma once

#include <QObject>
#include <functional>

namespace mirt::ui_kit {

// The one object a page may call through the web channel: it can only ask to close the open
// popup menu, which is harmless whatever the page does.
class WebViewPopupMenuDismissBridge final : public QObject {
    Q_OBJECT
public:
    // The name page scripts find the object under.
    static constexpr const char* kChannelName = "veskoPopupMenu";

    WebViewPopupMenuDismissBridge(std::function<void()> onDismiss, QObject* parent);

public slots:
    void dismissPopupMenu();

private:
    std::function<void()> m_onDismiss;
};

} // namespace mirt::ui_kit
