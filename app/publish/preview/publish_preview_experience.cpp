/*
 * Shows one of four bodies for the selected site's preview: a loading ring, an error with a reset,
 * a hint to choose a site, or the web chrome with the running site. Changes in the site list or
 * the deploy registry lead to sync, which works out the phase from the list's state and either
 * updates the chrome in place or builds a new body. Stopping and restarting are left to the list
 * notifier; clicks are passed to it, and the body follows when its state changes. Finished note
 * saves are passed on to the same notifier.
 */
#include "publish/preview/publish_preview_experience.h"

#include "editor/note_editor_notifier.h"
#include "editor/note_editor_providers.h"
#include "platform/localized_text.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "publish/deploy/publish_deploy_registry.h"
#include "publish/export/publish_site_export_dialog.h"
#include "publish/publish_environment.h"
#include "publish/publish_icons.h"
#include "publish/sites/publish_site_edit_flow.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_workspace_toolbar.h"
#include "ui_kit/theme_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirt::publish {

namespace {

// A message reads well up to about this wide; beyond it the lines get too long to follow.
constexpr int kCentredContentMaxWidth = 560;

// Made without a parent: the caller hands it to a toolbar or sets a parent itself. The context
// serves only to find the theme, and the callback must not be empty, as it is called unchecked.
QToolButton* resetIconButton(QWidget* context, std::function<void()> onPressed)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("PublishPreviewResetIcon"));
    button->setAutoRaise(true);
    button->setToolTip(platform::localized("Reset & restart", "重置并重启"));
    button->setAccessibleName(button->toolTip());
    button->setIcon(PublishIcons::icon(PublishIcons::Kind::sweep, theme.scheme.onSurface, 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(32, 32);
    QObject::connect(button, &QToolButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

} // namespace

PublishPreviewExperience::PublishPreviewExperience(platform::ProviderContainer& container,
                                                   PublishPreviewPresentation presentation,
                                                   bool showEmptyWhenIdle,
                                                   std::function<void()> onCloseExtra,
                                                   PublishPreviewWebChrome::Services chromeServices,
                                                   QWidget* parent)
    : QWidget(parent), m_container(container), m_presentation(presentation),
      m_showEmptyWhenIdle(showEmptyWhenIdle), m_onCloseExtra(std::move(onCloseExtra)),
      m_chromeServices(std::move(chromeServices)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("PublishPreviewExperience"));
    setAutoFillBackground(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (m_chromeServices.addressOpener == nullptr)
        m_chromeServices.addressOpener = &container.read(platform::addressOpenerProvider);
    auto& list = container.read(publishSiteListProvider);
    connect(&list, &platform::NotifierBase::changed, this, &PublishPreviewExperience::sync);
    connect(&container.read(publishDeployRegistryProvider), &platform::NotifierBase::changed, this,
            &PublishPreviewExperience::sync);
    auto& editor = container.read(editor::noteEditorProvider);
    // Read before connecting, so a save already running when this widget is made is still
    // recognised when it ends.
    m_lastSaveWasSaving = editor.state().saveStatus == editor::SaveStatus::saving;
    connect(&editor, &platform::NotifierBase::changed, this,
            &PublishPreviewExperience::onEditorStateChanged);
    sync();
}

// The order of the tests is the rule. Loading wins over an error or address also present in the
// state, so a restart shows progress, and an error wins over an address. An address that is set
// but empty counts as none. With nothing to show, the flag picks the hint or the loading ring.
PublishPreviewPhase PublishPreviewExperience::resolvePhase(const PublishSiteListState& state,
                                                           bool showEmptyWhenIdle)
{
    if (state.isPreviewLoading)
        return PublishPreviewPhase::loading;
    if (state.previewError)
        return PublishPreviewPhase::error;
    if (state.previewUrl && !state.previewUrl->isEmpty())
        return PublishPreviewPhase::ready;
    return showEmptyWhenIdle ? PublishPreviewPhase::empty : PublishPreviewPhase::loading;
}

// An absent kind equals neither value tested, so it falls through to the plain starting text.
QString PublishPreviewExperience::loadingMessage(std::optional<PublishPreviewLoadingKind> kind)
{
    if (kind == PublishPreviewLoadingKind::warmRestart)
        return platform::localized("Restarting preview…", "正在重启预览…");
    if (kind == PublishPreviewLoadingKind::coldRestart)
        return platform::localized("Resetting site cache and restarting…", "正在清空站点缓存并重启…");
    return platform::localized("Starting preview…", "正在启动预览…");
}

// This slot is not told what changed, so only the step from saving to saved counts. Saving, saved,
// saved gives one notice; a save that ends in another status gives none.
void PublishPreviewExperience::onEditorStateChanged()
{
    const auto status = m_container.read(editor::noteEditorProvider).state().saveStatus;
    const bool wasSaving = m_lastSaveWasSaving;
    // Stored before the notice goes out, so a change signalled during that call does not count the
    // same save twice.
    m_lastSaveWasSaving = status == editor::SaveStatus::saving;
    if (wasSaving && status == editor::SaveStatus::saved)
        m_container.read(publishSiteListProvider).notifyEditorNoteSaved();
}

QCoro::Task<void> PublishPreviewExperience::close()
{
    // The widget can be destroyed while the stop is awaited, so the guard is checked before going
    // on. The callback is copied first because it may itself delete this widget, and with it the
    // member that holds it.
    QPointer<PublishPreviewExperience> guard(this);
    auto extra = m_onCloseExtra;
    co_await m_container.read(publishSiteListProvider).stopPreviewSession();
    if (guard && extra)
        extra();
}

void PublishPreviewExperience::sync()
{
    const PublishSiteListState& state = m_container.read(publishSiteListProvider).state();
    m_phase = resolvePhase(state, m_showEmptyWhenIdle);
    if (m_phase == PublishPreviewPhase::ready) {
        // The key stands for one run of the web view: site 7 at generation 2 gives
        // publish-preview-7-2, and no active site puts -1 in the first place. A change in either
        // number forces a new chrome.
        const QString key = QStringLiteral("publish-preview-%1-%2")
                                .arg(state.activeSiteId.value_or(-1))
                                .arg(state.webViewGeneration);
        // With the same key only the config is renewed; building the chrome again would lose the
        // page it shows.
        if (m_chrome && m_shownPhase == PublishPreviewPhase::ready && key == m_shownKey) {
            m_chrome->setConfig(chromeConfig(state));
            return;
        }
        m_shownKey = key;
    } else {
        m_shownKey.clear();
    }
    // Phases other than ready are built anew on every change, which is how a new error text or
    // loading kind reaches the screen.
    rebuildBody(m_phase, state);
}

void PublishPreviewExperience::rebuildBody(PublishPreviewPhase phase,
                                           const PublishSiteListState& state)
{
    QWidget* body = nullptr;
    switch (phase) {
    case PublishPreviewPhase::loading:
        body = buildLoadingBody(state);
        break;
    case PublishPreviewPhase::error:
        body = buildErrorBody(state);
        break;
    case PublishPreviewPhase::empty: {
        auto* text = new QLabel;
        platform::followLanguage(text, [text] {
            text->setText(platform::localized("Select a site to preview.", "请选择站点预览"));
        });
        text->setObjectName(QStringLiteral("PublishPreviewEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        body = buildCentredBody(text);
        break;
    }
    case PublishPreviewPhase::ready: {
        auto* chrome = new PublishPreviewWebChrome(chromeConfig(state), m_chromeServices, this);
        chrome->setObjectName(m_shownKey);
        m_chrome = chrome;
        body = chrome;
        break;
    }
    }
    // The change may come from a click on a button inside the old body, so it is hidden now and
    // deleted once control is back in the event loop.
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    // The old chrome is on its way out; clearing the pointer keeps sync from configuring it.
    if (phase != PublishPreviewPhase::ready)
        m_chrome = nullptr;
    m_body = body;
    m_layout->addWidget(body, 1);
    m_shownPhase = phase;
}

QWidget* PublishPreviewExperience::buildCentredBody(QWidget* content)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("PublishPreviewCentredBody"));
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, ui_kit::AppThemeNotifier::of(this).scheme.surface);
    body->setPalette(palette);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    // Centred by stretches rather than by alignment: an aligned item gets its size hint, which
    // cuts a wrapped message short; in a row it gets a width and the height that width needs.
    auto* row = new QHBoxLayout;
    // The shares are 1, 10 and 1: a row 300 px wide gives the content about 250. In a row of 1200
    // its share of 1000 is capped at 560, and the stretches take the rest, about 320 on each side.
    row->addStretch(1);
    row->addWidget(content, 10);
    row->addStretch(1);
    content->setMaximumWidth(kCentredContentMaxWidth);
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return body;
}

QWidget* PublishPreviewExperience::buildLoadingBody(const PublishSiteListState& state)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new ui_kit::AppProgressRing(32, 3), 0, Qt::AlignHCenter);
    auto* text = new QLabel(loadingMessage(state.previewLoadingKind));
    text->setObjectName(QStringLiteral("PublishPreviewLoadingText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    QWidget* body = buildCentredBody(content);
    // The desktop panel shows the body bare; elsewhere a toolbar with a close button lets the user
    // leave during loading.
    if (m_presentation == PublishPreviewPresentation::desktopPanel)
        return body;
    return wrapTransient(body, false);
}

QWidget* PublishPreviewExperience::buildErrorBody(const PublishSiteListState& state)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPointer<PublishPreviewExperience> guard(this);
    // Used by the button under the message and by the desktop corner button.
    const auto reset = [guard] {
        if (guard)
            (void)guard->m_container.read(publishSiteListProvider).coldRestartPreview();
    };
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* icon = new QLabel;
    ui_kit::ThemeBinding::setLabelIcon(
        icon, ui_kit::AppIcons::icon(ui_kit::AppIcon::error, theme.scheme.error, 48), 48);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(platform::localized("Preview failed", "预览失败"));
    title->setObjectName(QStringLiteral("PublishPreviewErrorTitle"));
    title->setFont(theme.font(ui_kit::AppTextRole::titleMedium));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* message = new QLabel(state.previewError.value_or(QString()));
    message->setObjectName(QStringLiteral("PublishPreviewErrorText"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    message->setPalette(palette);
    column->addWidget(message);
    // A button takes "&" as the mark of a mnemonic; the label means the character itself.
    auto* button = new QPushButton(
        platform::localized("Reset & restart", "重置并重启").replace(u'&', QStringLiteral("&&")));
    button->setObjectName(QStringLiteral("PublishPreviewResetButton"));
    button->setProperty("variant", QStringLiteral("filled"));
    button->setIcon(PublishIcons::icon(PublishIcons::Kind::sweep, theme.scheme.onPrimary, 18));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, reset);
    column->addWidget(button, 0, Qt::AlignHCenter);
    QWidget* body = buildCentredBody(content);
    if (m_presentation != PublishPreviewPresentation::desktopPanel)
        return wrapTransient(body, true);
    // The desktop panel: a reset button in the top right corner, no close.
    QToolButton* corner = resetIconButton(this, reset);
    corner->setParent(body);
    corner->raise();
    // Kept 8 px from the top and right edges as the body resizes.
    class CornerKeeper final : public QObject {
    public:
        CornerKeeper(QWidget* corner, QObject* parent) : QObject(parent), m_corner(corner) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Show is handled as well as Resize, so the button has its place whenever the body
            // appears.
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                auto* host = static_cast<QWidget*>(watched);
                // A body 400 px wide with the 32 px button gives x = 400 - 32 - 8 = 360.
                m_corner->move(host->width() - m_corner->width() - 8, 8);
            }
            return false;
        }

    private:
        QWidget* m_corner;
    };
    // The body is parent to both the button and the filter, so a rebuild removes all three
    // together.
    body->installEventFilter(new CornerKeeper(corner, body));
    return body;
}

// The page returned stands in for the body passed in, with a toolbar on top and the body filling
// the height left. Reset is added for the error body only.
QWidget* PublishPreviewExperience::wrapTransient(QWidget* body, bool withReset)
{
    QPointer<PublishPreviewExperience> guard(this);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("PublishPreviewTransientClose"));
    close->setAutoRaise(true);
    close->setToolTip(platform::localized("Close", "关闭"));
    close->setAccessibleName(close->toolTip());
    close->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::close, theme.scheme.onSurface, 20));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(32, 32);
    // Close is a coroutine that starts at once and runs on after its task is dropped, so the click
    // does not wait for the preview to stop.
    connect(close, &QToolButton::clicked, this, [guard] {
        if (guard)
            (void)guard->close();
    });
    QList<QWidget*> actions;
    if (withReset) {
        actions << resetIconButton(this, [guard] {
            if (guard)
                (void)guard->m_container.read(publishSiteListProvider).coldRestartPreview();
        });
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PublishPreviewTransientPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ui_kit::DesktopWorkspaceToolbar(close, nullptr, actions, page));
    column->addWidget(body, 1);
    return page;
}

// Called for a new chrome and again on each change while that chrome is kept, so it fills in a
// complete config each time. A callback stays empty when the state or environment has nothing to
// serve it.
PublishPreviewWebChromeConfig
PublishPreviewExperience::chromeConfig(const PublishSiteListState& state)
{
    PublishPreviewWebChromeConfig config;
    config.siteRootUrl = state.previewUrl.value_or(QString());
    config.initialUrl = config.siteRootUrl;
    config.tabReturnReloadNonce = state.tabReturnReloadNonce;
    config.editorSaveReloadNonce = state.editorSaveReloadNonce;
    QPointer<PublishPreviewExperience> guard(this);
    // The restarts need only the container, so they do not depend on this widget; the container
    // has to outlive them.
    platform::ProviderContainer* container = &m_container;
    config.onClose = [guard] {
        if (guard)
            (void)guard->close();
    };
    config.onWarmRestart = [container] {
        (void)container->read(publishSiteListProvider).warmRestartPreview();
    };
    config.onColdRestart = [container] {
        (void)container->read(publishSiteListProvider).coldRestartPreview();
    };
    const auto site = state.activeSite();
    if (site) {
        // The site is copied into the callback, as the local value ends with this method; a later
        // sync brings a fresh copy.
        config.onEditSite = [guard, container, activeSite = *site] {
            if (guard)
                (void)openPublishSiteEditFlow(guard, *container, activeSite);
        };
    }
    const auto& environment = m_container.read(publishEnvironmentProvider);
    // The id alone is enough for export and deploy. If it is set but the site itself is not found,
    // deploy is opened with an empty theme and title.
    if (state.activeSiteId) {
        const int32_t siteId = *state.activeSiteId;
        config.onExport = [guard, siteId] {
            if (guard)
                (void)PublishSiteExportDialog::show(guard, siteId);
        };
        if (environment.openDeploy) {
            const QString theme = site ? site->theme : QString();
            const QString title = site ? site->title : QString();
            auto open = environment.openDeploy;
            config.onDeploy = [guard, open, siteId, theme, title] {
                if (guard)
                    open(guard, siteId, theme, title);
            };
        }
        // Running deploys of other sites do not count. The registry's signal leads to sync, so a
        // kept chrome gets the new value when the set of running deploys changes.
        config.showDeployIndicator = m_container.read(publishDeployRegistryProvider)
                                         .state()
                                         .runningSiteIds()
                                         .contains(siteId);
    }
    // Logs depend on the environment alone, with or without an active site.
    if (environment.openPreviewLogs) {
        auto open = environment.openPreviewLogs;
        config.onOpenLogs = [guard, open] {
            if (guard)
                open(guard);
        };
    }
    return config;
}

} // namespace mirt::publish
