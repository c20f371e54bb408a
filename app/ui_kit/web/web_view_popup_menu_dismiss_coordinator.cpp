/*
 * Links an open popup menu with presses inside a web page. Binding a page gives it a web channel
 * and a bridge object; opening a menu then runs a script that listens for the next press. That
 * press travels through the channel to the bridge and on to onPageDismiss, which marks the menu
 * closed and asks the owner to close it. The open flag decides whether a press still matters, so
 * the owner has to report each opening and closing.
 */
#include "ui_kit/web/web_view_popup_menu_dismiss_coordinator.h"

#include "ui_kit/web/web_view_popup_menu_dismiss_bridge.h"

#include <QFile>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace mirt::ui_kit {

namespace {

// The page side: one-shot capture listeners for presses and touches that call the bridge,
// with a global cleanup so that arming again replaces the earlier listeners.
constexpr const char* kArmingScript = R"JS(
(function () {
  if (typeof window.__veskoDismissPopupMenuCleanup === 'function') {
    try { window.__veskoDismissPopupMenuCleanup(); } catch (e) {}
  }
  var callBridge = function (channel) {
    var bridge = channel.objects['%1'];
    if (bridge) { bridge.dismissPopupMenu(); }
  };
  var dismiss = function () {
    var transport = (typeof qt !== 'undefined' && qt) ? qt.webChannelTransport : undefined;
    if (!transport) { return; }
    if (window.__veskoWebChannel) {
      callBridge(window.__veskoWebChannel);
    } else if (typeof QWebChannel === 'function') {
      new QWebChannel(transport, function (channel) {
        window.__veskoWebChannel = channel;
        callBridge(channel);
      });
    }
  };
  var options = { capture: true, once: true };
  document.addEventListener('mousedown', dismiss, options);
  document.addEventListener('touchstart', dismiss, options);
  window.__veskoDismissPopupMenuCleanup = function () {
    document.removeEventListener('mousedown', dismiss, options);
    document.removeEventListener('touchstart', dismiss, options);
  };
})();
)JS";

// The channel's page-side client, shipped with Qt WebChannel; loaded only when the page has
// not loaded it itself.
QString channelClientScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The check runs in the page, so a client that the page already has is left in place.
    return QStringLiteral("if (typeof QWebChannel === 'undefined') {\n%1\n}\n")
        .arg(QString::fromUtf8(file.readAll()));
}

} // namespace

WebViewPopupMenuDismissCoordinator::WebViewPopupMenuDismissCoordinator(
    std::function<void()> onDismissRequested, QObject* parent)
    : QObject(parent), m_onDismissRequested(std::move(onDismissRequested))
{}

QString WebViewPopupMenuDismissCoordinator::armingScript()
{
    // Built at the first call and kept for later ones. The client is placed first so that
    // QWebChannel exists by the time a press needs it. If the client resource cannot be read, the
    // arming part still works on pages that bring their own client.
    static const QString script =
        channelClientScript() +
        QString::fromLatin1(kArmingScript)
            .arg(QLatin1String(WebViewPopupMenuDismissBridge::kChannelName));
    return script;
}

void WebViewPopupMenuDismissCoordinator::bindWebViewController(QWebEnginePage* page)
{
    // A different page has no bridge from this object yet, so registration has to run again;
    // binding the same page twice changes nothing.
    if (page != m_page) {
        m_page = page;
        m_handlerRegistered = false;
    }
    ensureHandlerRegistered();
}

void WebViewPopupMenuDismissCoordinator::ensureHandlerRegistered()
{
    if (m_handlerRegistered || !m_page)
        return;
    QWebChannel* channel = m_page->webChannel();
    // A channel already set on the page is reused, which keeps the objects that others registered
    // on it.
    if (channel == nullptr) {
        channel = new QWebChannel(m_page);
        m_page->setWebChannel(channel);
    }
    // One bridge per page: a page bound again keeps the object it already has.
    const QString name = QString::fromLatin1(WebViewPopupMenuDismissBridge::kChannelName);
    if (!channel->registeredObjects().contains(name)) {
        // The channel is the bridge's parent and, when created here, the page is the channel's, so
        // both go away with the page.
        m_bridge = new WebViewPopupMenuDismissBridge([this] { onPageDismiss(); }, channel);
        channel->registerObject(name, m_bridge);
    }
    m_handlerRegistered = true;
}

void WebViewPopupMenuDismissCoordinator::onPopupMenuOpened()
{
    // The open state is recorded even without a page, since isMenuOpen() and changed() do not
    // depend on one.
    setMenuOpen(true);
    if (!m_page)
        return;
    ensureHandlerRegistered();
    // A page that cannot run the script (still loading, crashed) simply stays unarmed.
    m_page->runJavaScript(armingScript());
}

void WebViewPopupMenuDismissCoordinator::onPopupMenuClosed()
{
    setMenuOpen(false);
}

void WebViewPopupMenuDismissCoordinator::onPageDismiss()
{
    // The listeners stay in the page after the menu closes, so a late press can still arrive and
    // must be ignored. The same holds for a touch that is followed by a mouse press: the second
    // call finds the menu already closed.
    if (!m_menuOpen)
        return;
    // Cleared before the callback, so that an onPopupMenuClosed() coming from inside it finds
    // nothing to change and changed() is not emitted twice.
    setMenuOpen(false);
    if (m_onDismissRequested)
        m_onDismissRequested();
}

void WebViewPopupMenuDismissCoordinator::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    emit changed();
}

QWidget* stackWebViewWithPopupMenuShield(WebViewPopupMenuDismissCoordinator&,
                                         QWebEngineView* webView)
{
    // The area has no parent, so the caller must take it over; the layout makes the web view its
    // child.
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView);
    return area;
}

} // namespace mirt::ui_kit
