/*
 * Builds the browser frame around a preview's web view and keeps its bars in step with the frame
 * controller. User actions go to the controller or to a callback in the current configuration; the
 * controller's `changed` signal comes back through `refreshFromController()`, which updates
 * buttons, address, title and loading bar. Both the wide and the narrow bar exist from the start,
 * and the window's width decides which one shows. Construction order matters: the controller and
 * the menu dismiss coordinator come first, then the bars, then the web view, since each step uses
 * the ones before it.
 */
#include "publish/preview/publish_preview_web_chrome.h"

#include "platform/address_opener.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "publish/preview/deploy_in_progress_indicator.h"
#include "publish/preview/publish_preview_engine_view.h"
#include "publish/preview/publish_preview_frame_controller.h"
#include "publish/preview/publish_preview_more_menu.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_workspace_toolbar.h"
#include "ui_kit/web/web_view_chrome_title_area.h"
#include "ui_kit/web/web_view_popup_menu_dismiss_coordinator.h"

#include <QGraphicsOpacityEffect>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcPreviewChrome, "mirt.publish.preview_chrome")

namespace mirt::publish {

namespace {

// The shown address: one line, primary colour, a click opens it in the system browser.
class PreviewAddressLabel final : public QLabel {
public:
    PreviewAddressLabel(std::function<void()> onClick, QWidget* parent)
        : QLabel(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(platform::localized("Open in system browser", "在系统浏览器中打开"));
        // The ignored horizontal hint lets the toolbar squeeze the label below its text width;
        // otherwise a long address would push the buttons aside.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setAddress(const QString& address)
    {
        // The full address is kept apart from the label text, which may be cut short, so a later
        // widening can bring the hidden part back.
        m_address = address;
        updateText();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must land inside the label, so pressing and then dragging off it cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onClick)
            m_onClick();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateText();
    }

private:
    void updateText()
    {
        setText(fontMetrics().elidedText(m_address, Qt::ElideRight, qMax(0, width())));
    }

    std::function<void()> m_onClick;
    QString m_address;
};

// Puts the indicator and its 8 px gap into one widget, so hiding the slot removes the gap as well
// and the menu button closes up. The slot has no parent until a toolbar takes it.
QWidget* indicatorSlot(DeployInProgressIndicator* indicator)
{
    auto* slot = new QWidget;
    auto* row = new QHBoxLayout(slot);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(indicator);
    row->addSpacing(8);
    return slot;
}

} // namespace

PublishPreviewWebChrome::PublishPreviewWebChrome(PublishPreviewWebChromeConfig config,
                                                 Services services, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("PublishPreviewWebChrome"));
    setAutoFillBackground(true);
    // Created before the bars and the web view: the bar buttons call it, the view factory receives
    // it by reference, and as a child of the frame it is destroyed with it.
    m_controller = new PublishPreviewFrameController(
        m_config.siteRootUrl, m_config.initialUrl, m_config.tabReturnReloadNonce,
        m_config.editorSaveReloadNonce, m_services.timers, this);
    QPointer<PublishPreviewWebChrome> guard(this);
    m_popupMenuDismiss = new ui_kit::WebViewPopupMenuDismissCoordinator(
        [guard] {
            if (!guard)
                return;
            // Both menus are null until `buildBars()` has run, and either may have been opened
            // before a resize swapped the bars, so both are checked and closed.
            if (guard->m_wideMenu)
                guard->m_wideMenu->closeMenu();
            if (guard->m_narrowMenu)
                guard->m_narrowMenu->closeMenu();
        },
        this);

    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    m_loadingBar = new QProgressBar;
    m_loadingBar->setObjectName(QStringLiteral("PublishPreviewLoadingBar"));
    m_loadingBar->setTextVisible(false);
    // Progress from 0 to 1 is shown in thousandsths, which lets the thin bar move in small steps.
    m_loadingBar->setRange(0, 1000);
    m_loadingBar->setValue(0);
    m_loadingBar->setFixedHeight(kLoadingBarHeight);
    m_loadingBar->setStyleSheet(QStringLiteral("QProgressBar{border:0;background:transparent;}"
                                               "QProgressBar::chunk{background:%1;}")
                                    .arg(theme.scheme.primary.name()));
    // The bar is faded through its opacity and not hidden, so it keeps its height in the column
    // and the page below does not jump when loading starts or ends.
    m_loadingOpacity = new QGraphicsOpacityEffect(m_loadingBar);
    m_loadingOpacity->setOpacity(0);
    m_loadingBar->setGraphicsEffect(m_loadingOpacity);
    m_loadingFade = new QPropertyAnimation(m_loadingOpacity, "opacity", this);
    m_loadingFade->setDuration(kLoadingFadeMs);

    // Must follow the coordinator, which the menus take by reference, and precede the column
    // layout, which takes the finished bars.
    buildBars();

    CreatedView created;
    // A supplied factory replaces the engine view entirely. In the default case one object serves
    // as both widget and view, and its page is passed along for menu dismissal.
    if (m_services.createWebView) {
        created = m_services.createWebView(*m_controller, this);
    } else {
        auto* view = new PublishPreviewEngineView(*m_controller, this);
        created = {view, view, view->page()};
    }
    m_webViewWidget = created.widget;
    if (created.page != nullptr)
        m_popupMenuDismiss->bindWebViewController(created.page);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_wideBar);
    column->addWidget(m_narrowBar);
    column->addWidget(m_loadingBar);
    // A real web engine view is stacked with a shield tied to the menu coordinator; any other
    // widget fails the cast and goes into the column bare. Either way it gets the stretch of 1 and
    // takes the height the bars leave.
    auto* engineView = qobject_cast<QWebEngineView*>(m_webViewWidget);
    column->addWidget(engineView != nullptr
                          ? ui_kit::stackWebViewWithPopupMenuShield(*m_popupMenuDismiss, engineView)
                          : m_webViewWidget,
                      1);

    // Connected before the view is handed over, so a change signalled during `onWebViewCreated()`
    // already reaches the bars.
    connect(m_controller, &PublishPreviewFrameController::changed, this,
            &PublishPreviewWebChrome::refreshFromController);
    m_controller->onWebViewCreated(created.view);
    // The first load is requested here just for views that come with a page. A factory that
    // returns no page gets no `load()` from this constructor.
    if (created.page != nullptr)
        created.view->load(m_config.initialUrl.trimmed());
    // Sets the bars up once without waiting for an event or a signal, so the first paint already
    // has the right bar, address and button states.
    applyLayoutForWidth();
    refreshFromController();
}

PublishPreviewWebChrome::~PublishPreviewWebChrome() = default;

PublishPreviewMoreMenu* PublishPreviewWebChrome::moreMenu() const
{
    // Follows the bar chosen by the last layout pass, so the result can change after a resize and
    // should not be kept.
    return m_wide ? m_wideMenu : m_narrowMenu;
}

// Makes a 32 px icon button without a parent; the layout or toolbar it is added to adopts it.
// `iconKind` is an AppIcon value passed as an int, which keeps that enum out of the header.
QToolButton* PublishPreviewWebChrome::barButton(const QString& objectName, int iconKind,
                                                const QString& tooltip)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parentWidget());
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    // The button shows an icon and no text, so the tooltip also serves as its name for screen
    // readers.
    button->setAccessibleName(tooltip);
    const auto icon = ui_kit::AppIcon(iconKind);
    QIcon glyph;
    glyph.addPixmap(ui_kit::AppIcons::icon(icon, theme.scheme.onSurface, 20).pixmap(20),
                    QIcon::Normal);
    QColor dimmed = theme.scheme.onSurface;
    // The disabled state gets its own pixmap at 38 % opacity, so `setEnabled(false)` alone dims
    // the glyph in the theme's colour.
    dimmed.setAlphaF(0.38f);
    glyph.addPixmap(ui_kit::AppIcons::icon(icon, dimmed, 20).pixmap(20), QIcon::Disabled);
    button->setIcon(glyph);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(32, 32);
    return button;
}

void PublishPreviewWebChrome::buildBars()
{
    const QString closeTip = platform::localized("Close", "关闭");
    const QString backTip = platform::localized("Back", "返回");
    const QString forwardTip = platform::localized("Forward", "前进");
    const QString deployTip =
        platform::localized("Deploy in progress — tap to view", "部署进行中，点击查看");
    // The callbacks below are handed to menus, indicators and labels that may hold on to them, so
    // they check this guard instead of trusting a raw pointer to the frame.
    QPointer<PublishPreviewWebChrome> guard(this);
    const auto runClose = [guard] {
        if (guard && guard->m_config.onClose)
            guard->m_config.onClose();
    };
    // Menu actions read the configuration when they run, so a new one needs no new menu.
    const auto configured = [guard](std::function<void()> PublishPreviewWebChromeConfig::*member)
        -> std::function<void()> {
        // An action missing from the configuration gives an empty function, which is how the menu
        // learns to disable that entry.
        if (!guard || !(guard->m_config.*member))
            return {};
        // Captures which member to call, not the callback itself. If `setConfig()` swaps
        // `onDeploy` after the actions were built, the press runs the new one, or nothing if it
        // has been cleared.
        return [guard, member] {
            if (guard && guard->m_config.*member)
                (guard->m_config.*member)();
        };
    };
    // Both menus share this recipe. Home and Reload go to the controller, and the rest go to the
    // configuration.
    const auto menuActions = [guard, configured](bool withForward) {
        PublishPreviewMoreMenu::Actions actions;
        actions.onHome = [guard] {
            if (guard)
                guard->m_controller->loadSiteRoot();
        };
        actions.onReload = [guard] {
            if (guard)
                guard->m_controller->reload();
        };
        // Just the narrow menu asks for Forward, because the wide bar has a button for it and the
        // narrow bar has room for Back alone.
        if (withForward) {
            actions.onForward = [guard] {
                if (guard)
                    guard->m_controller->goForward();
            };
            // Passed as a function so that the answer reflects the history at the time of asking,
            // not when the actions were put together.
            actions.canGoForward = [guard] { return guard && guard->m_controller->canGoForward(); };
        }
        actions.onWarmRestart = configured(&PublishPreviewWebChromeConfig::onWarmRestart);
        actions.onColdRestart = configured(&PublishPreviewWebChromeConfig::onColdRestart);
        actions.onEditSite = configured(&PublishPreviewWebChromeConfig::onEditSite);
        actions.onExport = configured(&PublishPreviewWebChromeConfig::onExport);
        actions.onDeploy = configured(&PublishPreviewWebChromeConfig::onDeploy);
        actions.onOpenLogs = configured(&PublishPreviewWebChromeConfig::onOpenLogs);
        return actions;
    };
    const auto deployPress = [guard] {
        if (guard && guard->m_config.onDeploy)
            guard->m_config.onDeploy();
    };

    // Wide: Close, Back, Forward, the address, the indicator and the menu.
    auto* leading = new QWidget;
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(0);
    QToolButton* close = barButton(QStringLiteral("PublishPreviewClose"), int(ui_kit::AppIcon::close), closeTip);
    connect(close, &QToolButton::clicked, this, runClose);
    m_wideBack = barButton(QStringLiteral("PublishPreviewBack"), int(ui_kit::AppIcon::arrowBack), backTip);
    connect(m_wideBack, &QToolButton::clicked, this, [this] { m_controller->goBack(); });
    m_wideForward = barButton(QStringLiteral("PublishPreviewForward"),
                              int(ui_kit::AppIcon::arrowForward), forwardTip);
    connect(m_wideForward, &QToolButton::clicked, this, [this] { m_controller->goForward(); });
    leadingRow->addWidget(close);
    leadingRow->addSpacing(12);
    leadingRow->addWidget(m_wideBack);
    leadingRow->addSpacing(12);
    leadingRow->addWidget(m_wideForward);
    leadingRow->addSpacing(16);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parentWidget());
    auto* address = new PreviewAddressLabel([guard] {
        if (guard)
            guard->openCurrentUrlInSystemBrowser();
    }, nullptr);
    address->setObjectName(QStringLiteral("PublishPreviewAddress"));
    address->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    QPalette palette = address->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.primary);
    address->setPalette(palette);
    m_address = address;
    // The menu receives a function that builds its actions rather than a finished set, so entries
    // can be worked out afresh from the current configuration.
    m_wideMenu = new PublishPreviewMoreMenu(*m_popupMenuDismiss,
                                            [menuActions] { return menuActions(false); });
    auto* wideIndicator = new DeployInProgressIndicator(deployTip, deployPress);
    // Matches the configuration given at construction; `setConfig()` repeats this when a deploy
    // action appears or goes away.
    wideIndicator->setEnabled(bool(m_config.onDeploy));
    m_wideIndicator = indicatorSlot(wideIndicator);
    m_wideBar = new ui_kit::DesktopWorkspaceToolbar(leading, address, {m_wideIndicator, m_wideMenu},
                                                    this);
    m_wideBar->setObjectName(QStringLiteral("PublishPreviewToolbar"));

    // Narrow: Close, title and address, Back, the indicator and the menu with Forward.
    QToolButton* narrowClose =
        barButton(QStringLiteral("PublishPreviewNarrowClose"), int(ui_kit::AppIcon::close), closeTip);
    connect(narrowClose, &QToolButton::clicked, this, runClose);
    // An empty holder with a layout: `refreshFromController()` puts the title area in and swaps it
    // whenever the title or address changes.
    auto* titleHolder = new QWidget;
    m_titleHolder = new QHBoxLayout(titleHolder);
    m_titleHolder->setContentsMargins(8, 0, 8, 0);
    m_narrowBack = barButton(QStringLiteral("PublishPreviewNarrowBack"),
                             int(ui_kit::AppIcon::arrowBack), backTip);
    connect(m_narrowBack, &QToolButton::clicked, this, [this] { m_controller->goBack(); });
    m_narrowMenu = new PublishPreviewMoreMenu(*m_popupMenuDismiss,
                                              [menuActions] { return menuActions(true); });
    auto* narrowIndicator = new DeployInProgressIndicator(deployTip, deployPress);
    narrowIndicator->setEnabled(bool(m_config.onDeploy));
    m_narrowIndicator = indicatorSlot(narrowIndicator);
    m_narrowBar = new ui_kit::DesktopWorkspaceToolbar(
        narrowClose, titleHolder, {m_narrowBack, m_narrowIndicator, m_narrowMenu}, this);
    m_narrowBar->setObjectName(QStringLiteral("PublishPreviewAppBar"));
}

void PublishPreviewWebChrome::setConfig(PublishPreviewWebChromeConfig config)
{
    const int tab = config.tabReturnReloadNonce;
    const int save = config.editorSaveReloadNonce;
    // Has to be compared before the move below overwrites the old configuration. Only presence
    // counts, since the indicators look up the callback when pressed.
    const bool deployActionChanged = bool(config.onDeploy) != bool(m_config.onDeploy);
    m_config = std::move(config);
    if (deployActionChanged) {
        // The indicators' press follows the new action.
        for (QWidget* slot : {m_wideIndicator, m_narrowIndicator})
            if (auto* indicator = slot->findChild<DeployInProgressIndicator*>())
                indicator->setEnabled(bool(m_config.onDeploy));
    }
    // Runs after the new configuration is stored, so anything the controller signals in response
    // is drawn from the new values.
    m_controller->applyReloadNonces(tab, save);
    refreshFromController();
}

void PublishPreviewWebChrome::openCurrentUrlInSystemBrowser()
{
    // Strict parsing turns a malformed address into an invalid URL instead of a repaired guess.
    const QUrl address(m_controller->currentUrl(), QUrl::StrictMode);
    if (!platform::AddressOpener::isWebAddress(address))
        return;
    // Stays false when there is no opener, when the opener reports failure and when it throws, so
    // all three end in the same message to the user.
    bool opened = false;
    try {
        opened = m_services.addressOpener != nullptr && m_services.addressOpener->open(address);
    } catch (...) {
        platform::Logging::logFailure(
            lcPreviewChrome(), QStringLiteral("Opening the preview in the system browser failed"),
            std::current_exception());
    }
    if (!opened) {
        qCWarning(lcPreviewChrome).noquote()
            << QStringLiteral("Opening the preview in the system browser failed url=") +
                   address.toString();
        ui_kit::AppSnackBar::show(this, platform::localized("Failed to open in system browser",
                                                            "无法在系统浏览器中打开"));
    }
}

void PublishPreviewWebChrome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayoutForWidth();
}

void PublishPreviewWebChrome::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The frame may have been placed in another window since the last resize, so the choice is
    // made again when it is shown.
    applyLayoutForWidth();
}

// Picks the bar by the width of the whole window, not of this widget, so a slim preview column in
// a large window keeps the wide toolbar. A window 600 px wide gets the wide bar, 599 px the narrow
// one. A frame that is its own window counts as wide.
void PublishPreviewWebChrome::applyLayoutForWidth()
{
    const QWidget* top = window();
    const bool wide = top == nullptr || top == this || top->width() >= kWideWidth;
    m_wide = wide;
    m_wideBar->setVisible(wide);
    m_narrowBar->setVisible(!wide);
}

// Copies the controller's state and the deploy flag into both bars, hidden one included, so a
// switch of layout needs no refresh. It can be called repeatedly: the title area and the fade are
// touched only when something about them has changed.
void PublishPreviewWebChrome::refreshFromController()
{
    const PublishPreviewFrameController& c = *m_controller;
    m_wideBack->setEnabled(c.canGoBack());
    m_wideForward->setEnabled(c.canGoForward());
    m_narrowBack->setEnabled(c.canGoBack());
    // The cast holds because `buildBars()` is the one place that sets `m_address`, and it stores a
    // PreviewAddressLabel. That class is local to this file, so the header can name it just as a
    // QLabel.
    static_cast<PreviewAddressLabel*>(m_address)->setAddress(c.currentUrl());
    m_wideIndicator->setVisible(m_config.showDeployIndicator);
    m_narrowIndicator->setVisible(m_config.showDeployIndicator);

    // The null character keeps the two parts apart: without it, title "ab" with address "c" and
    // title "a" with address "bc" would give the same key.
    const QString titleKey = c.pageTitle().value_or(QString()) + QChar(0) + c.currentUrl();
    // Mere progress updates leave the key unchanged and so keep the title area. The null check
    // forces the first build.
    if (titleKey != m_shownTitleKey || m_titleArea == nullptr) {
        m_shownTitleKey = titleKey;
        auto* area = new ui_kit::WebViewChromeTitleArea(c.pageTitle().value_or(QString()),
                                                        c.currentUrl());
        area->setObjectName(QStringLiteral("PublishPreviewTitleArea"));
        if (m_titleArea != nullptr) {
            m_titleHolder->removeWidget(m_titleArea);
            // Taken out of the layout now but deleted from the event loop, so the old area is not
            // destroyed in the middle of the current call.
            m_titleArea->deleteLater();
        }
        m_titleArea = area;
        m_titleHolder->addWidget(area, 1);
    }

    // Values outside the range are pulled in, so 1.2 fills the bar at 1000 and 0.25 gives 250.
    const double progress = std::clamp(c.loadProgress(), 0.0, 1.0);
    m_loadingBar->setValue(int(progress * 1000));
    // Zero means that nothing is loading: the bar fades out at 0 and fades in for any progress
    // above it.
    const double target = progress > 0 ? 1.0 : 0.0;
    // A fade already heading for the target is left to finish; restarting it on each progress step
    // would stretch it out for as long as the steps keep coming.
    if (m_loadingFade->endValue().toDouble() != target ||
        m_loadingFade->state() != QAbstractAnimation::Running) {
        if (m_loadingOpacity->opacity() != target) {
            m_loadingFade->stop();
            // Starts from the current opacity, so a reversal does not flicker: if progress drops
            // to 0 while the bar is at 0.6, it fades from 0.6 to 0.
            m_loadingFade->setStartValue(m_loadingOpacity->opacity());
            m_loadingFade->setEndValue(target);
            m_loadingFade->start();
        }
    }
}

} // namespace mirt::publish
