/*
 * Builds a browser frame around a web view with a profile of its own and keeps the frame in step
 * with the page. The view's signals lead to takeAddress, setProgress and syncNavigationState,
 * which cache the address, progress and history flags and pass changes on to the widgets. A new
 * title or address replaces the title widget as a whole. The More Actions menu is built anew at
 * each opening from the cached state, and its opening and closing are reported to the dismiss
 * coordinator. The constructor makes the loading bar and app bar before the view, because the
 * handlers of the view's signals write to them.
 */
#include "preview/web_browser_screen.h"

#include "platform/address_opener.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/route_page_app_bar.h"
#include "ui_kit/web/web_view_chrome_title_area.h"
#include "ui_kit/web/web_view_more_menu_icon_row.h"
#include "ui_kit/web/web_view_more_menu_icon_row_menu_entry.h"
#include "ui_kit/web/web_view_popup_menu_dismiss_coordinator.h"
#include "preview/web_browser_page.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

MIRT_LOGGING_CATEGORY(lcWebBrowserScreen, "mirt.preview.web_browser")

namespace mirt::preview {

namespace {

// Takes the theme from the context widget because the button has no parent yet. The button is
// returned without one, so the caller has to place it in a widget tree that will own it.
QToolButton* browserToolButton(const QWidget* context, ui_kit::AppIcon icon, const QString& tip)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    QIcon glyph;
    glyph.addPixmap(ui_kit::AppIcons::icon(icon, theme.scheme.onSurface, 20).pixmap(20),
                    QIcon::Normal);
    // The disabled state gets its own pixmap, the same colour at 38% opacity, instead of the grey
    // that Qt would derive from the normal one.
    QColor dimmed = theme.scheme.onSurface;
    dimmed.setAlphaF(0.38f);
    glyph.addPixmap(ui_kit::AppIcons::icon(icon, dimmed, 20).pixmap(20), QIcon::Disabled);
    button->setIcon(glyph);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(32, 32);
    return button;
}

} // namespace

bool WebBrowserScreen::isSystemBrowserAddress(const QUrl& address)
{
    return platform::AddressOpener::isWebAddress(address);
}

WebBrowserScreen::WebBrowserScreen(const QString& url, platform::AddressOpener& opener,
                                   platform::Clock& clock, std::function<void()> onClose,
                                   QWidget* parent)
    : QWidget(parent), m_opener(opener), m_clock(clock), m_onClose(std::move(onClose)),
      m_currentUrl(url.trimmed())
{
    setObjectName(QStringLiteral("WebBrowserScreen"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    QPointer<WebBrowserScreen> guard(this);
    // The coordinator calls this to close an open menu. Both pointers are checked because the
    // screen or the menu may be gone by then, and the cast is needed because m_openMenu is held as
    // a plain QWidget.
    m_popupMenuDismiss = new ui_kit::WebViewPopupMenuDismissCoordinator(
        [guard] {
            if (guard && guard->m_openMenu)
                if (auto* menu = qobject_cast<ui_kit::AppPopupMenu*>(guard->m_openMenu.data()))
                    menu->closeMenu();
        },
        this);

    auto* close = browserToolButton(parent, ui_kit::AppIcon::close,
                                    platform::localized("Close", "关闭"));
    close->setObjectName(QStringLiteral("WebBrowserClose"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    m_back = browserToolButton(parent, ui_kit::AppIcon::arrowBack,
                               platform::localized("Back", "返回"));
    m_back->setObjectName(QStringLiteral("WebBrowserBack"));
    // Has to agree with the initial false of m_canGoBack: syncNavigationState touches the button
    // only when a flag changes, so a button enabled here would stay enabled on an empty history.
    m_back->setEnabled(false);
    connect(m_back, &QToolButton::clicked, this, &WebBrowserScreen::goBack);
    m_more = browserToolButton(parent, ui_kit::AppIcon::moreVert,
                               platform::localized("More Actions", "更多操作"));
    m_more->setObjectName(QStringLiteral("WebBrowserMore"));
    connect(m_more, &QToolButton::clicked, this, &WebBrowserScreen::openMoreMenu);

    m_loadingBar = new QProgressBar;
    m_loadingBar->setObjectName(QStringLiteral("WebBrowserLoadingBar"));
    m_loadingBar->setTextVisible(false);
    // Progress runs from 0 to 1 and is scaled by 1000, so the starting 0.05 shows as 50.
    m_loadingBar->setRange(0, 1000);
    m_loadingBar->setFixedHeight(kLoadingBarHeight);
    m_loadingBar->setStyleSheet(
        QStringLiteral("QProgressBar{border:0;background:transparent;}"
                       "QProgressBar::chunk{background:%1;}")
            .arg(theme.scheme.primary.name()));
    m_loadingOpacity = new QGraphicsOpacityEffect(m_loadingBar);
    // The bar is faded and not hidden, so it keeps its height in the app bar and the page below
    // does not move when a load starts or ends.
    m_loadingOpacity->setOpacity(0);
    m_loadingBar->setGraphicsEffect(m_loadingOpacity);
    m_loadingFade = new QPropertyAnimation(m_loadingOpacity, "opacity", this);
    m_loadingFade->setDuration(kLoadingFadeMs);

    ui_kit::RoutePageAppBarOptions options;
    options.automaticallyImplyLeading = false;
    options.leading = close;
    options.actions = {m_back, m_more};
    options.bottom = m_loadingBar;
    // The title and address, rebuilt inside this holder whenever either changes.
    auto* titleHolder = new QWidget;
    titleHolder->setObjectName(QStringLiteral("WebBrowserTitleHolder"));
    auto* titleRow = new QVBoxLayout(titleHolder);
    titleRow->setContentsMargins(0, 0, 0, 0);
    options.titleWidget = titleHolder;
    options.backgroundColor = theme.scheme.surfaceContainerHigh.isValid()
                                  ? theme.scheme.surfaceContainerHigh
                                  : theme.scheme.surface;
    m_appBar = ui_kit::buildRoutePageAppBar(this, QString(), std::move(options));
    // Must follow the assignment of m_appBar, since refreshTitleArea finds the holder through it
    // and returns without effect while it is null.
    refreshTitleArea();

    // A profile of its own, in memory: the pages shown here never reach the preview's
    // "vesko://" handler nor its storage.
    m_profile = new QWebEngineProfile(this);
    m_webView = new QWebEngineView(this);
    // The page is a child of the view, so deleting the view in the destructor also deletes the
    // page while the profile still exists.
    m_webView->setPage(new WebBrowserPage(m_profile, m_webView));
    m_popupMenuDismiss->bindWebViewController(m_webView->page());
    connect(m_webView, &QWebEngineView::loadStarted, this, [this] {
        takeAddress(m_webView->url().toString());
        // A small value at once makes the bar appear before the first progress report arrives.
        setProgress(0.05);
        syncNavigationState();
    });
    connect(m_webView, &QWebEngineView::loadProgress, this,
            [this](int percent) { setProgress(percent / 100.0); });
    connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool) { onLoadFinished(); });
    connect(m_webView, &QWebEngineView::urlChanged, this, [this](const QUrl& address) {
        takeAddress(address.toString());
        syncNavigationState();
    });
    connect(m_webView, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        // A page without a title reports its address (without the scheme) as the title.
        const QUrl shown = m_webView->url();
        if (title != shown.toString() && title != shown.toString(QUrl::RemoveScheme).mid(2)) {
            m_pageTitle = title;
            refreshTitleArea();
        }
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(ui_kit::stackWebViewWithPopupMenuShield(*m_popupMenuDismiss, m_webView), 1);
    // Surrounding spaces would make the address unparseable; the view loads it trimmed.
    m_webView->load(QUrl(m_currentUrl));
    syncNavigationState();
}

WebBrowserScreen::~WebBrowserScreen()
{
    // The menu is created without a parent, so it is released here if it still exists; the
    // QPointer is null once it has been deleted.
    if (m_openMenu)
        m_openMenu->deleteLater();
    m_progressReset.reset();
    // The page goes before the profile it was made on.
    delete m_webView;
    m_webView = nullptr;
}

// Runs for failed loads too, as the signal's success flag is dropped by the caller. Address and
// title are read again from the view, and a title that merely repeats the address is cleared.
void WebBrowserScreen::onLoadFinished()
{
    takeAddress(m_webView->url().toString());
    const QUrl shown = m_webView->url();
    m_pageTitle = m_webView->title();
    if (m_pageTitle == shown.toString() || m_pageTitle == shown.toString(QUrl::RemoveScheme).mid(2))
        m_pageTitle.clear();
    refreshTitleArea();
    // The full bar stays for kProgressResetMs (300 ms); then progress 0 starts the fade of
    // kLoadingFadeMs (160 ms).
    setProgress(1);
    QPointer<WebBrowserScreen> guard(this);
    m_progressReset = m_clock.startSingleShot(std::chrono::milliseconds(kProgressResetMs), [guard] {
        if (guard)
            guard->setProgress(0);
    });
    syncNavigationState();
}

double WebBrowserScreen::loadingBarOpacity() const
{
    // Reads the effect's live value, so during a fade the result lies between 0 and 1.
    return m_loadingOpacity->opacity();
}

void WebBrowserScreen::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    m_loadingBar->setValue(int(m_progress * 1000));
    const double target = m_progress > 0 ? 1.0 : 0.0;
    // Any progress above 0 aims at full opacity and 0 aims at none. A fade starts from the opacity
    // reached so far, so one that is interrupted at 0.4 turns round from 0.4 without a jump.
    if (m_loadingOpacity->opacity() != target) {
        m_loadingFade->stop();
        m_loadingFade->setStartValue(m_loadingOpacity->opacity());
        m_loadingFade->setEndValue(target);
        m_loadingFade->start();
    }
}

void WebBrowserScreen::takeAddress(const QString& address)
{
    // An empty address from the view must not wipe the one given to the constructor. The start,
    // the change and the end of a load may all report the same address, and the comparison saves
    // rebuilding the title area each time.
    if (address.isEmpty() || address == m_currentUrl)
        return;
    m_currentUrl = address;
    refreshTitleArea();
}

void WebBrowserScreen::refreshTitleArea()
{
    QWidget* holder = m_appBar != nullptr ? m_appBar->titleWidget() : nullptr;
    if (holder == nullptr)
        return;
    auto* area = new ui_kit::WebViewChromeTitleArea(m_pageTitle, m_currentUrl, holder);
    area->setObjectName(QStringLiteral("WebBrowserTitleArea"));
    if (m_titleArea != nullptr) {
        // The new area takes the old one's place in the layout. The old one remains a child of the
        // holder until deleteLater takes effect, so it is hidden at once to keep the two from
        // showing together.
        holder->layout()->replaceWidget(m_titleArea, area);
        m_titleArea->hide();
        m_titleArea->deleteLater();
    } else {
        holder->layout()->addWidget(area);
    }
    m_titleArea = area;
}

void WebBrowserScreen::syncNavigationState()
{
    QWebEngineHistory* history = m_webView != nullptr ? m_webView->history() : nullptr;
    if (history == nullptr)
        return;
    const bool back = history->canGoBack();
    const bool forward = history->canGoForward();
    if (back == m_canGoBack && forward == m_canGoForward)
        return;
    // Both flags are cached but only Back has a button to update; the forward flag is read when
    // the menu is next built.
    m_canGoBack = back;
    m_canGoForward = forward;
    m_back->setEnabled(back);
}

void WebBrowserScreen::goBack()
{
    // Asks the live history and not the cached flag, since this method is public and can be called
    // whatever state the button is in.
    if (m_webView == nullptr || !m_webView->history()->canGoBack())
        return;
    m_webView->back();
    syncNavigationState();
}

void WebBrowserScreen::goForward()
{
    if (m_webView == nullptr || !m_webView->history()->canGoForward())
        return;
    m_webView->forward();
    syncNavigationState();
}

void WebBrowserScreen::reloadPage()
{
    if (m_webView == nullptr)
        return;
    // Shows the bar straight away instead of waiting for the view's loadStarted.
    setProgress(0.05);
    m_webView->reload();
    syncNavigationState();
}

void WebBrowserScreen::copyUrl()
{
    QGuiApplication::clipboard()->setText(m_currentUrl);
    ui_kit::AppSnackBar::show(this, platform::localized("URL copied", "链接已复制"));
}

void WebBrowserScreen::openInSystemBrowser()
{
    const QUrl address(m_currentUrl.trimmed());
    // Only web addresses are handed on; anything else does nothing, as an address that the
    // system cannot open.
    if (!isSystemBrowserAddress(address) || !platform::AddressOpener::isOpenable(address))
        return;
    // Stays false when open throws, so an exception and a plain refusal lead to the same message;
    // the exception is logged as well.
    bool opened = false;
    try {
        opened = m_opener.open(address);
    } catch (...) {
        platform::Logging::logFailure(lcWebBrowserScreen(),
                                      QStringLiteral("Opening in the system browser failed: "),
                                      std::current_exception());
    }
    if (!opened)
        ui_kit::AppSnackBar::show(this, platform::localized("Failed to open in system browser",
                                                            "无法在系统浏览器中打开"));
}

void WebBrowserScreen::openMoreMenu()
{
    auto* menu = new ui_kit::AppPopupMenu;
    menu->setObjectName(QStringLiteral("WebBrowserMoreMenu"));
    QList<ui_kit::WebViewMoreMenuIconAction> actions;
    // The forward flag is fixed when the menu is built. goForward asks the history again, so an
    // entry that has become outdated does nothing.
    actions.append({ui_kit::AppIcon::arrowForward, platform::localized("Forward", "前进"),
                    [this] { goForward(); }, m_canGoForward});
    actions.append({ui_kit::AppIcon::refresh, platform::localized("Reload", "刷新"),
                    [this] { reloadPage(); }, true});
    menu->addEntry(ui_kit::WebViewMoreMenuIconRowMenuEntry::forContext(
        this, new ui_kit::WebViewMoreMenuIconRow(menu, actions)));
    auto* divider = new QWidget;
    divider->setFixedHeight(16);
    menu->addEntry(divider);
    // The item carries its MenuItem value as an int, which the triggered handler compares to
    // choose the action. A new item needs both a value here and a branch there.
    menu->addItem(ui_kit::buildIconTextMenuItem(
        this, ui_kit::AppIcon::openInBrowser,
        platform::localized("Open in system browser", "在系统浏览器中打开"),
        QVariant::fromValue(int(MenuItem::openInSystemBrowser))));
    menu->addItem(ui_kit::buildIconTextMenuItem(this, ui_kit::AppIcon::link,
                                                platform::localized("Copy URL", "复制链接"),
                                                QVariant::fromValue(int(MenuItem::copyUrl))));
    QPointer<WebBrowserScreen> guard(this);
    // A choice is reported to the coordinator as a close before its action runs; the closed signal
    // below covers a menu that is dismissed without a choice.
    connect(menu, &ui_kit::AppPopupMenu::triggered, this, [this](const QVariant& value) {
        m_popupMenuDismiss->onPopupMenuClosed();
        if (value.toInt() == int(MenuItem::copyUrl))
            copyUrl();
        else if (value.toInt() == int(MenuItem::openInSystemBrowser))
            openInSystemBrowser();
    });
    connect(menu, &ui_kit::AppPopupMenu::closed, this,
            [this] { m_popupMenuDismiss->onPopupMenuClosed(); });
    // Stored before the coordinator hears of the opening, because its dismiss callback finds the
    // menu through m_openMenu.
    m_openMenu = menu;
    m_popupMenuDismiss->onPopupMenuOpened();
    // The anchor is the button's bottom right corner on the screen. Subtracting the menu's width
    // lines up the right edges: a corner at x 500 and a menu 200 wide put its left edge at 300.
    const QPoint anchor = m_more->mapToGlobal(QPoint(m_more->width(), m_more->height()));
    menu->popup(this, anchor - QPoint(menu->sizeHint().width(), 0));
}

} // namespace mirt::preview
